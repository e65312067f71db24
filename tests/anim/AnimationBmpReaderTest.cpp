// The ".b" reader against byte fixtures written here from the format
// description (not by the writer), and against the writer's files.
#include <gtest/gtest.h>

#include "AnimTestSupport.h"
#include "anim/AnimationBmpReader.h"
#include "storage/PackLib.h"

namespace zeltest {
namespace {

// U8 emits one byte; U16 and U32 build on it little-endian, low byte first, so U16(0x1234) gives
// 0x34 then 0x12, and U32 is two such halves, low half first.
std::string U8(int v) { return std::string(1, static_cast<char>(v)); }
std::string U16(int v) { return U8(v & 0xFF) + U8((v >> 8) & 0xFF); }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
// A counted string has no terminator: a 16-bit little-endian length, then the bytes. Str("L0") is
// 02 00 'L' '0'.
std::string Str(const std::string& s) { return U16(static_cast<int>(s.size())) + s; }
// A tag with something other than NUL after its terminating NUL.
std::string Tag(const std::string& t) {
    // A tag is a fixed 16-byte field: the text, one NUL, then 'q' filler. The reader must stop at
    // the first NUL rather than compare the whole field against zero padding. Every tag used here
    // is at most ten characters, so the NUL always fits.
    std::string s = t + '\0';
    s.resize(16, 'q');
    return s;
}
// Runs the raw bytes through PackBytes and copies the result back into a string, so packed blocks
// can be joined with the other fixture pieces by +.
std::string Packed(const std::string& raw) {
    const auto p = PackBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
    return std::string(p.begin(), p.end());
}

// Key record whose byte i holds i + 1 (kind 5, blend 6 ...).
std::string CountingKey() {
    // Builds 57 bytes where byte i holds i + 1. Each field's expected value therefore spells out
    // the offsets it comes from. For example, the time at offsets 0..3 reads little-endian as
    // 0x04030201.
    std::string k;
    for (int i = 0; i < 57; ++i) k += U8(i + 1);
    return k;
}

// Settings for HandMade. The defaults give a version 11 file. v11Fields adds the total time and
// the memo to the data block. trailing is appended after the sound section, and the first test
// passes with "JUNK" there.
struct THandFile {
    std::string fileTag = "abmp11", dataTag = "abdata11", layerTag = "ablayer12";
    bool v11Fields = true;
    std::string trailing = "JUNK";
    uint32_t totalTime = 1500;
};

// Layout: file tag, data tag, U32 size of the packed data block, the block itself, then an image
// section and a sound section, each with a count byte and tagged entries. Inside the block: name,
// width, height, the optional version 11 fields, motion count, one motion with one layer of 32
// keys, and four extra bytes "tail" that the reader is expected to tolerate.
std::string HandMade(const THandFile& h) {
    std::string layer = Tag(h.layerTag) + Str("L0") + U8(7);
    // Only layers tagged other than "ablayer10" carry the group-mode byte. For "ablayer10" the
    // test table expects group 1 for this first layer.
    if (h.layerTag != "ablayer10") layer += U8(2);
    for (int i = 0; i < 32; ++i) layer += CountingKey();
    std::string data = Str("Data") + U32(640) + U32(480);
    // Total time, then the memo, whose CR LF pair must come back unchanged.
    if (h.v11Fields) data += U32(h.totalTime) + Str("line1\r\nline2");
    data += U8(1) + Tag("abmotion10") + Str("m0") + U8(1) + layer + "tail";
    return Tag(h.fileTag) + Tag(h.dataTag) + U32(static_cast<uint32_t>(Packed(data).size())) + Packed(data) +
           Tag("abimage10") + U8(1) + Tag("abimgdat10") + Str("img") + U8(3) + U32(5) + "12345" + Tag("absound10") +
           U8(1) + Tag("absnddat10") + Str("snd") + U8(1) + U32(4) + "abcd" + h.trailing;
}

// err is optional. The reader is given a memory stream over the fixture bytes.
bool ReadBytes(const std::string& bytes, TABMPFile& f, std::string* err = nullptr) {
    TMemoryStream s{std::string_view(bytes)};
    return ReadABMP(s, f, err);
}

TEST(ABMPReader, HandMadeVersion11FileGivesEveryField) {
    TABMPFile f;
    std::string err;
    ASSERT_TRUE(ReadBytes(HandMade({}), f, &err)) << err;
    EXPECT_EQ(f.version, 11);
    EXPECT_EQ(f.dataName, "Data");
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_EQ(f.totalTime, 1500);
    EXPECT_EQ(f.memo, "line1\r\nline2");
    ASSERT_EQ(f.motions.size(), 1u);
    EXPECT_EQ(f.motions[0].name, "m0");
    ASSERT_EQ(f.motions[0].layers.size(), 1u);
    const TABMPLayer& l = f.motions[0].layers[0];
    EXPECT_EQ(l.name, "L0");
    EXPECT_EQ(l.groupMode, 2);
    // The last of the 32 keys. Reading it with the right values shows that every key is consumed
    // at exactly 57 bytes, with no drift.
    const TABMPKey& k = l.keys[31];
    EXPECT_EQ(k.time, 0x04030201);
    // kind and blend are bytes 4 and 5 of the key, so they hold 5 and 6.
    EXPECT_EQ(k.kind, 5);
    EXPECT_EQ(k.blend, 6);
    EXPECT_EQ(k.image, 7);
    EXPECT_EQ(k.image2, 8);
    EXPECT_EQ(k.src, (std::array<int16_t, 4>{0x0A09, 0x0C0B, 0x0E0D, 0x100F}));
    EXPECT_EQ(k.frame, 0x14131211);
    EXPECT_EQ(k.param, 0x18171615);
    EXPECT_EQ(k.dst, (std::array<int16_t, 4>{0x1A19, 0x1C1B, 0x1E1D, 0x201F}));
    EXPECT_EQ(k.layer, 0x2221);
    EXPECT_EQ(k.angle, 0x2423);
    EXPECT_EQ(k.addColour, 0x28272625u);
    EXPECT_EQ(k.baseColour, 0x2C2B2A29u);
    EXPECT_EQ(k.opacity, 0x2D);
    EXPECT_EQ(k.srcInterp, 0x2E);
    // 0x31 is offset 48, so the two bytes at offsets 46 and 47 belong to no checked field.
    // Likewise, offsets 49 and 50 are skipped before colourInterp.
    EXPECT_EQ(k.dstInterp, 0x31);
    EXPECT_EQ(k.colourInterp, 0x34);
    EXPECT_EQ(k.action, 0x35);
    // The four argument bytes sit at offsets 53..56, the end of the 57-byte record.
    EXPECT_EQ(k.args, (std::array<uint8_t, 4>{0x36, 0x37, 0x38, 0x39}));
    ASSERT_EQ(f.images.size(), 1u);
    EXPECT_EQ(f.images[0].name, "img");
    EXPECT_EQ(f.images[0].format, 3);
    EXPECT_EQ(std::string(f.images[0].bytes.begin(), f.images[0].bytes.end()), "12345");
    // Image format 3 maps to the ".png" extension.
    EXPECT_STREQ(ImageFormatExtension(f.images[0].format), ".png");
    ASSERT_EQ(f.sounds.size(), 1u);
    EXPECT_EQ(f.sounds[0].format, 1);
    EXPECT_EQ(std::string(f.sounds[0].bytes.begin(), f.sounds[0].bytes.end()), "abcd");
}

// Crosses file tag, data tag and layer tag. The version follows the file tag. A key stored with
// kind 5 reads back 5 under "ablayer12" but 6 under the older layer tags. The group comes out 1
// under "ablayer11" even though HandMade stores a 2 there.
TEST(ABMPReader, EveryPairingOfFileAndDataTagAndTheOlderLayerTags) {
    struct Case {
        THandFile h;
        int version;
        uint8_t kind;   // stored 5
        uint8_t group;  // of the only (first) layer
    };
    // The fifth field is trailing, set empty. The last case also sets totalTime to 512 (bytes 00
    // 02 00 00).
    const Case cases[] = {
        {{"abmp11", "abdata11", "ablayer12", true, ""}, 11, 5, 2},
        {{"abmp11", "abdata10", "ablayer12", true, ""}, 11, 5, 2},   // the file tag decides
        {{"abmp11", "abdata10", "ablayer12", false, ""}, 11, 5, 2},  // the data tag decides
        {{"abmp10", "abdata11", "ablayer11", true, ""}, 10, 6, 1},
        {{"abmp10", "abdata11", "ablayer11", false, ""}, 10, 6, 1},
        {{"abmp10", "abdata10", "ablayer10", false, ""}, 10, 6, 1},  // old numbering, first layer pushes
        // A total time whose low byte is 0 also reads as a motion count of 0
        // when the total time is taken to be absent: the file tag comes first.
        {{"abmp11", "abdata10", "ablayer12", true, "", 512}, 11, 5, 2},
    };
    for (const Case& c : cases) {
        TABMPFile f;
        std::string err;
        // The failure message names the tags and flag of the case, since the loop hides which row
        // failed.
        ASSERT_TRUE(ReadBytes(HandMade(c.h), f, &err)) << c.h.fileTag << c.h.dataTag << c.h.v11Fields << err;
        EXPECT_EQ(f.version, c.version);
        // A total time is expected only when the fixture actually wrote it; otherwise it must stay
        // 0.
        EXPECT_EQ(f.totalTime, c.h.v11Fields ? c.h.totalTime : 0u);
        ASSERT_EQ(f.motions.size(), 1u);
        EXPECT_EQ(f.motions[0].layers[0].keys[0].kind, c.kind) << c.h.layerTag;
        EXPECT_EQ(f.motions[0].layers[0].groupMode, c.group) << c.h.layerTag;
    }
}

// trailing is empty, so every prefix shorter than the whole file cuts into real content. Each read
// must fail, rewind the stream to 0, and leave the model untouched, shown by dataName still
// holding "kept".
TEST(ABMPReader, EveryTruncationFailsAndLeavesStreamAndModel) {
    const std::string file = HandMade({.trailing = ""});
    TABMPFile keep;
    keep.dataName = "kept";
    for (size_t n = 0; n < file.size(); ++n) {
        TMemoryStream s{std::string_view(file).substr(0, n)};
        // Starts every read from the front of the cut stream.
        s.Seek(0);
        TABMPFile f = keep;
        ASSERT_FALSE(ReadABMP(s, f)) << n;
        EXPECT_EQ(s.Position(), 0u);
        EXPECT_EQ(f.dataName, "kept");
    }
}

// The data block is a 1x1 canvas, total time 0, empty memo, a declared motion count of 3, and one
// motion with zero layers.
TEST(ABMPReader, SizesAndCountsPastTheEndAreRefused) {
    std::string data = Str("D") + U32(1) + U32(1) + U32(0) + Str("") + U8(3) + Tag("abmotion10") + Str("m") + U8(0);
    const std::string head = Tag("abmp11") + Tag("abdata11");
    const std::string tail = Tag("abimage10") + U8(0) + Tag("absound10") + U8(0);
    // Three motions declared, one present.
    TABMPFile f;
    // The count says three motions but the block holds one, so reading must stop short and fail.
    EXPECT_FALSE(ReadBytes(head + U32(uint32_t(Packed(data).size())) + Packed(data) + tail, f));
    // A Data size past the end.
    EXPECT_FALSE(ReadBytes(head + U32(0xFFFFFFF0u) + Packed(data), f));
    // A picture size past the end.
    std::string one = Str("D") + U32(1) + U32(1) + U32(0) + Str("") + U8(1) + Tag("abmotion10") + Str("m") + U8(0);
    // The same block with a count of 1. It reads successfully with an empty tail, so each failure
    // below comes from its one change.
    const std::string good = head + U32(uint32_t(Packed(one).size())) + Packed(one);
    ASSERT_TRUE(ReadBytes(good + tail, f));
    // The picture declares 99 bytes but only "x" follows.
    EXPECT_FALSE(ReadBytes(good + Tag("abimage10") + U8(1) + Tag("abimgdat10") + Str("i") + U8(0) + U32(99) + "x" +
                               Tag("absound10") + U8(0),
                           f));
    // Wrong tags.
    EXPECT_FALSE(ReadBytes(good + Tag("abimage11") + U8(0) + Tag("absound10") + U8(0), f));
    // Drops the first 16 bytes (the abmp11 tag) and puts an unrecognised file tag in its place.
    EXPECT_FALSE(ReadBytes(Tag("abmp12") + good.substr(16) + tail, f));
}

// ---- Version 7 ----

std::string Name32(const std::string& s, int lengthByte = -1) {
    // Version 7 names are 32-byte fields: a length byte, the text, then zero padding. lengthByte
    // can store a length that disagrees with the text. A 40-character name is cut to 31 characters
    // by the resize, and the reader is expected to return only those 31.
    std::string n = U8(lengthByte < 0 ? static_cast<int>(s.size()) : lengthByte) + s;
    n.resize(32, '\0');
    return n;
}

// A version 7 key is 32 bytes: the time, nine 16-bit values 1..9 (source rectangle, destination
// rectangle, layer), the colour, then type, source interpolation 0x11, destination interpolation
// 0x12, colour interpolation, action and argument. The colour's top byte comes back as opacity,
// for example 0x80 from 0x80112233.
std::string Key7(uint32_t time, uint32_t colour, int type, int colourInterp, int action = 0, int arg = 0) {
    return U32(time) + U16(1) + U16(2) + U16(3) + U16(4) + U16(5) + U16(6) + U16(7) + U16(8) + U16(9) + U32(colour) +
           U8(type) + U8(0x11) + U8(0x12) + U8(colourInterp) + U8(action) + U8(arg);
}

std::string V7File(const std::string& motionData, int motions) {
    const std::string packed = Packed(motionData);
    // An 8-byte "ABMP7" header, the motion count byte, three more bytes, then the packed motion
    // data with its size. After that come a 3-byte picture "PIC", a 32-byte sound name and a
    // 2-byte sound. The test expects the picture named "NoName" with format 2, and the sound with
    // format 1.
    return std::string("ABMP7\0\0\0", 8) + U8(motions) + U8(0x77) + U8(2) + U8(1) + U32(uint32_t(packed.size())) +
           packed + U32(3) + "PIC" + Name32("voice") + U32(2) + "OG";
}

TEST(ABMPReader, Version7KeysColoursNamesAndTypes) {
    // Layer 0: keys routing the colour; layer 1: a name whose length byte says 40.
    std::string keys;
    keys += Key7(0, 0x80112233, 5, 0);         // added colour
    keys += Key7(10, 0x40445566, 6, 0);        // base colour
    keys += Key7(20, 0xFF778899, 2, 1);        // dropped; fades its colour...
    keys += Key7(30, 0xFFAABBCC, 8, 1);        // ...so this one routes as type 2: dropped
    keys += Key7(40, 0xFFDDEEFF, 8, 0, 1, 3);  // after a colour type: its own routing
    // Pads layer 0 to 32 keys. Each version 7 layer is therefore 1056 bytes: a 32-byte name plus
    // 32 keys of 32 bytes.
    for (int i = 5; i < 32; ++i) keys += Key7(1000 * i, 0, 0, 0);
    // One motion "walk" with two layers: "first", then the overlong name. Both layers reuse the
    // same keys.
    std::string data = Name32("walk") + U32(2) + Name32("first") + keys + Name32(std::string(40, 'n'), 40) + keys;
    TABMPFile f;
    std::string err;
    ASSERT_TRUE(ReadBytes(V7File(data, 1), f, &err)) << err;
    EXPECT_EQ(f.version, 7);
    ASSERT_EQ(f.motions.size(), 1u);
    EXPECT_EQ(f.motions[0].name, "walk");
    const auto& l0 = f.motions[0].layers[0];
    // In version 7 the test expects the first layer to get group mode 1 and the second group mode
    // 0.
    EXPECT_EQ(l0.groupMode, 1);
    EXPECT_EQ(f.motions[0].layers[1].groupMode, 0);
    EXPECT_EQ(f.motions[0].layers[1].name, std::string(31, 'n'));
    const TABMPKey& k0 = l0.keys[0];
    EXPECT_EQ(k0.src, (std::array<int16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(k0.dst, (std::array<int16_t, 4>{5, 6, 7, 8}));
    EXPECT_EQ(k0.layer, 9);
    EXPECT_EQ(k0.opacity, 0x80);
    EXPECT_EQ(k0.srcInterp, 0x11);
    EXPECT_EQ(k0.dstInterp, 0x12);
    // Type 5 routes the colour's low 24 bits to the added colour, and the base colour stays white.
    // Type 6 routes it to the base colour and leaves the added colour at 0.
    EXPECT_EQ(k0.addColour, 0x112233u);
    EXPECT_EQ(k0.baseColour, 0xFFFFFFu);
    EXPECT_EQ(l0.keys[1].addColour, 0u);
    EXPECT_EQ(l0.keys[1].baseColour, 0x445566u);
    EXPECT_EQ(l0.keys[2].baseColour, 0xFFFFFFu);
    // Key 3's type 8 follows the colour-fading key 2, so it takes that key's routing: kind 1 and
    // white base.
    EXPECT_EQ(l0.keys[3].kind, 1);
    EXPECT_EQ(l0.keys[3].baseColour, 0xFFFFFFu);
    EXPECT_EQ(l0.keys[4].baseColour, 0xDDEEFFu);
    EXPECT_EQ(l0.keys[4].action, 1);
    EXPECT_EQ(l0.keys[4].args[0], 3);
    ASSERT_EQ(f.images.size(), 1u);
    EXPECT_EQ(f.images[0].name, "NoName");
    EXPECT_EQ(f.images[0].format, 2);
    ASSERT_EQ(f.sounds.size(), 1u);
    EXPECT_EQ(f.sounds[0].name, "voice");
    EXPECT_EQ(f.sounds[0].format, 1);

    // Every truncation fails.
    const std::string file = V7File(data, 1);
    // Every prefix of the version 7 file must fail as well.
    for (size_t n = 0; n < file.size(); ++n) {
        TABMPFile g;
        ASSERT_FALSE(ReadBytes(file.substr(0, n), g)) << n;
    }
}

TEST(ABMPReader, Version7TypeTable) {
    std::map<int, std::pair<int, int>> table = {
        {0, {0, 0}},  {20, {0, 0}}, {2, {2, 1}},  {3, {2, 2}},  {4, {2, 3}},  {8, {1, 0}},
        {14, {1, 0}}, {15, {1, 1}}, {16, {1, 2}}, {17, {1, 3}}, {9, {3, 0}},  {13, {3, 0}},
        {10, {3, 1}}, {11, {3, 2}}, {12, {3, 3}}, {18, {5, 0}}, {19, {6, 0}},
    };
    for (int t = 0; t < 256; ++t) {
        const auto it = table.find(t);
        // Any type missing from the table must give kind 2 and blend 0. All 256 byte values are
        // checked.
        const std::pair<int, int> want = it == table.end() ? std::pair{2, 0} : it->second;
        const TABMP7KindBlend kb = ABMP7KindBlend(static_cast<uint8_t>(t));
        EXPECT_EQ(kb.kind, want.first) << t;
        EXPECT_EQ(kb.blend, want.second) << t;
    }
}

TEST(ABMPReader, Version7RefusesMoreThan255Layers) {
    TABMPFile f;
    // A layer count of 256, or the largest 32-bit value, is refused before any layer is read.
    EXPECT_FALSE(ReadBytes(V7File(Name32("m") + U32(256), 1), f));
    EXPECT_FALSE(ReadBytes(V7File(Name32("m") + U32(0xFFFFFFFF), 1), f));
    // Three layers declared, but only two 1056-byte layers of zeros present.
    EXPECT_FALSE(ReadBytes(V7File(Name32("m") + U32(3) + std::string(1056 * 2, '\0'), 1), f));  // two of three
    // Zero layers is accepted.
    EXPECT_TRUE(ReadBytes(V7File(Name32("m") + U32(0), 1), f));
}

// ---- The writer against the reader ----

TEST(ABMPWriter, RoundTripsTheModelInBothVersions) {
    // Two layers from the support helpers. The motion is copied below, so both motions carry the
    // edited keys.
    TABMPFile f = OneMotion({LayerAt({0, 100}, akImage), LayerAt({0, 50}, akRectangle)});
    f.totalTime = 1234;
    f.memo = "a\r\nb";
    f.motions[0].layers[1].groupMode = 2;
    TABMPKey& k = f.motions[0].layers[0].keys[3];
    k = TABMPKey();
    std::string counting = CountingKey();
    // Fills key 3 from the 57 counting bytes, then overwrites its kind. The round trip must keep
    // the current kind numbering, not remap it the way older layer tags are read.
    k.Read(reinterpret_cast<const uint8_t*>(counting.data()));
    k.kind = akRotate;  // the current numbering survives
    f.motions.push_back(f.motions[0]);
    f.motions[1].name = "second";
    f.sounds.push_back({"snd", 0, {1, 2, 3}});
    // Version 10 drops the total time and the memo. It also reads the first layer's group as 1,
    // while the second layer's stored 2 survives.
    for (int version : {11, 10}) {
        const auto bytes = Written(f, version);
        TABMPFile g;
        std::string err;
        TMemoryStream s(bytes);
        ASSERT_TRUE(ReadABMP(s, g, &err)) << err;
        EXPECT_EQ(g.version, version);
        EXPECT_EQ(g.totalTime, version == 11 ? 1234 : 0);
        EXPECT_EQ(g.memo, version == 11 ? f.memo : "");
        ASSERT_EQ(g.motions.size(), 2u);
        EXPECT_EQ(g.motions[1].name, "second");
        EXPECT_EQ(g.motions[0].layers[0].groupMode, version == 10 ? 1 : 0);
        EXPECT_EQ(g.motions[0].layers[1].groupMode, 2);
        for (int m = 0; m < 2; ++m)
            for (int l = 0; l < 2; ++l)
                EXPECT_TRUE(g.motions[m].layers[l].keys == f.motions[m].layers[l].keys) << m << l;
        EXPECT_EQ(g.images[0].bytes, f.images[0].bytes);
        EXPECT_EQ(g.sounds[0].bytes, f.sounds[0].bytes);
    }
    TABMPFile big;
    big.motions.resize(256);
    std::vector<uint8_t> out;
    // A model with 256 motions must make the writer fail.
    EXPECT_FALSE(WriteABMP(big, 11, out));
}

}  // namespace
}  // namespace zeltest
