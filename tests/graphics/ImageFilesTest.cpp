// Loading and saving pictures: BMP, JPEG, PNG and ".argb", by extension,
// with the third-party suites in the shared test data and hostile inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "ImageTestSupport.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/IcoReader.h"
#include "graphics/ImageFileError.h"
#include "graphics/ImageFiles.h"
#include "graphics/JpegCodec.h"
#include "graphics/PngReader.h"
#include "platform/Dialogs.h"

namespace zel {
namespace {

using namespace zel::test;
namespace fs = std::filesystem;

// Records the messages the loaders show.
class TRecordingDialogs final : public IDialogHost {
public:
    // Keeps only the message text and drops the caption; Confirm and ConfirmClose answer 1 to any
    // question, and no test here inspects those answers.
    void Message(const std::string& text, const std::string&) override { messages.push_back(text); }
    int Confirm(const std::string&, const std::string&, const std::string&) override { return 1; }
    int ConfirmClose(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return 1;
    }
    // One entry per Message call, in call order, so a test can compare the count with the number
    // of inputs that should each produce one message.
    std::vector<std::string> messages;
};

// Gives each load its own stream built from the bytes, so one load cannot leave behind a position
// that the next one starts from.
TMemoryStream Stream(const std::vector<uint8_t>& bytes) { return TMemoryStream(bytes); }

// Loads through LoadFromStream; returns the error detail ("" on success).
std::string TryLoad(TARGB8888& img, const std::vector<uint8_t>& bytes, const std::string& name,
                    IDialogHost* messages = nullptr) {
    // A successful load returns true and a failed one throws EImageFileError. A false return only
    // fails the EXPECT and still yields "", so callers tell failure apart by the throw alone.
    TMemoryStream s = Stream(bytes);
    try {
        EXPECT_TRUE(LoadFromStream(img, &s, name, messages));
    } catch (const EImageFileError& e) {
        // The shown message is the file name plus a fixed suffix, and the picture must already be
        // emptied when the throw arrives. The reason itself lives in Detail(), which several tests
        // search for key words.
        EXPECT_EQ(std::string(e.what()), name + Sj("の読み込みに失敗しました"));
        EXPECT_TRUE(img.Empty());
        // An empty detail becomes "failed", so a non-empty result always means the loader threw.
        return e.Detail().empty() ? "failed" : e.Detail();
    }
    return "";
}

TARGB8888 MustLoad(const std::vector<uint8_t>& bytes, const std::string& name) {
    TARGB8888 img;
    // A failure becomes a test failure tagged with the name, and the empty picture is still
    // returned so the caller's own checks report as well.
    const std::string err = TryLoad(img, bytes, name);
    EXPECT_EQ(err, "") << name;
    return img;
}

// A picture with every channel varying, alpha included.
TARGB8888 Pattern(int32_t w, int32_t h) {
    TARGB8888 img;
    img.NewImage(w, h);
    // Alpha is (x*7+y)&255, red and green run from 0 to 255 across the width and height, and blue
    // is (x+y)*3&255. max(..,1) keeps 1-pixel sizes from dividing by zero. For 5 x 3, pixel (4,2)
    // is 0x1EFFFF12. Pixel (0,0) is 0x00000000, so every Pattern holds a clear pixel.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            img.Row(y)[x] = uint32_t((x * 7 + y) & 255) << 24 | uint32_t(x * 255 / std::max(w - 1, 1)) << 16 |
                            uint32_t(y * 255 / std::max(h - 1, 1)) << 8 | uint32_t((x + y) * 3 & 255);
    return img;
}

// Smooth colours that JPEG keeps closely.
TARGB8888 Smooth(int32_t w, int32_t h) {
    TARGB8888 img;
    img.NewImage(w, h);
    // Every pixel is opaque and each channel stays inside its range: red 40..189, green 60..179,
    // blue 100..199. This holds because x/w, y/h and (x+y)/(w+h) are all below 1, so no channel
    // reaches 0 or 255.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            img.Row(y)[x] = 0xFF000000u | uint32_t(40 + x * 150 / w) << 16 | uint32_t(60 + y * 120 / h) << 8 |
                            uint32_t(100 + (x + y) * 100 / (w + h));
    return img;
}

std::vector<uint8_t> Bytes(const TMemoryStream& s) { return s.Bytes(); }

int MaxChannelDiff(uint32_t a, uint32_t b, bool withAlpha = false) {
    // Compares byte by byte from blue upwards, over three bytes or four with withAlpha, and
    // returns the largest gap. 0xFF102030 against 0x00112033 gives 3 without alpha and 255 with
    // it.
    int d = 0;
    for (int sh = 0; sh < (withAlpha ? 32 : 24); sh += 8)
        d = std::max(d, std::abs(int((a >> sh) & 255) - int((b >> sh) & 255)));
    return d;
}

// ---------------------------------------------------------------- by name

TEST(ImageFiles, ExtensionChoosesTheDecoderWithoutRegardToCase) {
    TARGB8888 src = Pattern(5, 3);
    TMemoryStream bmp;
    ASSERT_TRUE(SaveBmp(src, bmp));
    // Only the final extension counts and case is ignored. A dot in a directory part and a
    // backslash separator do not disturb the choice.
    for (const char* name : {"a.bmp", "A.BMP", "dir.x\\pic.Bmp"}) {
        TARGB8888 img = MustLoad(Bytes(bmp), name);
        EXPECT_EQ(img.Width(), 5) << name;
    }
    // Not a picture extension: nothing is decoded and the call succeeds.
    for (const char* name : {"a.jpeg", "a", "a.bmp.txt", ""}) {
        // Starting from a non-empty picture shows that an unrecognised name empties it rather than
        // keeping the old pixels. ".jpeg" is not recognised, and a name with no dot or an empty
        // name is treated the same way.
        TARGB8888 img = Pattern(2, 2);
        TMemoryStream s = Stream(Bytes(bmp));
        EXPECT_TRUE(LoadFromStream(img, &s, name));
        EXPECT_TRUE(img.Empty()) << name;
        EXPECT_TRUE(img.HasTransparency());  // an empty image counts as transparent
    }
    TARGB8888 img = Pattern(2, 2);
    // A null stream makes the call return false rather than throw, even with a known extension.
    EXPECT_FALSE(LoadFromStream(img, nullptr, "a.bmp"));
}

TEST(ImageFiles, FailedLoadLeavesTheImageEmpty) {
    TARGB8888 img = Pattern(4, 4);
    // The BMP signature followed by three bytes is too short for any header. Under a .png name the
    // same bytes go to the PNG decoder instead, which refuses them too.
    const std::vector<uint8_t> junk = {'B', 'M', 1, 2, 3};
    EXPECT_NE(TryLoad(img, junk, "x.bmp"), "");
    EXPECT_TRUE(img.Empty());
    img = Pattern(4, 4);
    EXPECT_NE(TryLoad(img, junk, "x.png"), "");
    EXPECT_TRUE(img.Empty());
}

// ---------------------------------------------------------------- BMP

TEST(ImageFiles, BmpRoundTripKeepsEveryByteIncludingAlpha) {
    // The sizes cover a single pixel, odd widths and a one-row picture. 32-bit rows need no
    // padding at 4 bytes a pixel.
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {17, 9}, {64, 1}}) {
        TARGB8888 src = Pattern(w, h);
        TMemoryStream s;
        ASSERT_TRUE(SaveBmp(src, s));
        // A 54-byte header, then 4 bytes for each pixel: 17 x 9 gives 54 + 612 = 666 bytes.
        EXPECT_EQ(s.Size(), 54u + size_t(w) * h * 4);
        TARGB8888 back = MustLoad(Bytes(s), "r.bmp");
        ASSERT_EQ(back.Width(), w);
        ASSERT_EQ(back.Height(), h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) ASSERT_EQ(back.Row(y)[x], src.Row(y)[x]) << x << "," << y;
        // Pattern's pixel (0,0) has alpha 0, so a picture whose alpha survived the round trip must
        // report transparency.
        EXPECT_TRUE(back.HasTransparency());
    }
    TARGB8888 empty;
    TMemoryStream s;
    // An empty picture is refused and leaves the stream untouched.
    EXPECT_FALSE(SaveBmp(empty, s));
    EXPECT_EQ(s.Size(), 0u);
}

TEST(ImageFiles, BmpDecodesFromTheStreamPosition) {
    TMemoryStream s;
    s.WriteBytes("prefix");
    ASSERT_TRUE(SaveBmp(Pattern(3, 3), s));
    s.WriteBytes("tail");
    // Position 6 is just past "prefix". After the load the stream must stand at the end of the
    // BMP, before "tail": 54 header bytes plus 3 x 3 x 4 pixel bytes. So the decoder neither
    // starts at zero nor reads into what follows.
    s.Seek(6);
    TARGB8888 img;
    ASSERT_TRUE(LoadBmp(img, &s));
    EXPECT_EQ(img.Width(), 3);
    EXPECT_EQ(s.Position(), 6u + 54 + 36);
}

TEST(ImageFiles, BmpTopDownAnd555AndPalette) {
    // 24-bit, negative height: the first stored row is the top one. Rows of
    // 2 pixels are 6 bytes, padded to 8.
    const std::vector<uint8_t> rows24 = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    TARGB8888 td = MustLoad(MakeBmp(2, -2, 24, 0, {}, {}, rows24), "t.bmp");
    ASSERT_EQ(td.Height(), 2);
    // BMP stores blue, green, red, so the bytes 1, 2, 3 become red 3, green 2, blue 1. A 24-bit
    // pixel gets alpha 255, and the two padding bytes per row are skipped.
    EXPECT_EQ(td.Row(0)[0], 0xFF030201u);
    EXPECT_EQ(td.Row(0)[1], 0xFF060504u);
    EXPECT_EQ(td.Row(1)[0], 0xFF090807u);
    EXPECT_FALSE(td.HasTransparency());
    TARGB8888 bu = MustLoad(MakeBmp(2, 2, 24, 0, {}, {}, rows24), "b.bmp");
    EXPECT_EQ(bu.Row(1)[0], 0xFF030201u);  // bottom-up: the first stored row is the bottom one

    // 16-bit without bit fields is 5-5-5: 0x7C00 red, 0x03E0 green, 0x001F blue.
    const std::vector<uint8_t> rows16 = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42};
    TARGB8888 p555 = MustLoad(MakeBmp(4, 1, 16, 0, {}, {}, rows16), "p.bmp");
    EXPECT_EQ(p555.Row(0)[0], 0xFFFF0000u);
    EXPECT_EQ(p555.Row(0)[1], 0xFF00FF00u);
    EXPECT_EQ(p555.Row(0)[2], 0xFF0000FFu);
    // 0x4210 holds 16 in each 5-bit field; 16 of 31 scaled to 8 bits gives 132, which is 0x84.
    EXPECT_EQ(p555.Row(0)[3], 0xFF848484u);  // 16 of 31 in each channel
    // With 5-6-5 bit fields.
    const std::vector<uint8_t> rows565 = {0xE0, 0x07, 0x00, 0x00};
    // Compression 3 takes the red, green and blue masks from the list. The first pixel, 0x07E0,
    // fills the whole green mask; the second is zero and is not checked.
    TARGB8888 p565 = MustLoad(MakeBmp(2, 1, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, rows565), "p.bmp");
    EXPECT_EQ(p565.Row(0)[0], 0xFF00FF00u);

    // 4-bit palette, odd width: 3 pixels in 2 bytes, padded to 4.
    const std::vector<uint8_t> rows4 = {0x01, 0x20, 0, 0};
    // The bytes 0x01 0x20 hold indices 0, 1 and 2, high nibble first; the last nibble is row
    // padding. The palette entries have a zero top byte, yet the pixels come out opaque.
    TARGB8888 p4 = MustLoad(MakeBmp(3, 1, 4, 0, {0x00112233, 0x00445566, 0x00778899}, {}, rows4), "p.bmp");
    EXPECT_EQ(p4.Row(0)[0], 0xFF112233u);
    EXPECT_EQ(p4.Row(0)[1], 0xFF445566u);
    EXPECT_EQ(p4.Row(0)[2], 0xFF778899u);
    // An index past the palette is refused.
    TARGB8888 bad;
    // With a one-entry palette, indices 1 and 2 point past its end, and the load throws instead of
    // reading beyond the palette.
    EXPECT_NE(TryLoad(bad, MakeBmp(3, 1, 4, 0, {0x00112233}, {}, rows4), "p.bmp"), "");
}

TEST(ImageFiles, BmpRunLengthCoding) {
    // 4 x 3, RLE8: row 0 = run of 3 x index 1 + literal (2), row 1 skipped by
    // a move, row 2 = literal 0 1 2 (padded), then end of bitmap.
    const std::vector<uint8_t> rle = {3, 1, 0, 0,        // run, end of line
                                      0, 2, 0, 1,        // move down one row
                                      0, 3, 0, 1, 2, 0,  // literal of 3, padded
                                      0, 1};
    const std::vector<uint32_t> pal = {0x00000010, 0x00000020, 0x00000030};
    // Compression 1 is 8-bit run-length coding. The rows are bottom-up, so the stream's first line
    // lands in img.Row(2), and the literal two lines later lands in img.Row(0).
    TARGB8888 img = MustLoad(MakeBmp(4, 3, 8, 1, pal, {}, rle), "r.bmp");
    ASSERT_EQ(img.Width(), 4);
    const uint32_t K = 0xFF000000u;  // pixels the runs never set
    // Trace of the data: the run paints x 0..2 of the bottom row with index 1 (0x20), and the end
    // of line leaves x 3 alone. The move of dx 0, dy 1 skips the middle row. The literal 0 1 2
    // then fills the top row's x 0..2 with 0x10, 0x20 and 0x30.
    EXPECT_EQ(img.Row(2)[0], 0xFF000020u);
    EXPECT_EQ(img.Row(2)[2], 0xFF000020u);
    EXPECT_EQ(img.Row(2)[3], K);
    EXPECT_EQ(img.Row(1)[0], K);
    EXPECT_EQ(img.Row(0)[0], 0xFF000010u);
    EXPECT_EQ(img.Row(0)[2], 0xFF000030u);

    struct Bad {
        const char* what;
        std::vector<uint8_t> data;
    };
    // Each stream breaks one rule in turn: a move of 9 columns in a 4-wide picture; end-of-line
    // codes that run past the third row before a final run; a literal of 200 with two bytes behind
    // it; a run with no end marker; index 7 with a three-entry palette.
    for (const Bad& b : std::vector<Bad>{
             {"move past the picture", {0, 2, 9, 0}},
             {"rows after the last", {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
             {"literal past the data", {0, 200, 1, 2}},
             {"ends without marker", {2, 1}},
             {"index past the palette", {2, 7, 0, 1}},
         }) {
        TARGB8888 r;
        EXPECT_NE(TryLoad(r, MakeBmp(4, 3, 8, 1, pal, {}, b.data), "r.bmp"), "") << b.what;
    }
    // Run-length rows cannot be top-down.
    TARGB8888 r;
    // A negative height with run-length compression throws, though the same stream loads bottom-up
    // above.
    EXPECT_NE(TryLoad(r, MakeBmp(4, -3, 8, 1, pal, {}, rle), "r.bmp"), "");
    // A header declaring 64 Mpx over two bytes of data is refused before the
    // picture is made; 1024 x 1024 ended at once is still an empty picture.
    const std::string tooShort = TryLoad(r, MakeBmp(8192, 8192, 8, 1, pal, {}, {0, 1}), "r.bmp");
    EXPECT_NE(tooShort.find("run-length data too short"), std::string::npos) << tooShort;
    // The same two bytes, just an end-of-bitmap code, are accepted for 1024 x 1024, so the limit
    // depends on the declared size. The pixels stay the untouched opaque black, as the far corner
    // shows.
    TARGB8888 empty = MustLoad(MakeBmp(1024, 1024, 8, 1, pal, {}, {0, 1}), "r.bmp");
    EXPECT_EQ(empty.Width(), 1024);
    EXPECT_EQ(empty.Row(1023)[1023], K);
}

TEST(ImageFiles, BmpHeaderFieldsAreChecked) {
    // A valid 2 x 2 24-bit file; each case below alters one header field in a copy of it.
    const std::vector<uint8_t> good = MakeBmp(2, 2, 24, 0, {}, {}, std::vector<uint8_t>(16, 9));
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // The offsets follow the usual little-endian BMP layout: 10 pixel-data offset, 14 info-header
    // size, 18 width, 22 height, 26 planes, 28 bits per pixel, 30 compression. "huge width" is
    // 0x40000000, and a data offset of 0x01000000 lies far past the file.
    for (const Case& c : std::vector<Case>{
             {"header size", 14, {66, 0, 0, 0}},
             {"negative width", 18, {0xFE, 0xFF, 0xFF, 0xFF}},
             {"zero height", 22, {0, 0, 0, 0}},
             {"huge width", 18, {0, 0, 0, 0x40}},
             {"planes", 26, {2, 0}},
             {"bits per pixel", 28, {7, 0}},
             {"compression", 30, {9, 0, 0, 0}},
             {"data offset past the end", 10, {0, 0, 0, 1}},
         }) {
        std::vector<uint8_t> v = good;
        // Only the case's bytes change; the rest of the copy stays as it was.
        std::copy(c.bytes.begin(), c.bytes.end(), v.begin() + std::ptrdiff_t(c.at));
        TARGB8888 img;
        EXPECT_NE(TryLoad(img, v, "h.bmp"), "") << c.what;
    }
    // Palette larger than 256 entries.
    std::vector<uint8_t> pal8 = MakeBmp(1, 1, 8, 0, {0}, {}, {0, 0, 0, 0});
    // Offset 46 is the colour-count field. 0x1234 entries is 4660, more than 256 and far more than
    // the file holds.
    pal8[46] = 0x34;
    pal8[47] = 0x12;
    TARGB8888 img;
    EXPECT_NE(TryLoad(img, pal8, "h.bmp"), "");
}

// Every file of the BMP suite: "g" must load and match its reference, "q"
// may load or be refused, "b" must be refused - except files whose only
// fault is in a field the pixels do not depend on.
TEST(ImageFiles, BmpSuite) {
    const std::string root = TestData("bmpsuite");
    ASSERT_TRUE(fs::exists(root)) << "no BMP suite at " << root;
    // Each map line is a path under the suite, a tab, then space-separated reference names. Empty
    // lines and lines starting with '#' are skipped.
    std::ifstream map(root + "/reference-map.tsv");
    std::string line;
    int goodCount = 0;
    while (std::getline(map, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        const std::string file = line.substr(0, tab);
        std::vector<std::string> refs;
        for (size_t p = tab + 1; p < line.size();) {
            size_t e = line.find(' ', p);
            if (e == std::string::npos) e = line.size();
            refs.push_back(line.substr(p, e - p));
            p = e + 1;
        }
        TARGB8888 img;
        const std::string err = TryLoad(img, ReadFileBytes(root + "/" + file), "s.bmp");
        // The first character of the path names the directory: 'b' files must be refused, 'g'
        // files must load and match, and any other file may load or fail freely.
        const char dir = file[0];
        if (dir == 'b') {
            // Only these bad files are exempt, and each may either load or be refused.
            const bool fieldOnly = file.find("baddens") != std::string::npos || file == "b/badfilesize.bmp" ||
                                   file == "b/badbitssize.bmp" || file == "b/rgb16-880.bmp";
            if (!fieldOnly) {
                EXPECT_NE(err, "") << file << " should be refused";
            }
            continue;
        }
        if (dir == 'g') {
            EXPECT_EQ(err, "") << file;
        }
        // Only loaded files with a reference reach the comparison; a first reference of "-" means
        // there is none.
        if (!err.empty() || refs.empty() || refs[0] == "-") continue;
        // Compare with any of the references (PNGs; the one JPEG is skipped).
        bool matched = false;
        std::string why;
        for (const std::string& ref : refs) {
            // A non-PNG reference ends the search and counts as matched, whatever the pixels are.
            if (ref.find(".png") == std::string::npos) {
                matched = true;
                break;
            }
            TARGB8888 want = MustLoad(ReadFileBytes(root + "/html/" + ref), "r.png");
            if (want.Width() != img.Width() || want.Height() != img.Height()) {
                why = "size differs from " + ref;
                continue;
            }
            // 32-bit files keep their alpha bytes as stored; the references
            // show them composed, so only colour is compared for them.
            int worst = 0;
            for (int32_t y = 0; y < img.Height(); ++y)
                for (int32_t x = 0; x < img.Width(); ++x) {
                    const uint32_t a = img.Row(y)[x], b = want.Row(y)[x];
                    if ((b >> 24) == 0) continue;  // transparent in the reference: colour undefined
                    worst = std::max(worst, MaxChannelDiff(a, b));
                }
            // A match allows one level of difference per colour channel. Any larger gap keeps the
            // reason for the failure message and moves on to the next reference.
            if (worst <= 1) {
                matched = true;
                break;
            }
            why = ref + " differs by " + std::to_string(worst);
        }
        if (dir == 'g') {
            ++goodCount;
            EXPECT_TRUE(matched) << file << ": " << why;
        }
    }
    // Counts only good files that loaded and had a reference. A good file that fails to load fails
    // its EXPECT above and also lowers this count.
    EXPECT_EQ(goodCount, 27);
}

TEST(ImageFiles, BmpRealWorldFiles) {
    for (const char* f : {"jpeg/shira_bird8.bmp", "jpeg/vgl_6434_0018a.bmp", "jpeg/vgl_6548_0026a.bmp"}) {
        ASSERT_TRUE(fs::exists(TestData(f))) << "missing test file " << TestData(f);
        TARGB8888 img = MustLoad(ReadFileBytes(TestData(f)), "f.bmp");
        EXPECT_GT(img.Width(), 100) << f;
        // These files carry no alpha, so every pixel must be opaque.
        EXPECT_FALSE(img.HasTransparency()) << f;
    }
}

// ---------------------------------------------------------------- JPEG

TEST(ImageFiles, JpegRoundTripThroughSaveJpeg) {
    TARGB8888 src = Smooth(67, 33);
    src.SetPixel(0, 0, 0x12345678);  // alpha is dropped
    TMemoryStream s;
    s.WriteBytes("ab");  // written at the position
    ASSERT_TRUE(SaveJpeg(src, s, 95));
    const std::vector<uint8_t> all = Bytes(s);
    ASSERT_GT(all.size(), 100u);
    // SaveJpeg writes at the current position, so the start-of-image marker FF D8 appears at bytes
    // 2 and 3, after "ab".
    EXPECT_EQ(all[2], 0xFF);
    EXPECT_EQ(all[3], 0xD8);
    const std::vector<uint8_t> jpg(all.begin() + 2, all.end());
    // Baseline: a SOF0 marker, no progressive SOF2.
    bool sof0 = false, sof2 = false;
    // Scans every adjacent byte pair for the frame markers: FF C0 begins a baseline frame and FF
    // C2 a progressive one.
    for (size_t i = 0; i + 1 < jpg.size(); ++i) {
        sof0 |= jpg[i] == 0xFF && jpg[i + 1] == 0xC0;
        sof2 |= jpg[i] == 0xFF && jpg[i + 1] == 0xC2;
    }
    EXPECT_TRUE(sof0);
    EXPECT_FALSE(sof2);
    TARGB8888 back = MustLoad(jpg, "r.jpg");
    ASSERT_EQ(back.Width(), 67);
    ASSERT_EQ(back.Height(), 33);
    EXPECT_FALSE(back.HasTransparency());
    int worst = 0;
    // Row 0 and column 0, which hold the altered pixel, are left out. Elsewhere, quality 95 must
    // keep each colour channel within 8 levels.
    for (int32_t y = 1; y < 33; ++y)
        for (int32_t x = 1; x < 67; ++x) worst = std::max(worst, MaxChannelDiff(back.Row(y)[x], src.Row(y)[x]));
    EXPECT_LE(worst, 8);
    EXPECT_EQ(back.Row(5)[5] >> 24, 255u);

    // Lower quality gives a smaller file; out-of-range qualities are clamped.
    TMemoryStream lo, clamped;
    ASSERT_TRUE(SaveJpeg(src, lo, 10));
    ASSERT_TRUE(SaveJpeg(src, clamped, 500));
    // Only the ordering of sizes is tested; the quality-500 stream just has to be written.
    EXPECT_LT(lo.Size(), jpg.size());
    TMemoryStream empty;
    // An empty picture is refused and nothing is written.
    EXPECT_FALSE(SaveJpeg(TARGB8888(), empty, 90));
    EXPECT_EQ(empty.Size(), 0u);
}

TEST(ImageFiles, JpegDecodesFromPositionZero) {
    TMemoryStream s;
    ASSERT_TRUE(SaveJpeg(Smooth(8, 8), s, 90));
    // Unlike the BMP and PNG loaders, the JPEG loader reads from position zero, so seeking to the
    // end first still gives the 8 x 8 picture.
    s.Seek(s.Size());
    TARGB8888 img;
    ASSERT_TRUE(LoadJpg(img, &s));
    EXPECT_EQ(img.Width(), 8);
}

TEST(ImageFiles, GreyJpegTakesTheValuesOf236Levels) {
    const int w = 64, h = 16;
    std::vector<uint8_t> grey(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) grey[size_t(y) * w + x] = uint8_t(x * 4 + (y & 3));
    const std::vector<uint8_t> jpg = MakeJpeg(w, h, 1, grey, 100);
    TARGB8888 img = MustLoad(jpg, "g.jpg");
    ASSERT_EQ(img.Width(), w);
    bool onGrid[256] = {};
    // Marks the 236 values JpegGreyLevel produces. The pinned points show the grid starts at 0 and
    // 1, ends at 255, and puts index 118 at 128.
    for (unsigned j = 0; j < 236; ++j) onGrid[JpegGreyLevel(j)] = true;
    EXPECT_EQ(JpegGreyLevel(0), 0);
    EXPECT_EQ(JpegGreyLevel(1), 1);
    EXPECT_EQ(JpegGreyLevel(118), 128);
    EXPECT_EQ(JpegGreyLevel(235), 255);
    int worst = 0, offGrid = 0, uneven = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = img.Row(y)[x];
            const uint32_t g = p & 255;
            offGrid += !onGrid[g];
            // A pixel counts as uneven when its red or green differs from its blue, or its alpha
            // is not 255. Grey output must be opaque grey.
            uneven += ((p >> 8) & 255) != g || ((p >> 16) & 255) != g || (p >> 24) != 255;
            worst = std::max(worst, std::abs(int(g) - int(grey[size_t(y) * w + x])));
        }
    EXPECT_EQ(offGrid, 0);
    EXPECT_EQ(uneven, 0);
    EXPECT_LE(worst, 6);  // quantisation plus dithering
}

TEST(ImageFiles, JpegTestImagesOfTheLibrary) {
    const std::string dir = TestData("jpeg");
    ASSERT_TRUE(fs::exists(dir)) << "missing test files at " << dir;
    // The PPM reference: "P6\n227 149\n255\n" then RGB.
    const std::vector<uint8_t> ppm = ReadFileBytes(dir + "/testorig.ppm");
    size_t at = 0;
    // Skips the four separators of the PPM header. For "P6\n227 149\n255\n" they sit at bytes 2,
    // 6, 10 and 14. Since at advances after each test, it ends at 15, the first pixel byte.
    for (int fields = 0; fields < 4; ++at)
        if (ppm[at] == '\n' || ppm[at] == ' ') ++fields;
    for (const char* f : {"testorig.jpg", "testimgint.jpg", "testimgari.jpg"}) {
        TARGB8888 img = MustLoad(ReadFileBytes(dir + "/" + f), f);
        ASSERT_EQ(img.Width(), 227) << f;
        ASSERT_EQ(img.Height(), 149) << f;
        int worst = 0;
        double sum = 0;
        for (int32_t y = 0; y < 149; ++y)
            for (int32_t x = 0; x < 227; ++x) {
                // Pixel (x, y) of the reference is three bytes at at + (y*227 + x)*3, in red,
                // green, blue order.
                const uint8_t* rgb = ppm.data() + at + (size_t(y) * 227 + x) * 3;
                const uint32_t want = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
                const int d = MaxChannelDiff(img.Row(y)[x], want);
                worst = std::max(worst, d);
                sum += d;
            }
        // The worst channel error may be up to 20, and the mean of each pixel's worst error must
        // stay below one level.
        EXPECT_LE(worst, 20) << f;
        EXPECT_LT(sum / (227.0 * 149.0), 1.0) << f;
    }
}

TEST(ImageFiles, UndecodableJpegShowsTheMessageAndIsNoError) {
    TRecordingDialogs dialogs;
    // The inputs are empty bytes, a start-of-image marker followed by a lone FF, and bytes with no
    // JPEG marker at all.
    std::vector<std::vector<uint8_t>> bad = {{}, {0xFF, 0xD8, 0xFF}, {'n', 'o', 't'}};
    const std::string twelve = TestData("jpeg/monkey12.jpg");
    if (fs::exists(twelve)) bad.push_back(ReadFileBytes(twelve));  // 12-bit samples
    for (const auto& b : bad) {
        TARGB8888 img = Pattern(3, 3);
        // These failures are not errors. TryLoad returns "" because nothing is thrown, yet the
        // picture is emptied and one message is shown per file.
        EXPECT_EQ(TryLoad(img, b, "bad.jpg", &dialogs), "");
        EXPECT_TRUE(img.Empty());
    }
    ASSERT_EQ(dialogs.messages.size(), bad.size());
    // The first message is checked word for word.
    EXPECT_EQ(dialogs.messages[0], Sj("規格外のJPEGを読み込みました。読み込みを中断します。"));
}

TEST(ImageFiles, DecodeJpegRefusesHugeDeclaredSizes) {
    TMemoryStream s;
    ASSERT_TRUE(SaveJpeg(Smooth(16, 16), s, 90));
    std::vector<uint8_t> v = Bytes(s);
    // Rewrites the declared size in place; 65000 x 65000 is about 4.2 billion pixels.
    SetJpegFrameSize(v, 65000, 65000);
    TARGB8888 img;
    try {
        // Calling DecodeJpeg directly exposes the thrown detail, which must say the size is too
        // large; returning normally counts as a failure.
        DecodeJpeg(v.data(), v.size(), TJpegOutput::Auto, img);
        ADD_FAILURE() << "a 65000 x 65000 picture was accepted";
    } catch (const EImageFileError& e) {
        EXPECT_NE(e.Detail().find("too large"), std::string::npos) << e.Detail();
    }
}

// A few hundred bytes declaring 64 Mpx would take seconds to decode into
// filler: refused at once. A file cut in the middle of its data still loads.
TEST(ImageFiles, DecodeJpegRefusesSizesItsDataCannotHold) {
    TMemoryStream s;
    ASSERT_TRUE(SaveJpeg(Smooth(64, 64), s, 90));
    const std::vector<uint8_t> whole = Bytes(s);
    std::vector<uint8_t> v = whole;
    // 8000 x 8000 is 64 million pixels against the data of a 64 x 64 file. The refusal's detail
    // must mention its data.
    SetJpegFrameSize(v, 8000, 8000);
    TARGB8888 img;
    try {
        DecodeJpeg(v.data(), v.size(), TJpegOutput::Auto, img);
        ADD_FAILURE() << "8000 x 8000 pixels from " << v.size() << " bytes were accepted";
    } catch (const EImageFileError& e) {
        EXPECT_NE(e.Detail().find("for its data"), std::string::npos) << e.Detail();
    }
    size_t sos = 0;
    while (sos + 1 < whole.size() && !(whole[sos] == 0xFF && whole[sos + 1] == 0xDA)) ++sos;
    ASSERT_LT(sos + 1, whole.size());
    // Cuts halfway through the scan data while the headers and tables stay whole. The decoder must
    // not throw and must still give the full 64 x 64 picture.
    const size_t cut = sos + (whole.size() - sos) / 2;
    const std::vector<uint8_t> half(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
    try {
        DecodeJpeg(half.data(), half.size(), TJpegOutput::Auto, img);
    } catch (const EImageFileError& e) {
        ADD_FAILURE() << e.Detail();
    }
    EXPECT_EQ(img.Width(), 64);
    EXPECT_EQ(img.Height(), 64);
}

// ---------------------------------------------------------------- PNG

struct PngCase {
    const char* what;
    PngLayout layout;
    // Expected ARGB pixels, with alpha in the top byte.
    std::vector<uint32_t> want;  // row-major
};

std::vector<PngCase> PngCases() {
    std::vector<PngCase> cases;
    {
        PngLayout s;
        s.width = 4;
        s.height = 1;
        s.colourType = PNG_COLOR_TYPE_PALETTE;
        s.depth = 2;
        s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
        s.paletteAlpha = {0, 128};  // entries 2 and 3 stay opaque
        s.rows = {{0x1B}};          // indices 0 1 2 3
        // Index 0 gets alpha 0 and index 1 alpha 128 from paletteAlpha; indices 2 and 3 stay
        // opaque.
        cases.push_back({"palette with transparency", s, {0x00FF0000u, 0x8000FF00u, 0xFF0000FFu, 0xFF0A141Eu}});
    }
    {
        PngLayout s;
        s.width = 2;
        s.height = 1;
        s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        s.depth = 16;
        // Each pixel is four 16-bit big-endian samples. 0x1234, 0xABCD, 0xFF00 and 0x807F keep
        // their high bytes, giving 0x8012ABFF. The second pixel has blue 0xFFFF and alpha 0x0102.
        s.rows = {{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0x80, 0x7F, 0, 0, 0, 0, 0xFF, 0xFF, 0x01, 0x02}};
        cases.push_back({"16-bit RGBA stripped to the high byte", s, {0x8012ABFFu, 0x010000FFu}});
    }
    {
        PngLayout s;
        s.width = 8;
        s.height = 1;
        s.colourType = PNG_COLOR_TYPE_GRAY;
        s.depth = 1;
        // 0xA5 is the bits 1010 0101, most significant first: white, black, white, black, black,
        // white, black, white.
        s.rows = {{0xA5}};
        cases.push_back(
            {"1-bit grey",
             s,
             {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}});
    }
    {
        PngLayout s;
        s.width = 2;
        s.height = 1;
        s.colourType = PNG_COLOR_TYPE_GRAY;
        s.depth = 4;
        s.greyKey = true;
        s.key.gray = 5;
        s.rows = {{0x5A}};  // 5 is the transparent key; 10 -> 0xAA
        // The 4-bit value 5 scales to 0x55 (5 x 17), and the key makes it alpha 0.
        cases.push_back({"4-bit grey with a key colour", s, {0x00555555u, 0xFFAAAAAAu}});
    }
    {
        PngLayout s;
        s.width = 2;
        s.height = 1;
        s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        s.depth = 16;
        // Grey 0x4001 and alpha 0x8002 keep their high bytes, 0x40 and 0x80. The second pixel is
        // grey 0xC003 with alpha 0xFFFF.
        s.rows = {{0x40, 0x01, 0x80, 0x02, 0xC0, 0x03, 0xFF, 0xFF}};
        cases.push_back({"16-bit grey with alpha", s, {0x80404040u, 0xFFC0C0C0u}});
    }
    {
        PngLayout s;
        s.width = 2;
        s.height = 1;
        s.colourType = PNG_COLOR_TYPE_RGB;
        s.depth = 8;
        s.greyKey = true;
        s.key.red = 1;
        s.key.green = 2;
        s.key.blue = 3;
        // The first pixel equals the key 1, 2, 3 and becomes clear; greyKey switches the key on
        // for this RGB picture as well.
        s.rows = {{1, 2, 3, 4, 5, 6}};
        cases.push_back({"RGB with a key colour", s, {0x00010203u, 0xFF040506u}});
    }
    {
        // Interlaced 13 x 7 RGBA: every Adam7 pass has pixels.
        PngLayout s;
        s.width = 13;
        s.height = 7;
        s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        s.interlace = true;
        std::vector<uint32_t> want;
        for (int y = 0; y < 7; ++y) {
            std::vector<uint8_t> row;
            for (int x = 0; x < 13; ++x) {
                // Red identifies the column and green the row, so any pixel placed by the wrong
                // pass is caught. Alpha 255 - x - y falls to 237 at the far corner, leaving only
                // pixel (0,0) opaque.
                const uint8_t r = uint8_t(x * 19), g = uint8_t(y * 37), b = uint8_t(x * y), a = uint8_t(255 - x - y);
                row.insert(row.end(), {r, g, b, a});
                want.push_back(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
            }
            s.rows.push_back(row);
        }
        cases.push_back({"interlaced RGBA", s, want});
    }
    return cases;
}

TEST(ImageFiles, PngColourTypesExpandToBgra) {
    for (const PngCase& c : PngCases()) {
        const std::vector<uint8_t> png = MakePng(c.layout);
        TARGB8888 img = MustLoad(png, "c.png");
        ASSERT_EQ(img.Width(), c.layout.width) << c.what;
        ASSERT_EQ(img.Height(), c.layout.height) << c.what;
        for (int32_t y = 0; y < img.Height(); ++y)
            for (int32_t x = 0; x < img.Width(); ++x)
                EXPECT_EQ(img.Row(y)[x], c.want[size_t(y) * img.Width() + x]) << c.what << " at " << x << "," << y;
        // Transparency must be reported exactly when some expected pixel has alpha below 255.
        const bool anyClear = std::any_of(c.want.begin(), c.want.end(), [](uint32_t p) { return (p >> 24) != 255; });
        EXPECT_EQ(img.HasTransparency(), anyClear) << c.what;
    }
}

TEST(ImageFiles, PngMayHaveAFourBytePrefix) {
    const std::vector<uint8_t> png = MakePng(PngCases()[0].layout);
    // Four bytes ahead of the PNG signature are tolerated. The ".PNG" name also shows that the
    // extension check ignores case.
    std::vector<uint8_t> prefixed = {'Z', 'E', 'L', '!'};
    prefixed.insert(prefixed.end(), png.begin(), png.end());
    for (const auto& bytes : {png, prefixed}) {
        TARGB8888 img = MustLoad(bytes, "p.PNG");
        EXPECT_EQ(img.Width(), 4);
    }
    // Decoded from the stream's position.
    std::vector<uint8_t> shifted = {1, 2, 3};
    shifted.insert(shifted.end(), png.begin(), png.end());
    TMemoryStream s(shifted);
    // Three bytes stand before the signature; seeking past them makes LoadPng start right at it.
    s.Seek(3);
    TARGB8888 img;
    ASSERT_TRUE(LoadPng(img, &s));
    EXPECT_EQ(img.Width(), 4);
    // Fewer than 4 bytes cannot be a picture.
    EXPECT_NE(TryLoad(img, {0x89, 'P'}, "p.png"), "");
}

uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // Bitwise reflected CRC-32 with polynomial 0xEDB88320, the checksum PNG chunks carry. 0u -
        // (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied only then.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

TEST(ImageFiles, PngImageDataMustBeAbleToFillThePicture) {
    // The most compressible picture there is still loads: deflate's best rate
    // is what the check allows.
    PngLayout blank;
    blank.width = blank.height = 1024;
    blank.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    // 1024 rows of 4096 zero bytes make 4 MiB of RGBA.
    blank.rows.assign(1024, std::vector<uint8_t>(4096, 0));
    const std::vector<uint8_t> blankPng = MakePng(blank);
    EXPECT_EQ(MustLoad(blankPng, "b.png").Width(), 1024);
    // The same file with its header saying 8192 x 8192: refused before the
    // 256 MiB picture is made.
    std::vector<uint8_t> big = blankPng;
    // The 8-byte signature is followed by the chunk length and then the IHDR type at byte 12.
    // Width and height follow at 16 and 20, big-endian.
    ASSERT_EQ(std::memcmp(big.data() + 12, "IHDR", 4), 0);
    // 1024 is 0x00000400, so setting the low two bytes to 0x20 0x00 makes each field 0x00002000,
    // which is 8192.
    for (size_t at : {size_t{16}, size_t{20}}) big[at + 2] = 0x20, big[at + 3] = 0x00;
    // The CRC covers the 4 type bytes and 13 data bytes from offset 12 and is stored big-endian at
    // 29. Recomputing it keeps the altered header a well-formed chunk.
    const uint32_t crc = Crc32(big.data() + 12, 17);
    for (int k = 0; k < 4; ++k) big[29 + k] = uint8_t(crc >> (24 - 8 * k));
    TARGB8888 img;
    // 8192 x 8192 x 4 bytes is 256 MiB; the detail must say the picture is too large for its data.
    const std::string why = TryLoad(img, big, "b.png");
    EXPECT_NE(why.find("too large for its data"), std::string::npos) << why;
}

TEST(ImageFiles, PngSuiteLoadsAndInterlacedEqualsPlain) {
    const std::string dir = TestData("pngsuite");
    ASSERT_TRUE(fs::exists(dir)) << "missing test files at " << dir;
    int loaded = 0;
    // Walks all subdirectories; each .png must load into a non-empty picture.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.path().extension() != ".png") continue;
        TARGB8888 img = MustLoad(ReadFileBytes(e.path().string()), "s.png");
        EXPECT_FALSE(img.Empty()) << e.path();
        ++loaded;
        // basi* are the Adam7 versions of basn*.
        const std::string name = e.path().filename().string();
        if (name.rfind("basi", 0) == 0) {
            // Swapping the "basi" prefix for "basn" gives the plain file's name. When that file
            // exists, the two pictures must match byte for byte, row by row.
            const fs::path plain = e.path().parent_path() / ("basn" + name.substr(4));
            if (!fs::exists(plain)) continue;
            TARGB8888 want = MustLoad(ReadFileBytes(plain.string()), "s.png");
            ASSERT_EQ(want.Width(), img.Width()) << name;
            for (int32_t y = 0; y < img.Height(); ++y)
                ASSERT_EQ(0, std::memcmp(img.Row(y), want.Row(y), size_t(img.Width()) * 4)) << name << " row " << y;
        }
    }
    // The suite must yield exactly 60 PNG files, so missing or extra files are noticed.
    EXPECT_EQ(loaded, 60);
}

TEST(ImageFiles, CorruptPngsFailCleanly) {
    const std::string dir = TestData("png-crashers");
    ASSERT_TRUE(fs::exists(dir)) << "missing test files at " << dir;
    int refused = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".png") continue;
        TARGB8888 img;
        // A file counts as refused when TryLoad returns a detail. Files that load are accepted, as
        // long as nothing worse happens.
        if (!TryLoad(img, ReadFileBytes(e.path().string()), "c.png").empty()) ++refused;
    }
    EXPECT_GE(refused, 22);
}

// ---------------------------------------------------------------- ARGB

std::vector<uint8_t> JpegOf(const TARGB8888& img) {
    TMemoryStream s;
    EXPECT_TRUE(SaveJpeg(img, s, 100));
    return s.Bytes();
}

std::vector<uint8_t> GreyJpeg(int w, int h, uint8_t value) {
    // A uniform grey JPEG of the given size, used as an alpha mask.
    return MakeJpeg(w, h, 1, std::vector<uint8_t>(size_t(w) * h, value), 100);
}

std::vector<uint8_t> PngOf(int w, int h, uint32_t argb) {
    PngLayout s;
    s.width = w;
    s.height = h;
    s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row(size_t(w) * 4);
        for (size_t i = 0; i < row.size(); i += 4) {
            // Each RGBA byte comes from the ARGB value: 0x7F102030 gives the bytes 0x10, 0x20,
            // 0x30, 0x7F.
            row[i] = uint8_t(argb >> 16);
            row[i + 1] = uint8_t(argb >> 8);
            row[i + 2] = uint8_t(argb);
            row[i + 3] = uint8_t(argb >> 24);
        }
        s.rows.push_back(row);
    }
    return MakePng(s);
}

TEST(ImageFiles, ArgbKinds) {
    const TARGB8888 colour = Smooth(16, 8);
    // Kind 0: a 24-bit BMP gets alpha 0 here (255 through ".bmp").
    const std::vector<uint8_t> bmp24 = MakeBmp(4, 4, 24, 0, {}, {}, std::vector<uint8_t>(48, 0x40));
    TARGB8888 k0 = MustLoad(MakeArgb(0, bmp24, {}), "k.argb");
    // 0x40 in every byte gives colour 0x404040. Under .argb a 24-bit BMP is left with alpha 0,
    // where the plain .bmp load fills in 255.
    EXPECT_EQ(k0.Row(0)[0], 0x00404040u);
    EXPECT_EQ(MustLoad(bmp24, "k.bmp").Row(0)[0], 0xFF404040u);
    // ... and a 32-bit BMP keeps its alpha bytes.
    TMemoryStream bmp32;
    ASSERT_TRUE(SaveBmp(Pattern(3, 3), bmp32));
    TARGB8888 k0b = MustLoad(MakeArgb(0, bmp32.Bytes(), {}), "k.argb");
    // Pattern's alpha varies, so an equal pixel shows that the stored alpha bytes are kept.
    EXPECT_EQ(k0b.Row(2)[1], Pattern(3, 3).Row(2)[1]);

    // Kind 1: PNG alpha as it is.
    TARGB8888 k1 = MustLoad(MakeArgb(1, PngOf(3, 2, 0x7F102030u), {}), "k.ARGB");
    // The PNG's alpha 0x7F comes through unchanged, along with its colour.
    EXPECT_EQ(k1.Row(1)[2], 0x7F102030u);

    // Kind 2: JPEG colour, JPEG mask; a black mask gives a clear picture
    // with the JPEG's colours.
    const std::vector<uint8_t> jpg = JpegOf(colour);
    const TARGB8888 plain = MustLoad(jpg, "c.jpg");
    TARGB8888 k2 = MustLoad(MakeArgb(2, jpg, GreyJpeg(16, 8, 0)), "k.argb");
    ASSERT_EQ(k2.Width(), 16);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(k2.Row(y)[x], plain.Row(y)[x] & 0x00FFFFFFu);
    EXPECT_TRUE(k2.HasTransparency());
    TARGB8888 k2w = MustLoad(MakeArgb(2, jpg, GreyJpeg(16, 8, 255)), "k.argb");
    // A white mask (255) makes the whole picture opaque.
    EXPECT_EQ(k2w.Row(3)[3] >> 24, 255u);
    EXPECT_FALSE(k2w.HasTransparency());

    // Kind 3: JPEG colour, PNG mask: the mask's green counts, not its alpha.
    TARGB8888 k3 = MustLoad(MakeArgb(3, jpg, PngOf(16, 8, 0x00FF9A00u)), "k.argb");
    // The PNG mask pixel has red 0xFF, green 0x9A, blue 0 and alpha 0; only green 0x9A becomes the
    // picture's alpha.
    EXPECT_EQ(k3.Row(0)[0], (plain.Row(0)[0] & 0x00FFFFFFu) | 0x9A000000u);

    // Kind 4: PNG colour (alpha ignored), JPEG mask.
    TARGB8888 k4 = MustLoad(MakeArgb(4, PngOf(16, 8, 0x10203040u), GreyJpeg(16, 8, 128)), "k.argb");
    // The colour 0x203040 comes from the PNG with its alpha 0x10 discarded, and the mask's grey
    // 128 becomes alpha 0x80.
    EXPECT_EQ(k4.Row(4)[4], 0x80203040u);
}

TEST(ImageFiles, ArgbMagicAndKindChecks) {
    const std::vector<uint8_t> png = PngOf(2, 2, 0xFF000000u);
    // This spelling of the magic loads. The first case below differs from it in letter case and in
    // its final digit, and is not taken.
    EXPECT_EQ(MustLoad(MakeArgb(1, png, {}, "argbsavedata1"), "k.argb").Width(), 2);
    // Not our file, or a kind we do not know: empty, no error.
    for (const auto& bytes :
         {MakeArgb(1, png, {}, "ARGBSaveData2"), MakeArgb(5, png, {}), std::vector<uint8_t>{'A', 'R', 'G', 'B'}}) {
        // A wrong magic, unknown kind 5 or a bare 4-byte file each give an empty picture and no
        // exception, clearing the 2 x 2 it held.
        TARGB8888 img = Pattern(2, 2);
        EXPECT_EQ(TryLoad(img, bytes, "k.argb"), "");
        EXPECT_TRUE(img.Empty());
    }
}

TEST(ImageFiles, ArgbPartSizesAndMaskSizesAreChecked) {
    const std::vector<uint8_t> jpg = JpegOf(Smooth(16, 8));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The mask must have the colour part's 16 x 8 size, and kind 2 cannot do without part B.
    cases.push_back({"mask of another size", MakeArgb(2, jpg, GreyJpeg(8, 8, 255))});
    cases.push_back({"PNG mask of another size", MakeArgb(3, jpg, PngOf(16, 9, 0xFFFFFFFFu))});
    cases.push_back({"mask missing", MakeArgb(2, jpg, {})});
    {
        std::vector<uint8_t> v = MakeArgb(1, {}, {});
        // Twenty bytes stop just before the last byte of part A's size field, which spans bytes 17
        // to 20.
        v.resize(20);
        cases.push_back({"header cut short", v});
    }
    {
        std::vector<uint8_t> v = MakeArgb(2, jpg, GreyJpeg(16, 8, 255));
        v[17] = 0xF0;  // part A larger than the file
        v[18] = 0xFF;
        v[19] = 0xFF;
        // This gives part A a little-endian size of 0x7FFFFFF0, far beyond the file.
        v[20] = 0x7F;
        cases.push_back({"part A past the end", v});
    }
    {
        std::vector<uint8_t> v = MakeArgb(2, jpg, GreyJpeg(16, 8, 255));
        v[21] += 1;  // part B one byte too long
        cases.push_back({"part B past the end", v});
    }
    {
        std::vector<uint8_t> v = MakeArgb(1, PngOf(2, 2, 0), {});
        v[17] = v[18] = v[19] = v[20] = 0xFF;  // negative size: an empty part A
        cases.push_back({"negative part size", v});
    }
    for (const Case& c : cases) {
        TARGB8888 img = Pattern(2, 2);
        // Each case must throw; since each starts from a 2 x 2 picture, TryLoad also checks that
        // it comes back empty.
        EXPECT_NE(TryLoad(img, c.bytes, "k.argb"), "") << c.what;
    }
    // Kinds 0 and 1 have no part B: whatever size it states is not looked at.
    std::vector<uint8_t> v = MakeArgb(1, PngOf(2, 2, 0), {});
    // A stated part B size of 64 in a kind 1 file lies past the data, yet the load must succeed.
    v[21] = 64;
    TARGB8888 img;
    EXPECT_EQ(TryLoad(img, v, "k.argb"), "");
    EXPECT_EQ(img.Width(), 2);
}

// ---------------------------------------------------------------- hostile input

// Every prefix of a valid file and many mutated copies either load or fail
// with EImageFileError; the sanitizers catch anything worse.
TEST(ImageFiles, TruncatedAndMutatedFilesFailCleanly) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    TMemoryStream bmp, jpg;
    ASSERT_TRUE(SaveBmp(Pattern(9, 5), bmp));
    files.push_back({"f.bmp", bmp.Bytes()});
    // A run-length 8-bit BMP, so the mutations also reach the run-length decoder.
    files.push_back({"f.bmp", MakeBmp(6, 4, 8, 1, {0, 0xFFFFFF, 0x123456}, {},
                                      {3, 1, 0, 0, 2, 2, 0, 2, 1, 1, 0, 4, 0, 1, 2, 1, 0, 0, 0, 1})});
    ASSERT_TRUE(SaveJpeg(Smooth(24, 16), jpg, 80));
    files.push_back({"f.jpg", jpg.Bytes()});
    files.push_back({"f.png", MakePng(PngCases()[0].layout)});
    files.push_back({"f.png", MakePng(PngCases().back().layout)});
    files.push_back({"f.argb", MakeArgb(2, jpg.Bytes(), GreyJpeg(24, 16, 99))});
    files.push_back({"f.argb", MakeArgb(0, bmp.Bytes(), {})});
    TRecordingDialogs quiet;
    // A fixed seed repeats the same mutations on every run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    for (const auto& [name, bytes] : files) {
        // Every prefix length up to 64 is tried, then steps of 1 + n/64 that grow with n. A
        // 4000-byte file gets roughly 330 prefixes instead of 4000.
        for (size_t n = 0; n < bytes.size(); n += 1 + n / 64) {
            TARGB8888 img;
            // The result is ignored: a load may succeed or throw EImageFileError. TryLoad's own
            // EXPECTs still check the message and the emptied picture, and quiet absorbs the JPEG
            // messages.
            TryLoad(img, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n)), name, &quiet);
        }
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> v = bytes;
            // One to four changes per copy.
            const int flips = 1 + int(rng() % 4);
            for (int k = 0; k < flips; ++k) {
                const size_t at = rng() % v.size();
                // Half the time a byte gets a random value; otherwise one random bit of it flips.
                v[at] = (rng() & 1) ? uint8_t(rng()) : uint8_t(v[at] ^ (1u << (rng() % 8)));
            }
            TARGB8888 img;
            TryLoad(img, v, name, &quiet);
        }
    }
}

// ---------------------------------------------------------------- ICO

// A bitmap icon image: header (height doubled), palette, colour rows and
// mask rows, both bottom-up and padded to 4 bytes. pixels are B,G,R(,A)
// bytes of each row from the top; mask bits 1 = transparent.
std::vector<uint8_t> IconBitmap(int w, int h, int bits, const std::vector<uint32_t>& palette,
                                const std::vector<std::vector<uint8_t>>& rows,
                                const std::vector<std::vector<uint8_t>>& mask) {
    // A 40-byte info header, with put32 writing little-endian. The height field holds 2h because
    // the colour rows and mask rows are counted together, and the colour count at offset 32 is the
    // palette size.
    std::vector<uint8_t> out(40, 0);
    auto put32 = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 40), put32(4, uint32_t(w)), put32(8, uint32_t(2 * h)), put32(32, uint32_t(palette.size()));
    // Planes at offset 12 is 1, and bits per pixel sits at 14.
    out[12] = 1, out[14] = uint8_t(bits);
    for (uint32_t c : palette)
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(c >> (8 * i)));
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> r = rows[size_t(y)];
        // Rows are written from the bottom, each padded with zeros to a multiple of 4: a 2-pixel
        // 24-bit row of 6 bytes becomes 8.
        r.resize((r.size() + 3) / 4 * 4, 0);
        out.insert(out.end(), r.begin(), r.end());
    }
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> r = mask[size_t(y)];
        // Each mask row is cut or padded to 4 bytes, room for 32 one-bit pixels, enough for the
        // widths used here.
        r.resize(4, 0);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// An icon file holding the images, each entry naming width x height and bits.
struct IconImage {
    int w, h, bits;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> IconFile(const std::vector<IconImage>& images) {
    // A six-byte directory header: two reserved zero bytes, type 1, and the image count.
    std::vector<uint8_t> out = {0, 0, 1, 0, uint8_t(images.size()), 0};
    // Image data starts after the header and one 16-byte entry per image.
    size_t at = 6 + 16 * images.size();
    for (const IconImage& i : images) {
        // Each entry holds the width, height, a zero colour count and reserved byte, planes 1 and
        // the bits. Size and offset follow as 32-bit little-endian values with only the low two
        // bytes filled, so each must stay below 65536.
        const uint8_t e[16] = {uint8_t(i.w),
                               uint8_t(i.h),
                               0,
                               0,
                               1,
                               0,
                               uint8_t(i.bits),
                               0,
                               uint8_t(i.bytes.size()),
                               uint8_t(i.bytes.size() >> 8),
                               0,
                               0,
                               uint8_t(at),
                               uint8_t(at >> 8),
                               0,
                               0};
        out.insert(out.end(), e, e + 16);
        // The images follow one another in the order of their entries.
        at += i.bytes.size();
    }
    for (const IconImage& i : images) out.insert(out.end(), i.bytes.begin(), i.bytes.end());
    return out;
}

TEST(IcoFiles, TheLargestImageComesOutWithItsTransparency) {
    // 2 x 2, 24 bits: red, green / blue, white; the mask clears the top right.
    const auto rgb = IconBitmap(2, 2, 24, {}, {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}}, {{0x40}, {0x00}});
    // 1 x 1, 32 bits with its own alpha: smaller, so not chosen.
    const auto small = IconBitmap(1, 1, 32, {}, {{1, 2, 3, 0x80}}, {{0x00}});
    TARGB8888 img;
    // The 1 x 1 image comes first, so only a choice by size, not by order, picks the 2 x 2.
    auto file = IconFile({{1, 1, 32, small}, {2, 2, 24, rgb}});
    ASSERT_TRUE(DecodeIco(file.data(), file.size(), img));
    ASSERT_EQ(img.Width(), 2);
    ASSERT_EQ(img.Height(), 2);
    EXPECT_EQ(img.Row(0)[0], 0xFFFF0000u);
    EXPECT_EQ(img.Row(0)[1] >> 24, 0u) << "masked";
    EXPECT_EQ(img.Row(1)[0], 0xFF0000FFu);
    EXPECT_EQ(img.Row(1)[1], 0xFFFFFFFFu);

    // 32 bits keep their alpha; all-zero alpha takes the mask.
    file = IconFile({{1, 1, 32, small}});
    ASSERT_TRUE(DecodeIco(file.data(), file.size(), img));
    // The bytes 1, 2, 3 with alpha 0x80 give 0x80030201, with the stored alpha kept as it is.
    EXPECT_EQ(img.Row(0)[0], 0x80030201u);
    file = IconFile({{1, 1, 32, IconBitmap(1, 1, 32, {}, {{1, 2, 3, 0}}, {{0x00}})}});
    ASSERT_TRUE(DecodeIco(file.data(), file.size(), img));
    // Alpha 0 everywhere makes the decoder take the mask instead, and mask bit 0 means opaque.
    EXPECT_EQ(img.Row(0)[0], 0xFF030201u);

    // A palette image, and a PNG image.
    file = IconFile({{2, 1, 8, IconBitmap(2, 1, 8, {0x00112233u, 0x00445566u}, {{1, 0}}, {{0x00}})}});
    ASSERT_TRUE(DecodeIco(file.data(), file.size(), img));
    // Indices 1 then 0 pick the second and first palette entries, both made opaque.
    EXPECT_EQ(img.Row(0)[0], 0xFF445566u);
    EXPECT_EQ(img.Row(0)[1], 0xFF112233u);
    const std::vector<uint8_t> png = MakePng(PngCases()[1].layout);
    // PNG data stored as an icon image decodes as PNG, so the first pixel must equal the 16-bit
    // RGBA case's first expected pixel.
    file = IconFile({{2, 1, 32, png}});
    ASSERT_TRUE(DecodeIco(file.data(), file.size(), img));
    EXPECT_EQ(img.Row(0)[0], PngCases()[1].want[0]);
}

TEST(IcoFiles, TheDemosIconReads) {
    const auto bytes = ReadFileBytes(std::string(ZEL_SOURCE_DIR) + "/games/demo/system/etc/icon.ico");
    TARGB8888 img;
    ASSERT_TRUE(DecodeIco(bytes.data(), bytes.size(), img));
    EXPECT_EQ(img.Width(), 32);
    EXPECT_EQ(img.Row(0)[0] >> 24, 0u) << "a transparent corner";
    EXPECT_EQ(img.Row(16)[8] >> 24, 255u) << "the moon";
}

TEST(IcoFiles, DamagedIconsAreRefusedAndLeaveThePictureAlone) {
    const auto good = IconFile({{1, 1, 32, IconBitmap(1, 1, 32, {}, {{1, 2, 3, 0x80}}, {{0x00}})}});
    TARGB8888 img;
    img.NewImage(3, 3);
    // Every strict prefix of a valid file must be refused, from zero bytes up to one byte short.
    for (size_t cut = 0; cut < good.size(); ++cut) EXPECT_FALSE(DecodeIco(good.data(), cut, img)) << cut;
    std::vector<uint8_t> cursor = good;
    // Type 2 in the directory header is refused.
    cursor[2] = 2;
    EXPECT_FALSE(DecodeIco(cursor.data(), cursor.size(), img));
    std::vector<uint8_t> huge = good;
    // Offset 26 lies inside the image's own header, at its width field (offset 4), whose low two
    // bytes become 0xFFFF.
    huge[6 + 16 + 4] = 0xFF, huge[6 + 16 + 5] = 0xFF;  // 65535 wide
    EXPECT_FALSE(DecodeIco(huge.data(), huge.size(), img));
    // After all the refusals, the 3 x 3 picture set up beforehand is still 3 wide.
    EXPECT_EQ(img.Width(), 3);
}

}  // namespace
}  // namespace zel
