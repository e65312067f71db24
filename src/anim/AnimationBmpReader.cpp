/*
 * Parses ABMP animation bytes from a TMemoryStream into a TABMPFile. ReadABMP tries the version
 * 10/11 reader first and then the version 7 reader. Each reader fills a local TABMPFile and turns
 * any EStreamError, EBadFile included, into a false return through Fail, which rewinds the stream;
 * out is assigned only on success. Packed blocks are unpacked into a vector and parsed through a
 * second TMemoryStream. Version 10/11 keys are 57-byte records decoded by TABMPKey::Read. Version
 * 7 keys are 32-byte records mapped field by field, using ABMP7KindBlend and the colour routing of
 * the previous key.
 */
#include "anim/AnimationBmpReader.h"

#include <cstring>
#include <span>

#include "base/ByteFields.h"
#include "base/MemStream.h"
#include "storage/PackLib.h"

namespace zel {
namespace {

// Reinterprets the little-endian u16 as signed, so bytes FF FF give 0xFFFF and then -1; PutI16 is
// the inverse.
int16_t I16At(const uint8_t* p) { return static_cast<int16_t>(GetLe16(p)); }
void PutI16(uint8_t* p, int16_t v) { PutLe16(p, static_cast<uint16_t>(v)); }

// Derives from EStreamError so the catch blocks in the readers handle format errors and short
// reads the same way.
class EBadFile : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// The text of a 16-byte tag up to its first NUL.
std::string ReadTag(TMemoryStream& s) {
    // A tag always takes 16 bytes. With no NUL, find gives npos and substr keeps all 16.
    const std::string raw = s.ReadBytes(16);
    return raw.substr(0, raw.find('\0'));
}

// Succeeds on any listed tag and stores the matched one in which when given.
void ExpectTag(TMemoryStream& s, std::initializer_list<const char*> tags, std::string* which = nullptr) {
    const std::string t = ReadTag(s);
    for (const char* want : tags) {
        if (t == want) {
            if (which) *which = t;
            return;
        }
    }
    // Only the first accepted tag is named; ReadABMP relies on this text starting with expected
    // the tag "abmp11" to tell that a file is not version 10/11.
    throw EBadFile("expected the tag \"" + std::string(*tags.begin()) + "\", found \"" + t + "\"");
}

// A size field followed by that many bytes.
std::span<const uint8_t> ReadSized(TMemoryStream& s, const char* what) {
    // The size is checked before the span is built, so the span never reaches past the data; the
    // span views the stream's buffer and is only valid while that buffer lives.
    const uint32_t n = s.ReadU32();
    if (n > s.Remaining()) throw EBadFile(std::string(what) + " runs past the end of the file");
    std::span<const uint8_t> out(s.Data() + s.Position(), n);
    s.Skip(n);
    return out;
}

std::vector<uint8_t> Unpack(std::span<const uint8_t> packed, const char* what) {
    std::vector<uint8_t> out;
    std::string why;
    if (!UnpackBytes(packed, out, &why)) throw EBadFile(std::string(what) + " does not unpack: " + why);
    return out;
}

void ReadKeys(TMemoryStream& s, TABMPLayer& layer, bool oldKinds) {
    // Checks for all 32 records at once, so the loop can read raw from Data() + Position() and
    // Skip each record.
    s.RequireItems(TABMPLayer::kKeys, TABMPKey::kRecordSize);
    for (TABMPKey& k : layer.keys) {
        k.Read(s.Data() + s.Position());
        s.Skip(TABMPKey::kRecordSize);
        // Tags ablayer10 and ablayer11 number marker and hit one lower, so kind 4 becomes 5 and 5
        // becomes 6; each key is shifted once, so there is no chain.
        if (oldKinds && (k.kind == 4 || k.kind == 5)) k.kind = static_cast<uint8_t>(k.kind + 1);
    }
}

void ReadMotions(TMemoryStream& d, TABMPFile& f) {
    const uint8_t motions = d.ReadU8();
    for (int m = 0; m < motions; ++m) {
        TABMPMotion mo;
        ExpectTag(d, {"abmotion10"});
        mo.name = ReadLenString(d);
        const uint8_t layers = d.ReadU8();
        for (int l = 0; l < layers; ++l) {
            TABMPLayer la;
            std::string tag;
            ExpectTag(d, {"ablayer10", "ablayer11", "ablayer12"}, &tag);
            la.name = ReadLenString(d);
            d.ReadU8();  // key count: always 32
            // The ternary calls ReadU8 only for ablayer11/ablayer12; ablayer10 has no group-mode
            // byte and gets 0.
            la.groupMode = tag == "ablayer10" ? 0 : d.ReadU8();
            ReadKeys(d, la, tag != "ablayer12");
            mo.layers.push_back(std::move(la));
        }
        f.motions.push_back(std::move(mo));
    }
}

// The unpacked Data block, with or without the version 11 fields.
void ReadData(const std::vector<uint8_t>& bytes, bool v11Fields, TABMPFile& f) {
    // The stream views bytes, which must outlive d.
    TMemoryStream d(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    f.dataName = ReadLenString(d);
    f.width = d.ReadI32();
    f.height = d.ReadI32();
    // totalTime, memo and motions are reset here because ReadABMP10or11 may call ReadData a second
    // time on the same f after a partial first reading.
    f.totalTime = 0;
    f.memo.clear();
    if (v11Fields) {
        f.totalTime = d.ReadI32();
        f.memo = ReadLenString(d);
    }
    f.motions.clear();
    ReadMotions(d, f);
}

// The u8 count limits a block to 255 entries; assign copies each entry out of the span, because
// the span points into s.
void ReadResources(TMemoryStream& s, const char* blockTag, const char* entryTag, std::vector<TABMPResource>& out) {
    ExpectTag(s, {blockTag});
    const uint8_t n = s.ReadU8();
    for (int i = 0; i < n; ++i) {
        TABMPResource r;
        ExpectTag(s, {entryTag});
        r.name = ReadLenString(s);
        r.format = s.ReadU8();
        const auto bytes = ReadSized(s, entryTag);
        r.bytes.assign(bytes.begin(), bytes.end());
        out.push_back(std::move(r));
    }
}

// A 32-byte name: a length byte and up to 31 bytes.
std::string ReadShortName(TMemoryStream& s) {
    const std::string raw = s.ReadBytes(32);
    // The length byte is capped at 31, so a byte of 40 yields bytes 1..31 of the field.
    const size_t n = std::min<size_t>(static_cast<uint8_t>(raw[0]), 31);
    return raw.substr(1, n);
}

// These types carry a colour: type 5 routes it to addColour and the others to baseColour.
bool IsColourType(uint8_t t) { return t == 5 || t == 6 || t == 8 || (t >= 14 && t <= 17); }

void ReadMotions7(const std::vector<uint8_t>& bytes, int motions, TABMPFile& f) {
    TMemoryStream d(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    for (int m = 0; m < motions; ++m) {
        TABMPMotion mo;
        mo.name = ReadShortName(d);
        const uint32_t layers = d.ReadU32();
        if (layers > 255) throw EBadFile("a motion of more than 255 layers");
        // 1056 bytes per layer: a 32-byte name plus 32 key records of 32 bytes.
        d.RequireItems(layers, 1056);
        for (uint32_t l = 0; l < layers; ++l) {
            TABMPLayer la;
            la.name = ReadShortName(d);
            // The first layer gets group mode 1, as the version 10 path does.
            la.groupMode = l == 0 ? 1 : 0;
            const uint8_t* raw = d.Data() + d.Position();
            d.Skip(32 * 32);
            for (int i = 0; i < 32; ++i) {
                const uint8_t* r = raw + 32 * i;
                // For key 0 the previous record is key 0 itself.
                const uint8_t* prev = raw + 32 * (i > 0 ? i - 1 : 0);
                TABMPKey& k = la.keys[i];
                k = TABMPKey();
                k.time = static_cast<int32_t>(GetLe32(r));
                for (int j = 0; j < 4; ++j) k.src[j] = I16At(r + 4 + 2 * j);
                for (int j = 0; j < 4; ++j) k.dst[j] = I16At(r + 12 + 2 * j);
                k.layer = I16At(r + 20);
                const uint32_t colour = GetLe32(r + 22);
                const uint8_t type = r[26];
                k.srcInterp = r[27];
                k.dstInterp = r[28];
                k.colourInterp = r[29];
                k.action = r[30];
                k.args[0] = r[31];
                // The colour word holds opacity in its top byte: 0x80FF0000 gives opacity 0x80 and
                // colour 0xFF0000.
                k.opacity = static_cast<uint8_t>(colour >> 24);
                const TABMP7KindBlend kb = ABMP7KindBlend(type);
                k.kind = kb.kind;
                k.blend = kb.blend;
                // A colour fading from a key that routes no colour stays unrouted.
                const uint8_t route = (prev[29] != 0 && !IsColourType(prev[26])) ? prev[26] : type;
                // Example: previous type 2 with colour interpolation 1 and current type 5 give
                // route 2, so addColour is 0 and baseColour 0xFFFFFF. With a previous colour type,
                // or interpolation 0, type 5 with colour 0x00FF00 gives addColour 0x00FF00; type 8
                // gives baseColour 0x00FF00.
                k.addColour = route == 5 ? colour & 0xFFFFFF : 0;
                k.baseColour = IsColourType(route) && route != 5 ? colour & 0xFFFFFF : 0xFFFFFF;
            }
            mo.layers.push_back(std::move(la));
        }
        f.motions.push_back(std::move(mo));
    }
}

bool Fail(TMemoryStream& s, size_t start, std::string* err, const std::string& why) {
    // Rewinds to start so the caller can try another reader from the same position.
    s.Seek(start);
    if (err) *err = why;
    return false;
}

}  // namespace

// Offsets follow the 57-byte key record; the spare bytes are kept so Write reproduces them, and
// the offsets here and in Write must change together.
void TABMPKey::Read(const uint8_t* p) {
    time = static_cast<int32_t>(GetLe32(p));
    kind = p[4];
    blend = p[5];
    image = p[6];
    image2 = p[7];
    for (int j = 0; j < 4; ++j) src[j] = I16At(p + 8 + 2 * j);
    frame = static_cast<int32_t>(GetLe32(p + 16));
    param = static_cast<int32_t>(GetLe32(p + 20));
    for (int j = 0; j < 4; ++j) dst[j] = I16At(p + 24 + 2 * j);
    layer = I16At(p + 32);
    angle = I16At(p + 34);
    addColour = GetLe32(p + 36);
    baseColour = GetLe32(p + 40);
    opacity = p[44];
    srcInterp = p[45];
    spare46 = {p[46], p[47]};
    dstInterp = p[48];
    spare49 = {p[49], p[50]};
    colourInterp = p[51];
    action = p[52];
    args = {p[53], p[54], p[55], p[56]};
}

void TABMPKey::Write(uint8_t* p) const {
    PutLe32(p, static_cast<uint32_t>(time));
    p[4] = kind;
    p[5] = blend;
    p[6] = image;
    p[7] = image2;
    for (int j = 0; j < 4; ++j) PutI16(p + 8 + 2 * j, src[j]);
    PutLe32(p + 16, static_cast<uint32_t>(frame));
    PutLe32(p + 20, static_cast<uint32_t>(param));
    for (int j = 0; j < 4; ++j) PutI16(p + 24 + 2 * j, dst[j]);
    PutI16(p + 32, layer);
    PutI16(p + 34, angle);
    PutLe32(p + 36, addColour);
    PutLe32(p + 40, baseColour);
    p[44] = opacity;
    p[45] = srcInterp;
    p[46] = spare46[0], p[47] = spare46[1];
    p[48] = dstInterp;
    p[49] = spare49[0], p[50] = spare49[1];
    p[51] = colourInterp;
    p[52] = action;
    for (int j = 0; j < 4; ++j) p[53 + j] = args[j];
}

// Unknown formats give an empty string, which callers test with *ext.
const char* ImageFormatExtension(uint8_t format) {
    switch (format) {
        case afBmp: return ".bmp";
        case afJpeg: return ".jpg";
        case afPng:
        case afPngAlt: return ".png";
        case afMotionMovie: return ".m";
        case afArgb: return ".argb";
        default: return "";
    }
}

const char* SoundFormatExtension(uint8_t format) { return format == 0 ? ".wav" : format == 1 ? ".ogg" : ""; }

// Maps a version 7 type to {kind, blend}: 15 gives {1,1} and 10 gives {3,1}. Unlisted types such
// as 1, 5, 6, 7 and values above 20 fall to {2,0}.
TABMP7KindBlend ABMP7KindBlend(uint8_t type) {
    switch (type) {
        case 0:
        case 20: return {0, 0};
        case 2: return {2, 1};
        case 3: return {2, 2};
        case 4: return {2, 3};
        case 8:
        case 14: return {1, 0};
        case 15: return {1, 1};
        case 16: return {1, 2};
        case 17: return {1, 3};
        case 9:
        case 13: return {3, 0};
        case 10: return {3, 1};
        case 11: return {3, 2};
        case 12: return {3, 3};
        case 18: return {5, 0};
        case 19: return {6, 0};
        default: return {2, 0};
    }
}

bool ReadABMP10or11(TMemoryStream& s, TABMPFile& out, std::string* err) {
    const size_t start = s.Position();
    TABMPFile f;
    try {
        std::string fileTag, dataTag;
        ExpectTag(s, {"abmp11", "abmp10"}, &fileTag);
        // The version comes from the file tag alone; the Data tag only decides whether a retry is
        // allowed.
        f.version = fileTag == "abmp11" ? 11 : 10;
        ExpectTag(s, {"abdata11", "abdata10"}, &dataTag);
        const std::vector<uint8_t> data = Unpack(ReadSized(s, "the Data block"), "the Data block");
        // The file's version says whether the total time and memo are there;
        // the other reading is tried only when that one does not parse.
        const bool first = f.version == 11;
        try {
            ReadData(data, first, f);
        } catch (const EStreamError&) {
            // Only a Data tag of the other version gives the other reading.
            if (first == (dataTag == "abdata11")) throw;
            ReadData(data, !first, f);
        }
        // The Image block must come before the Sound block.
        ReadResources(s, "abimage10", "abimgdat10", f.images);
        ReadResources(s, "absound10", "absnddat10", f.sounds);
    } catch (const EStreamError& e) {
        return Fail(s, start, err, e.what());
    }
    // Applied after parsing, so it overrides any group mode of the first layer.
    if (f.version == 10)
        for (TABMPMotion& m : f.motions)
            if (!m.layers.empty()) m.layers[0].groupMode = 1;
    out = std::move(f);
    return true;
}

bool ReadABMP7(TMemoryStream& s, TABMPFile& out, std::string* err) {
    const size_t start = s.Position();
    TABMPFile f;
    f.version = 7;
    try {
        const std::string magic = s.ReadBytes(8);
        // The 8-byte magic is compared up to its first NUL, like a tag.
        if (magic.substr(0, magic.find('\0')) != "ABMP7") throw EBadFile("not an ABMP animation");
        const uint8_t motions = s.ReadU8();
        // Byte read and ignored.
        s.ReadU8();
        const uint8_t imageFormat = s.ReadU8();
        const uint8_t sounds = s.ReadU8();
        // The packed motion data comes before the picture size, so it is unpacked first; the
        // motion count comes from the header.
        ReadMotions7(Unpack(ReadSized(s, "the motion data"), "the motion data"), motions, f);
        const auto picture = ReadSized(s, "the picture");
        // A picture size of 0 adds no image.
        if (!picture.empty()) {
            TABMPResource r;
            r.name = "NoName";
            // Formats above afPngAlt are stored as 0xFF, which ImageFormatExtension maps to an
            // empty string.
            r.format = imageFormat <= afPngAlt ? imageFormat : 0xFF;
            r.bytes.assign(picture.begin(), picture.end());
            f.images.push_back(std::move(r));
        }
        for (int i = 0; i < sounds; ++i) {
            TABMPResource r;
            r.name = ReadShortName(s);
            // Version 7 sounds are always stored with format 1.
            r.format = 1;
            const auto bytes = ReadSized(s, "a sound");
            r.bytes.assign(bytes.begin(), bytes.end());
            f.sounds.push_back(std::move(r));
        }
    } catch (const EStreamError& e) {
        return Fail(s, start, err, e.what());
    }
    out = std::move(f);
    return true;
}

bool ReadABMP(TMemoryStream& s, TABMPFile& out, std::string* err) {
    std::string e1, e7;
    // Both readers rewind on failure, so ReadABMP7 starts at the same position and out stays
    // unchanged if both fail.
    if (ReadABMP10or11(s, out, &e1)) return true;
    if (ReadABMP7(s, out, &e7)) return true;
    // A failure at the first tag means the file is not version 10/11, so the version 7 error is
    // reported; otherwise the version 10/11 error is more telling.
    if (err) *err = e1.find("expected the tag \"abmp11\"") == 0 ? e7 : e1;
    return false;
}

}  // namespace zel
