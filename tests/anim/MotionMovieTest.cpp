// Motion movies: the reader against files laid out by hand and by the
// writer, seeking, references, frame types, damaged files, the movie as a
// picture and as an animation.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "AnimTestSupport.h"
#include "anim/ImageLib.h"
#include "anim/uARGB8888Movie.h"
#include "anim/uMotionMovieWriter.h"
#include "anim/uMovieDecoder.h"
#include "base/ByteFields.h"
#include "base/ErrorLog.h"
#include "graphics/JpegCodec.h"
#include "storage/MemoryGameFiles.h"

namespace zeltest {
namespace {

// ---- Files laid out byte by byte, from the format description alone ----

struct TRawRecord {
    // Links and references are byte offsets relative to the start of this record, as the tests set
    // them: a record is 28 header bytes plus its data, so a next link of 28 + data size reaches
    // the following record, its negative links back, and a reference of 0 leaves the record
    // decoding its own data.
    int32_t next = 0, previous = 0, identifier = 0, reference = 0, type = 0;
    std::string data;
};

// Four bytes, least significant first; negative values go in as their two's-complement bit
// pattern, so Le(-1) gives four 0xFF bytes.
std::string Le(int32_t v) {
    std::string s;
    AppendLe32(s, static_cast<uint32_t>(v));
    return s;
}

// A raw frame's data: width, height, then the pixel bytes as given.
std::string RawData(int32_t w, int32_t h, const std::string& pixels) { return Le(w) + Le(h) + pixels; }

// A whole file: headers with the given duration and frame count, the
// records one after another as given, then the index pairs.
std::vector<uint8_t> HandFile(int32_t duration, int32_t frames, const std::vector<TRawRecord>& records,
                              const std::vector<std::pair<int32_t, int32_t>>& index, const std::string& sound = "") {
    // The records are joined first so that the frame data size can be written into the movie
    // header ahead of them.
    std::string data;
    // Each record header is seven 32-bit fields: next, previous, identifier, a zero, reference,
    // data size and type, which makes 28 bytes before the data.
    for (const TRawRecord& r : records)
        data += Le(r.next) + Le(r.previous) + Le(r.identifier) + Le(0) + Le(r.reference) +
                Le(static_cast<int32_t>(r.data.size())) + Le(r.type) + r.data;
    // A 12-byte file header: an 8-byte tag and one field.
    std::string f = std::string("filehead", 8) + Le(7);
    // The sound section is 20 bytes plus the sound: tag, a field, the sound size, another field,
    // then the bytes; the size at offset 12 + 12 of the file is what the damaged-file cases patch.
    f += std::string("soundsec", 8) + Le(1) + Le(static_cast<int32_t>(sound.size())) + Le(2) + sound;
    // A 32-byte movie header: the fourth and fifth fields, 4 and 2 here, come back as the movie's
    // Width and Height, the frame count sits 16 bytes before the frame data and the frame data
    // size 4 bytes before it.
    f += std::string("moviehdr", 8) + Le(3) + Le(duration) + Le(frames) + Le(4) + Le(2) +
         Le(static_cast<int32_t>(data.size()));
    f += data;
    // The index section is 16 bytes plus 8 per pair, so with two pairs its count field lies 20
    // bytes before the end of the file.
    f += std::string("indexsec", 8) + Le(0) + Le(static_cast<int32_t>(index.size()));
    // Each pair is a frame number and that frame's record offset from the start of the frame data,
    // as in {1, a.next} for the second record.
    for (auto [frame, off] : index) f += Le(frame) + Le(off);
    return std::vector<uint8_t>(f.begin(), f.end());
}

// Two raw frames of 2 x 1 pixels, linked both ways, the second a 5-6-5
// frame; an index of both.
std::vector<uint8_t> TwoFrameFile() {
    // Type 16 is read as three bytes per pixel, so 2 x 1 needs the 6 bytes given; the identifier
    // is set apart because designated initialisers have to follow the member order.
    TRawRecord a{.type = 16, .data = RawData(2, 1, std::string("\x01\x02\x03\x04\x05\x06", 6))};
    a.identifier = 10;
    // Type 18 takes two bytes per pixel: 4 bytes for the 2 x 1 frame.
    TRawRecord b{.identifier = 11, .type = 18, .data = RawData(2, 1, std::string("\xFF\xFF\x00\xF8", 4))};
    // 28 + 8 + 6 = 42: the second record starts 42 bytes after the first, and its back link of -42
    // returns there.
    a.next = 28 + static_cast<int32_t>(a.data.size());
    b.previous = -a.next;
    // 400 ms over two frames gives 200 ms a frame, so SeekTime(200) in the test below lands on the
    // second frame.
    return HandFile(400, 2, {a, b}, {{0, 0}, {1, a.next}}, "snd");
}

TEST(MotionMovieFormat, AFileLaidOutByHandReadsFrameByFrame) {
    TMotionMovie m;
    std::string why;
    // The reason for a failure is written into why, which is printed when the assertion fails.
    ASSERT_TRUE(m.Parse(TwoFrameFile(), &why)) << why;
    EXPECT_EQ(m.FrameCount(), 2);
    EXPECT_EQ(m.Duration(), 400);
    // The movie size comes from the header fields, not from the 2 x 1 frames.
    EXPECT_EQ(m.Width(), 4);
    EXPECT_EQ(m.Height(), 2);
    EXPECT_EQ(std::string(m.SoundData().begin(), m.SoundData().end()), "snd");
    ASSERT_EQ(m.Index().entries.size(), 2u);

    const TARGB8888* f = m.CurrentBitmap();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->Width(), 2);
    // The bytes become an opaque pixel with alpha 0xFF.
    EXPECT_EQ(f->Pixel(0, 0), 0xFF030201u);  // B, G, R bytes
    EXPECT_EQ(f->Pixel(1, 0), 0xFF060504u);
    // The identifier stored in the first record, 10.
    EXPECT_EQ(m.DecodedIdentifier(), 10);
    // A three-byte frame has no alpha channel.
    EXPECT_FALSE(m.HasAlpha());

    m.SeekTime(200);
    f = m.CurrentBitmap();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Pixel(0, 0), 0xFFFBFFFBu);  // 5-6-5 0xFFFF
    EXPECT_EQ(f->Pixel(1, 0), 0xFFFB0000u);  // 5-6-5 0xF800, pure red
    // After the seek the decoded record is the second one, identifier 11.
    EXPECT_EQ(m.DecodedIdentifier(), 11);
}

// ---- Raw frame types ----

struct TRawCase {
    const char* what;
    int32_t type;
    int32_t width;
    std::string pixels;
    std::vector<uint32_t> expected;
    bool alpha;
};

// Each case is a one-frame file of one row; its index maps frame 0 to offset 0, and the expected
// pixels and alpha flag are compared pixel by pixel.
TEST(MotionMovieFormat, RawFramesConvertEveryPixelAsTheFormulasSay) {
    const std::vector<TRawCase> cases = {
        {"bgr",
         16,
         3,
         std::string("\x10\x20\x30\x00\x00\x00\xFF\xFF\xFF", 9),
         {0xFF302010, 0xFF000000, 0xFFFFFFFF},
         false},
        {"argb as stored", 17, 2, std::string("\x33\x22\x11\x80\x00\x00\x00\x00", 8), {0x80112233, 0x00000000}, true},
        // Five pixels: an odd width goes pixel by pixel.
        {"565",
         18,
         5,
         std::string("\xFF\xFF\x00\x00\x00\xF8\xE0\x07\x1F\x00", 10),
         {0xFFFBFFFB, 0xFF000000, 0xFFFB0000, 0xFF00FF00, 0xFF0000FB},
         false},
        {"4444", 19, 3, std::string("\x0F\xF0\x34\x12\x00\x00", 6), {0xFF0000FF, 0x11223344, 0x00000000}, true},
    };
    for (const TRawCase& c : cases) {
        SCOPED_TRACE(c.what);
        TRawRecord r{.type = c.type, .data = RawData(c.width, 1, c.pixels)};
        TMotionMovie m;
        std::string why;
        // One frame over 100 ms.
        ASSERT_TRUE(m.Parse(HandFile(100, 1, {r}, {{0, 0}}), &why)) << why;
        const TARGB8888* f = m.CurrentBitmap();
        ASSERT_NE(f, nullptr) << m.LastError();
        ASSERT_EQ(f->Width(), c.width);
        for (int32_t x = 0; x < c.width; ++x) EXPECT_EQ(f->Pixel(x, 0), c.expected[x]) << "pixel " << x;
        EXPECT_EQ(m.HasAlpha(), c.alpha);
    }
}

// Each case puts a good 1 x 1 frame before a damaged one and checks that failing on frame 1 keeps
// frame 0's picture and identifier.
TEST(MotionMovieFormat, FramesThatCannotBeDecodedKeepThePictureBefore) {
    struct TBad {
        const char* what;
        int32_t type;
        std::string data;
        const char* says;
    };
    const std::vector<TBad> cases = {
        {"rows longer than the data", 16, RawData(4, 4, std::string(47, '\0')), "rows"},
        {"no size", 17, std::string("\x01\x00", 2), "size"},
        {"zero width", 18, RawData(0, 4, ""), "size"},
        {"huge size", 17, RawData(100000, 100000, ""), "size"},
        {"unknown type", 5, "xx", "type 5"},
        {"not a JPEG", 0, "not a jpeg at all", "JPEG"},
        {"mask size past the data", 2, Le(3) + "abc" + Le(1000) + "x", "mask"},
        {"negative colour size", 2, Le(-4) + "abcdefgh", "colour"},
    };
    for (const TBad& c : cases) {
        SCOPED_TRACE(c.what);
        // One pixel: 8 bytes of size plus 3 pixel bytes, 11 bytes of data.
        TRawRecord good{.identifier = 0, .type = 16, .data = RawData(1, 1, std::string("\x01\x02\x03", 3))};
        TRawRecord bad{.identifier = 1, .type = c.type, .data = c.data};
        // 28 + 11 = 39 bytes to the bad record.
        good.next = 28 + static_cast<int32_t>(good.data.size());
        bad.previous = -good.next;
        TMotionMovie m;
        std::string why;
        // The damage lies in the frame data, so Parse still succeeds and the error only shows when
        // frame 1 is decoded.
        ASSERT_TRUE(m.Parse(HandFile(200, 2, {good, bad}, {}), &why)) << why;
        ASSERT_NE(m.CurrentBitmap(), nullptr);
        m.SeekFrame(1);
        // The failed decode gives no bitmap, and its message goes to LastError.
        EXPECT_EQ(m.CurrentBitmap(), nullptr);
        EXPECT_NE(m.LastError().find(c.says), std::string::npos) << m.LastError();
        // Bitmap() keeps the last good decode: bytes 01 02 03 read as B, G, R.
        EXPECT_EQ(m.Bitmap().Pixel(0, 0), 0xFF030201u);  // frame 0 still there
        EXPECT_EQ(m.DecodedIdentifier(), 0);
        EXPECT_EQ(m.CurrentBitmap(), nullptr);  // not tried again for the same frame
        // The count stays at 1 across both calls for frame 1, so the failing frame is not decoded
        // a second time.
        EXPECT_EQ(m.DecodeCount(), 1);
    }
}

// ---- Files from the writer ----

// A picture of one colour.
TARGB8888 Solid(int32_t w, int32_t h, uint32_t colour) {
    TARGB8888 p;
    p.NewImage(w, h, colour);
    return p;
}

// Frame i is a 2 x 2 raw picture of colour 0xFF000000 + i (exact, so each
// frame can be told apart).
std::vector<uint8_t> NumberedMovie(int32_t frames, int32_t duration, int32_t indexStep) {
    // The index step sets the spacing of index entries; 0 writes none, as the seek tests check.
    TMotionMovieWriter w;
    w.SetDuration(duration);
    w.SetIndexStep(indexStep);
    for (int32_t i = 0; i < frames; ++i) EXPECT_TRUE(w.AddPicture(Solid(2, 2, 0xFF000000u + i), mfBgr24, 90));
    return w.Finish();
}

// Frame i's pixel is 0xFF000000 + i, so the low 24 bits give the frame number back; -1 means no
// bitmap.
int32_t ShownFrame(TMotionMovie& m) {
    const TARGB8888* f = m.CurrentBitmap();
    return f ? static_cast<int32_t>(f->Pixel(0, 0) & 0xFFFFFF) : -1;
}

// Ten frames over 1000 ms are 100 ms each: 99 ms is frame 0, 100 ms frame 1, anything past the end
// stays on frame 9, a negative time on frame 0, and a duration of 0 or less keeps frame 0.
TEST(MotionMovieSeek, TimesMapToFramesWithoutOverflowAndAreLimited) {
    struct TCase {
        int32_t frames, duration, ms, frame;
    };
    const std::vector<TCase> cases = {
        {10, 1000, -5, 0},
        {10, 1000, 0, 0},
        {10, 1000, 99, 0},
        {10, 1000, 100, 1},
        {10, 1000, 999, 9},
        {10, 1000, 1000, 9},
        {10, 1000, 5000, 9},
        {10, 1000, INT32_MAX, 9},
        {10, 1000, INT32_MIN, 0},
        {10, 0, 500, 0},
        {10, -100, 500, 0},
        {10, 0, INT32_MAX, 0},
        // 1.5e9 * 4 does not fit in 32 bits.
        {4, 2000000000, 1500000000, 3},
        {4, 2000000000, 1000000000, 2},
        {4, INT32_MAX, INT32_MAX, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.ms) + " ms of " + std::to_string(c.duration));
        TMotionMovie m;
        ASSERT_TRUE(m.Parse(NumberedMovie(c.frames, c.duration, 4)));
        m.SeekFrame(5);  // start somewhere else, so that frame 0 is a real seek
        m.SeekTime(c.ms);
        // Both the frame number and the picture shown must agree.
        EXPECT_EQ(m.CurrentFrame(), c.frame);
        EXPECT_EQ(ShownFrame(m), c.frame);
    }
}

// LastSeekSteps counts the frames walked from the chosen start to the target; the start is
// whichever of the index entries and the current frame lies nearest.
TEST(MotionMovieSeek, StartsFromTheNearestIndexEntryOrTheCurrentFrame) {
    struct TCase {
        int32_t from, to, steps;
    };
    // Entries at 0, 4, 8, 12, 16 of 20 frames.
    const std::vector<TCase> cases = {
        {0, 13, 1},   // entry 12
        {0, 14, 2},   // 12 and 16 are as near: the entry past it, 16, walking back
        {0, 19, 3},   // nothing past 19: the last entry
        {13, 14, 1},  // the current frame is nearer than any entry
        {19, 2, 2},   // 0 and 4 as near: 4
        {5, 6, 1},    // current
        {17, 8, 0},   // an entry itself
        {3, 3, 0},    // already there
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        TMotionMovie m;
        ASSERT_TRUE(m.Parse(NumberedMovie(20, 2000, 4)));
        m.SeekFrame(c.from);
        m.SeekFrame(c.to);
        EXPECT_EQ(m.LastSeekSteps(), c.steps);
        EXPECT_EQ(ShownFrame(m), c.to);
    }
    // No index: from frame 0 or from the current frame, whichever is nearer.
    TMotionMovie m;
    // An index step of 0 writes no index.
    ASSERT_TRUE(m.Parse(NumberedMovie(20, 2000, 0)));
    EXPECT_TRUE(m.Index().entries.empty());
    m.SeekFrame(7);
    // From frame 0, seven steps forward.
    EXPECT_EQ(m.LastSeekSteps(), 7);
    m.SeekFrame(3);
    // From frame 7 the current frame is 4 away, the start 3, so the walk starts at frame 0.
    EXPECT_EQ(m.LastSeekSteps(), 3);
    EXPECT_EQ(ShownFrame(m), 3);
    // Frame numbers out of range are held to the first and last frame.
    m.SeekFrame(-40);
    EXPECT_EQ(ShownFrame(m), 0);
    m.SeekFrame(400);
    EXPECT_EQ(ShownFrame(m), 19);
}

// Overwrites the 32-bit field at `at` of a file.
void Patch(std::vector<uint8_t>& file, size_t at, int32_t value) {
    // Writes the value least significant byte first; at() throws on an offset past the end of the
    // file.
    for (size_t i = 0; i < 4; ++i) file.at(at + i) = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// Patches the 32-bit field at offset `field` of frame i's record.
void PatchRecord(std::vector<uint8_t>& file, int32_t frame, int32_t field, int32_t value, int32_t recordSize) {
    // 12 bytes of file header, 20 of an empty sound section and 32 of movie header put the first
    // record at byte 64.
    const size_t origin = 12 + 20 + 32;  // no sound
    // The writer's records here are all the same size, so frame i's record starts i record sizes
    // after the first.
    Patch(file, origin + size_t(frame) * recordSize + field, value);
}

TEST(MotionMovieSeek, AnIndexOrBackLinksThatDisagreeWithTheForwardLinksAreNotUsed) {
    // A 2 x 2 three-byte picture is 12 pixel bytes after the 8 size bytes: 48 bytes a record.
    const int32_t recordSize = 28 + 8 + 12;  // 2 x 2 BGR
    // Back links all 0: only forward walks.
    std::vector<uint8_t> file = NumberedMovie(20, 2000, 4);
    // Field 4 of each record is its back link.
    for (int32_t i = 0; i < 20; ++i) PatchRecord(file, i, 4, 0, recordSize);
    TMotionMovie m;
    std::string why;
    ASSERT_TRUE(m.Parse(file, &why)) << why;
    // Each target is reached in either direction, with no back links to use.
    for (int32_t to : {19, 18, 14, 2, 9, 0, 11}) {
        m.SeekFrame(to);
        EXPECT_EQ(ShownFrame(m), to);
    }
    m.SeekFrame(19);
    m.SeekFrame(18);
    // 19 to 18 cannot walk back, so the seek starts at entry 16 and walks forward two frames.
    EXPECT_EQ(m.LastSeekSteps(), 2);  // from entry 16, forward

    // An index entry whose offset is not its frame's record, and one whose
    // frames repeat (a spacing of 0), are dropped.
    for (int32_t field : {4, 0}) {
        // Twenty frames with a step of 4 give five index entries of 8 bytes, the last 40 bytes of
        // the file.
        std::vector<uint8_t> f = NumberedMovie(20, 2000, 4);
        const size_t indexAt = f.size() - 5 * 8;
        // Entry 1 begins 8 bytes into the index; field 4 is its offset and field 0 its frame
        // number, which set to 0 repeats entry 0's frame.
        Patch(f, indexAt + 8 + field, field == 4 ? 3 : 0);  // entry 1: offset 3 / frame 0
        TMotionMovie bad;
        ASSERT_TRUE(bad.Parse(f, &why)) << why;
        // One bad entry empties the whole index.
        EXPECT_TRUE(bad.Index().entries.empty());
        bad.SeekFrame(13);
        // Without an index the seek still reaches frame 13 by the forward links.
        EXPECT_EQ(ShownFrame(bad), 13);
    }
}

// ---- References and identifiers ----

TEST(MotionMovieReferences, ARepeatedFrameIsStoredOnceAndNotDecodedAgain) {
    TMotionMovieWriter w;
    w.SetDuration(500);
    ASSERT_TRUE(w.AddPicture(Solid(4, 4, 0xFF102030), mfBgr24, 90));
    // Each repeat frame shows frame 0's colour, as the plays below check.
    w.AddRepeat(0);
    w.AddRepeat(0);
    ASSERT_TRUE(w.AddPicture(Solid(4, 4, 0xFF405060), mfBgr24, 90));
    w.AddRepeat(0);
    TMotionMovie m;
    ASSERT_TRUE(m.Parse(w.Finish()));
    const std::vector<std::pair<int32_t, uint32_t>> plays = {{0, 0xFF102030}, {1, 0xFF102030}, {2, 0xFF102030},
                                                             {3, 0xFF405060}, {4, 0xFF102030}, {1, 0xFF102030}};
    // Frame 0 decodes once; frames 1 and 2 reuse it; frame 3 decodes its own picture; frame 4 must
    // decode frame 0 again because frame 3 replaced it; frame 1 then reuses that decode, so the
    // count stays at 3.
    const std::vector<int64_t> decodes = {1, 1, 1, 2, 3, 3};
    for (size_t i = 0; i < plays.size(); ++i) {
        m.SeekFrame(plays[i].first);
        const TARGB8888* f = m.CurrentBitmap();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Pixel(3, 3), plays[i].second) << "frame " << plays[i].first;
        EXPECT_EQ(m.DecodeCount(), decodes[i]) << "frame " << plays[i].first;
    }
}

TEST(MotionMovieReferences, TheIdentifierComparedIsTheReferencedRecordsNotTheFrameNumber) {
    // Frame 0 (identifier 5) red; frames 1..4 refer to it; frame 5 has its
    // own blue picture (identifier 9). A frame number equal to the last
    // identifier decoded says nothing about the picture.
    TMotionMovieWriter w;
    w.SetDuration(600);
    // Turns a string of raw bytes into the vector AddRecord takes.
    auto bytes = [](const std::string& d) { return std::vector<uint8_t>(d.begin(), d.end()); };
    // The bytes 00 00 FF read as B, G, R: opaque red, identifier 5.
    w.AddRecord(mfBgr24, bytes(RawData(1, 1, std::string("\x00\x00\xFF", 3))), 5);
    for (int i = 0; i < 4; ++i) w.AddRepeat(0);
    w.AddRecord(mfBgr24, bytes(RawData(1, 1, std::string("\xFF\x00\x00", 3))), 9);
    TMotionMovie m;
    ASSERT_TRUE(m.Parse(w.Finish()));
    ASSERT_NE(m.CurrentBitmap(), nullptr);
    EXPECT_EQ(m.DecodedIdentifier(), 5);
    m.SeekFrame(3);
    // Frame 3 refers to the record of identifier 5, so the red picture stays.
    EXPECT_EQ(m.CurrentBitmap()->Pixel(0, 0), 0xFFFF0000u);
    // Frame 5 equals the identifier decoded last, but its own record has identifier 9 and must be
    // decoded: blue.
    m.SeekFrame(5);
    EXPECT_EQ(m.CurrentBitmap()->Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(m.DecodedIdentifier(), 9);
}

TEST(MotionMovieReferences, ChainsAreFollowedToTheirEndAndCyclesRefused) {
    // 8 size bytes plus 3 pixel bytes; each record is 28 + 11 = 39 bytes.
    const std::string px = RawData(1, 1, std::string("\x01\x02\x03", 3));
    const int32_t size = 28 + static_cast<int32_t>(px.size());
    // Frame 0 -> 1 -> 2 (its own picture, identifier 2).
    TRawRecord r0{.next = size, .identifier = 0, .reference = size, .type = 16, .data = px};
    TRawRecord r1{.next = size, .previous = -size, .identifier = 1, .reference = size, .type = 16, .data = px};
    TRawRecord r2{.previous = -size, .identifier = 2, .type = 16, .data = px};
    TMotionMovie m;
    std::string why;
    ASSERT_TRUE(m.Parse(HandFile(300, 3, {r0, r1, r2}, {}), &why)) << why;
    ASSERT_NE(m.CurrentBitmap(), nullptr);
    // The identifier comes from the end of the chain, not from frame 0's record.
    EXPECT_EQ(m.DecodedIdentifier(), 2);

    // 1 -> 2 -> 1: refused, and the movie loaded before stays.
    TRawRecord c2 = r2;
    // Record 2 now refers back to record 1, closing a loop that Parse reports with the word
    // circle.
    c2.reference = -size;
    EXPECT_FALSE(m.Parse(HandFile(300, 3, {r0, r1, c2}, {}), &why));
    EXPECT_NE(why.find("circle"), std::string::npos) << why;
    // The failed Parse leaves the three-frame movie loaded before and its decoded record.
    EXPECT_EQ(m.FrameCount(), 3);
    EXPECT_EQ(m.DecodedIdentifier(), 2);
    // A record referring to itself, and a reference out of the data.
    TRawRecord self = r1;
    self.reference = 1;  // into its own header: a record that is not one
    EXPECT_FALSE(m.Parse(HandFile(300, 3, {r0, self, r2}, {}), &why));
    TRawRecord out = r2;
    // 1000 bytes past record 2 lies beyond the frame data.
    out.reference = 1000;
    EXPECT_FALSE(m.Parse(HandFile(300, 3, {r0, r1, out}, {}), &why));
    EXPECT_EQ(m.DecodedIdentifier(), 2);
}

// ---- Damaged files ----

TEST(MotionMovieFormat, DamagedFilesAreRefusedAndLeaveTheMovieAsItWas) {
    // Each damaged file is the two-frame file with one field changed, or the file cut short.
    const std::vector<uint8_t> good = TwoFrameFile();
    // 12 + 20 + 3 bytes of sound + 32: the frame data of the hand-made file starts at byte 67.
    const size_t origin = 12 + 20 + 3 + 32;
    auto patched = [&](size_t at, int32_t v) {
        std::vector<uint8_t> f = good;
        Patch(f, at, v);
        return f;
    };
    struct TCase {
        const char* what;
        std::vector<uint8_t> file;
    };
    const std::vector<TCase> cases = {
        {"empty", {}},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"cut in the frame data", std::vector<uint8_t>(good.begin(), good.begin() + origin + 30)},
        {"cut in the index", std::vector<uint8_t>(good.begin(), good.end() - 5)},
        {"negative sound size", patched(12 + 12, -1)},
        {"sound past the end", patched(12 + 12, 1 << 30)},
        {"negative frame count", patched(origin - 16, -2)},
        {"more frames than records fit", patched(origin - 16, 100)},
        {"negative frame data size", patched(origin - 4, -1)},
        {"frame data past the end", patched(origin - 4, INT32_MAX)},
        {"data size past the frame data", patched(origin + 20, 100000)},
        {"negative data size", patched(origin + 20, -8)},
        {"link forward going back", patched(origin, -28)},
        {"link forward into the header", patched(origin, 4)},
        {"link past the frame data", patched(origin, 1 << 20)},
        {"reference out of the data", patched(origin + 16, -64)},
        {"negative index count", patched(good.size() - 20, -1)},
        {"index count past the end", patched(good.size() - 20, 1 << 28)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TMotionMovie m;
        // Each case starts from a loaded three-frame movie showing frame 2; a refused file must
        // keep that movie, its picture and its seeking.
        ASSERT_TRUE(m.Parse(NumberedMovie(3, 300, 2)));
        m.SeekFrame(2);
        ASSERT_EQ(ShownFrame(m), 2);
        std::string why;
        EXPECT_FALSE(m.Parse(c.file, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(m.FrameCount(), 3);
        EXPECT_EQ(ShownFrame(m), 2);
        m.SeekFrame(0);
        EXPECT_EQ(ShownFrame(m), 0);
    }
}

TEST(MotionMovieFormat, AMovieOfNoFramesShowsNothing) {
    TMotionMovie m;
    std::string why;
    // A file with no frames still parses; seeks on it change nothing and there is no bitmap.
    ASSERT_TRUE(m.Parse(HandFile(0, 0, {}, {}), &why)) << why;
    m.SeekTime(100);
    m.SeekFrame(3);
    EXPECT_EQ(m.CurrentBitmap(), nullptr);
    // A file that ends with its frame data has no index and still loads.
    EXPECT_TRUE(m.Parse(NumberedMovie(3, 300, 0), &why)) << why;
    EXPECT_EQ(m.FrameCount(), 3);
    m.SeekFrame(2);
    EXPECT_EQ(ShownFrame(m), 2);
}

// ---- JPEG frames ----

// A 16 x 16 picture: left half colour a with alpha 0, right half colour b
// opaque.
TARGB8888 Halves(uint32_t a, uint32_t b) {
    TARGB8888 p;
    p.NewImage(16, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) p.SetPixel(x, y, x < 8 ? (a & 0xFFFFFF) : (b | 0xFF000000u));
    return p;
}

// Compares blue, green and red within tol each; alpha is left out.
bool Close(uint32_t got, uint32_t want, int tol) {
    for (int c = 0; c < 24; c += 8)
        if (std::abs(int((got >> c) & 0xFF) - int((want >> c) & 0xFF)) > tol) return false;
    return true;
}

TEST(MotionMovieJpeg, AMaskedFrameTakesItsAlphaFromTheGreyJpegAndTheNextOpaqueFrameClearsIt) {
    TMotionMovieWriter w;
    w.SetDuration(300);
    // The same picture goes in masked, then plain, then a solid grey picture as a grey frame.
    ASSERT_TRUE(w.AddPicture(Halves(0x2040C0, 0xC08020), mfJpegWithMask, 95));
    ASSERT_TRUE(w.AddPicture(Halves(0x2040C0, 0xC08020), mfJpeg, 95));
    ASSERT_TRUE(w.AddPicture(Solid(16, 16, 0xFFC8C8C8), mfGreyJpeg, 95));
    TMotionMovie m;
    ASSERT_TRUE(m.Parse(w.Finish()));
    const TARGB8888* f = m.CurrentBitmap();
    ASSERT_NE(f, nullptr) << m.LastError();
    EXPECT_TRUE(m.HasAlpha());
    // Alpha is the quantiser's level index: black 0, white its top, 235.
    EXPECT_EQ(f->Pixel(2, 5) >> 24, 0u);
    EXPECT_EQ(f->Pixel(13, 5) >> 24, 235u);
    // JPEG is lossy, so colours are checked within 12 per channel.
    EXPECT_TRUE(Close(f->Pixel(2, 5), 0x2040C0, 12)) << std::hex << f->Pixel(2, 5);
    EXPECT_TRUE(Close(f->Pixel(13, 5), 0xC08020, 12)) << std::hex << f->Pixel(13, 5);

    m.SeekFrame(1);
    f = m.CurrentBitmap();
    ASSERT_NE(f, nullptr);
    // A plain JPEG frame after the masked one is opaque everywhere, even where the mask was 0.
    EXPECT_FALSE(m.HasAlpha());
    EXPECT_EQ(f->Pixel(2, 5) >> 24, 255u);

    // Grey: the level index as grey, alpha 255.
    m.SeekFrame(2);
    f = m.CurrentBitmap();
    ASSERT_NE(f, nullptr);
    const uint32_t g = f->Pixel(5, 5) & 0xFF;
    EXPECT_EQ(f->Pixel(5, 5), 0xFF000000u | g * 0x010101u);
    // The grey 0xC8 is 200; scaled to the top level of 235 it is 200 * 235 / 255 = 184, within 3.
    EXPECT_NEAR(int(g), 200 * 235 / 255, 3);
}

// Builds a masked record by hand: a 16 x 16 colour JPEG and an 8 x 16 mask, each after its 32-bit
// little-endian size.
TEST(MotionMovieJpeg, AMaskOfAnotherSizeIsRefused) {
    std::vector<uint8_t> colour, mask;
    ASSERT_TRUE(EncodeJpeg(Solid(16, 16, 0xFF808080), 90, colour));
    ASSERT_TRUE(EncodeGreyJpeg(Solid(8, 16, 0xFFFFFFFF), 3, 90, mask));
    std::vector<uint8_t> data;
    auto put = [&](const std::vector<uint8_t>& jpeg) {
        uint8_t n[4];
        PutLe32(n, static_cast<uint32_t>(jpeg.size()));
        data.insert(data.end(), n, n + 4);
        data.insert(data.end(), jpeg.begin(), jpeg.end());
    };
    put(colour);
    put(mask);
    TMotionMovieWriter w;
    w.SetDuration(100);
    w.AddRecord(mfJpegWithMask, data, 0);
    TMotionMovie m;
    // The record parses; the size mismatch shows only when the frame is decoded.
    ASSERT_TRUE(m.Parse(w.Finish()));
    EXPECT_EQ(m.CurrentBitmap(), nullptr);
    EXPECT_NE(m.LastError().find("mask is 8 x 16"), std::string::npos) << m.LastError();
}

// ---- The movie as a picture ----

TEST(ARGB8888Movie, TheFrameHookChoosesTheFrameAndStampsItsSerial) {
    TARGB8888Movie mv;
    std::string why;
    // Ten frames over 1000 ms: 100 ms each.
    ASSERT_TRUE(mv.LoadFromBytes(NumberedMovie(10, 1000, 4), &why)) << why;
    const TARGB8888& img = mv.Image();
    EXPECT_EQ(mv.Duration(), 1000);
    EXPECT_EQ(img.Width(), 2);
    EXPECT_EQ(img.Pixel(0, 0), 0xFF000000u);
    const int32_t first = img.ContentSerial();
    EXPECT_FALSE(img.HasTransparency());

    // 350 ms lies in frame 3, from 300 to 399 ms.
    ASSERT_TRUE(img.RequestFrame(350));
    EXPECT_EQ(img.Pixel(1, 1), 0xFF000003u);
    const int32_t third = img.ContentSerial();
    // Frame 3's serial is frame 0's plus 3, kept within 24 bits.
    EXPECT_EQ(third, (first + 3) & 0xFFFFFF);
    img.RequestFrame(399);  // the same frame: the same serial
    EXPECT_EQ(img.ContentSerial(), third);
    img.RequestFrame(0);
    EXPECT_EQ(img.ContentSerial(), first);
    EXPECT_EQ(img.Pixel(0, 0), 0xFF000000u);
    // Far past the end holds frame 9.
    img.RequestFrame(100000);
    EXPECT_EQ(img.Pixel(0, 0), 0xFF000009u);

    // Identifiers at the ends of the 32-bit range stamp serials that wrap.
    TMotionMovieWriter w;
    w.SetDuration(200);
    const std::string px = RawData(1, 1, std::string("\x01\x02\x03", 3));
    // Identifiers at the two ends of the 32-bit range, one frame each over 200 ms.
    w.AddRecord(mfBgr24, std::vector<uint8_t>(px.begin(), px.end()), INT32_MAX);
    w.AddRecord(mfBgr24, std::vector<uint8_t>(px.begin(), px.end()), INT32_MIN);
    TARGB8888Movie ends;
    ASSERT_TRUE(ends.LoadFromBytes(w.Finish(), &why)) << why;
    const int32_t atMax = ends.Image().ContentSerial();
    // 150 ms is the second frame; its serial follows the first by one within 24 bits.
    ends.SetTime(150);
    EXPECT_EQ(ends.Image().ContentSerial(), (atMax + 1) & 0xFFFFFF);

    // A damaged file leaves the movie as it was.
    EXPECT_FALSE(mv.LoadFromBytes({1, 2, 3}, &why));
    EXPECT_EQ(img.Pixel(0, 0), 0xFF000009u);
    EXPECT_EQ(mv.Duration(), 1000);
}

TEST(ARGB8888Movie, AFrameThatCannotBeDecodedIsReportedOnceAndTheLastPictureStays) {
    TMotionMovieWriter w;
    w.SetDuration(300);
    // A frame with an alpha channel, so the picture reports transparency.
    ASSERT_TRUE(w.AddPicture(Solid(2, 2, 0xFF112233), mfArgb4444, 90));
    // Frames 1 and 2 hold bytes that are not JPEG data.
    w.AddRecord(mfJpeg, {1, 2, 3}, 1);
    w.AddRecord(mfJpeg, {4, 5, 6}, 2);
    TARGB8888Movie mv;
    mv.SetName("bad.m");
    ASSERT_TRUE(mv.LoadFromBytes(w.Finish()));
    EXPECT_TRUE(mv.Image().HasTransparency());
    const size_t before = ErrorLines().size();
    // 150 ms is frame 1 and 250 ms frame 2, both failing, yet only one line is added to the error
    // log.
    mv.SetTime(150);
    mv.SetTime(250);
    ASSERT_EQ(ErrorLines().size(), before + 1);
    EXPECT_NE(ErrorLines().back().find("bad.m: frame 1"), std::string::npos) << ErrorLines().back();
    EXPECT_EQ(mv.Image().Pixel(0, 0), 0xFF112233u);
    // Clears the log so later tests count from an empty list.
    ClearErrors();
}

// ---- The movie in an animation ----

TEST(MotionMovieAnimation, AMovieFilePlaysOnceOverItsDurationAndHoldsItsLastFrame) {
    TAnimationResources res;
    TAnimationBmp a(res, nullptr);
    TMemoryStream s(NumberedMovie(10, 2000, 4));
    ASSERT_TRUE(a.LoadFromStream(s, "anim\\count.m")) << a.LastError();
    EXPECT_EQ(a.CanvasWidth(), 2);
    TARGB8888CellDraw d;
    d.SetSize(8, 8);
    // Draws the animation and reads the low byte of the first pixel, which is the frame number; -1
    // when nothing was drawn.
    auto shown = [&] {
        a.Draw(d, 0, 0, 255, 0);
        const auto cells = RenderedCells(d);
        return cells.empty() ? -1 : static_cast<int32_t>(d.FrameBuffer().Pixel(0, 0) & 0xFF);
    };
    // Times add up: 450 ms of 2000 ms over ten frames (200 ms each) is frame 2, 1450 ms frame 7,
    // 2050 ms and 7050 ms both hold the last frame, 9.
    const std::vector<std::pair<int32_t, int32_t>> steps = {{0, 0}, {450, 2}, {1000, 7}, {600, 9}, {5000, 9}};
    for (auto [ms, frame] : steps) {
        a.Advance(ms);
        EXPECT_EQ(shown(), frame) << "after " << ms << " ms more";
    }

    // A short movie counts as a second; one that does not load says why.
    TMemoryStream shortOne(NumberedMovie(2, 40, 0));
    ASSERT_TRUE(a.LoadFromStream(shortOne, "short.m"));
    EXPECT_EQ(a.Model().motions[0].layers[0].keys[1].time, 1000);
    TMemoryStream bad(std::vector<uint8_t>{1, 2, 3});
    EXPECT_FALSE(a.LoadFromStream(bad, "bad.m"));
    EXPECT_NE(a.LastError().find("bad.m: "), std::string::npos);
    TMemoryStream none(HandFile(0, 0, {}, {}));
    // The upper-case name is still read as a movie and fails because it has no frames.
    EXPECT_FALSE(a.LoadFromStream(none, "none.M"));
    EXPECT_NE(a.LastError().find("no frames"), std::string::npos);
}

TEST(MotionMovieAnimation, AMoviePictureInsideAnAnimationShowsTheFrameOfItsKeys) {
    // Two keys at 0 and 1000 ms whose frame values run from 0 to 1000.
    TABMPLayer l = LayerAt({0, 1000}, akImage);
    l.keys[0].frame = 0;
    l.keys[1].frame = 1000;
    TABMPFile f = OneMotion({l});
    const std::vector<uint8_t> movie = NumberedMovie(10, 1000, 4);
    f.images[0] = {"film", afMotionMovie, movie};
    TAnimationResources res;
    TAnimationBmp a(res, nullptr);
    ASSERT_TRUE(Load(a, f));
    ASSERT_NE(a.Picture(0), nullptr);
    // Effects do not touch a movie's frames.
    a.SetImageEffects(0, "mirror,1");
    TARGB8888CellDraw d;
    d.SetSize(8, 8);
    a.Advance(730);
    a.Draw(d, 0, 0, 255, 0);
    RenderedCells(d);
    // At 730 ms the keys give a frame value of 730, and the picture shown is frame 7 of the
    // ten-frame movie of 100 ms frames.
    EXPECT_EQ(d.FrameBuffer().Pixel(0, 0), 0xFF000007u);

    // Picture 0 replaced by another movie file, then by a still picture.
    TMemoryStream other(NumberedMovie(2, 1000, 0));
    // The new movie has two frames of 500 ms, so the same point shows frame 1.
    ASSERT_TRUE(a.ReplaceImage(0, other, "other.m"));
    a.Draw(d, 0, 0, 255, 0);
    RenderedCells(d);
    EXPECT_EQ(d.FrameBuffer().Pixel(0, 0), 0xFF000001u);
    TMemoryStream still(BmpBytes(2, 2, 0xFF445566));
    ASSERT_TRUE(a.ReplaceImage(0, still, "still.bmp"));
    EXPECT_EQ(a.Picture(0)->Pixel(0, 0), 0xFF445566u);

    // A movie picture that does not load is reported; the rest plays.
    f.images[0].bytes = {9, 9, 9};
    const size_t before = ErrorLines().size();
    TAnimationBmp broken(res, nullptr);
    ASSERT_TRUE(Load(broken, f));
    ASSERT_EQ(ErrorLines().size(), before + 1);
    EXPECT_NE(ErrorLines().back().find("\"film\" does not load"), std::string::npos) << ErrorLines().back();
    EXPECT_EQ(broken.Picture(0), nullptr);
    ClearErrors();
}

// ---- The movie in an image object ----

TEST(MotionMovieImageObject, ASavedObjectComesBackOnTheFrameItShowedAndPlaysOn) {
    TMemoryGameFiles files;
    files.Add("anim\\film.m", NumberedMovie(10, 1000, 4));
    TAnimationResources res;
    auto shown = [](TImageLib& img) {
        TARGB8888CellDraw d;
        d.SetSize(32, 32);
        // The image is placed at (4, 4), so pixel (5, 5) lies inside its 2 x 2 picture and its low
        // byte is the frame number.
        img.Draw(d, 255, 0, 0);
        RenderedCells(d);
        return static_cast<int32_t>(d.FrameBuffer().Pixel(5, 5) & 0xFF);
    };
    TImageLib img(&files, res);
    ASSERT_TRUE(img.Load("anim\\film.m"));
    img.MoveTo(4, 4, 1, 0);
    img.Show();
    // 450 ms at 100 ms a frame is frame 4.
    img.Update(255, 450);
    EXPECT_EQ(shown(img), 4);
    TMemoryStream saved;
    img.SaveState(saved);

    TImageLib back(&files, res);
    // Rewinds the stream written by SaveState before it is read back.
    saved.Seek(0);
    std::string why;
    ASSERT_TRUE(back.LoadState(saved, &why)) << why;
    EXPECT_EQ(shown(back), 4);
    img.Update(255, 300);
    back.Update(255, 300);
    // 750 ms in total is frame 7, for the original and the restored object alike.
    EXPECT_EQ(shown(img), 7);
    EXPECT_EQ(shown(back), 7);
}

}  // namespace
}  // namespace zeltest
