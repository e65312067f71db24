// zelanim: descriptions built into ".b" files, dumped back, and played.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AnimTestSupport.h"
#include "anim/AnimationBmpReader.h"
#include "anim/AnimationBmpText.h"
#include "anim/uMovieDecoder.h"

namespace zeltest {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. If the file cannot be opened, the stream yields nothing and
// the result is an empty string, so a missing log still prints as empty text after a failed
// assertion.
std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Writes the text in binary mode, replacing any earlier contents. The temporary stream is closed
// at the end of the statement, so the file is complete before zelanim is run on it.
void Spit(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Gives each test its own fresh directory and removes it, with everything in it, when the test
// ends. The error-code overload of remove_all keeps the destructor from throwing.
struct TTempDir {
    fs::path path;
    TTempDir() {
        // mkdtemp rewrites the XXXXXX part in place, so the template has to be a writable array
        // rather than a string literal.
        char tmpl[] = "/tmp/zelanim-test-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TTempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Runs zelanim with its standard output going to a file; the exit status.
int Zelanim(const std::string& args, const fs::path& out) {
    // Sends both standard output and standard error to the one file, since "2>&1" comes after the
    // redirection. The output path is single-quoted, but args is pasted in as it stands.
    const std::string cmd = std::string(ZELANIM_BIN) + " " + args + " > '" + out.string() + "' 2>&1";
    // system() returns a wait status rather than the exit code. WEXITSTATUS extracts the code, so
    // callers can compare it with 0 or 1 directly.
    return WEXITSTATUS(std::system(cmd.c_str()));
}

// A ball (a 32 x 32 PNG) moving right in 1 s while fading, then bouncing
// back to key 1 forever; a rectangle under it, looping on its key 0; a hit
// area.
const char* kDescription = R"(# test animation
name "ボール"
canvas 320 240
total 1000
memo "first line"
memo "second line"
image "ball" ball.png
motion "move"
layer "ball"
key 0 time=0 kind=image dst=0,10,0,0 idst=1 icolour=1 layer=3
key 1 time=1000 kind=image dst=100,10,0,0 opacity=0 layer=3
key 2 time=1200 kind=image dst=100,10,0,0 layer=3 action=1 args=1,0,0,0
layer "floor"
key 0 kind=rect dst=0,50,200,55 base=203040 blend=0
key 1 action=1 args=0,0,0,0
layer "hit"
key 0 kind=hit dst=0,0,32,32 layer=7
key 1 action=1 args=0,0,0,0
motion "idle"
layer "still"
)";

TEST(Zelanim, BuildsDumpsAndBuildsTheSameBytesAgain) {
    TTempDir dir;
    fs::copy_file(fs::path(ZEL_TESTDATA_DIR) / "pngsuite/basn6a08.png", dir.path / "ball.png");
    Spit(dir.path / "anim.txt", kDescription);
    ASSERT_EQ(
        Zelanim("build " + (dir.path / "anim.txt").string() + " " + (dir.path / "a.b").string(), dir.path / "log"), 0)
        << Slurp(dir.path / "log");
    const fs::path x = dir.path / "x";
    // The dump text goes to x.txt, and --extract writes the pictures under x; image0.png is read
    // from there below.
    ASSERT_EQ(Zelanim("dump " + (dir.path / "a.b").string() + " --extract " + x.string(), x.string() + ".txt"), 0);
    const std::string dumped = Slurp(x.string() + ".txt");
    EXPECT_NE(dumped.find("name \"ボール\""), std::string::npos) << dumped;
    // The search string follows the field order the dump writes, which is not the order used in
    // the description.
    EXPECT_NE(dumped.find("key 1 kind=image dst=100,10,0,0 layer=3 opacity=0"), std::string::npos) << dumped;
    // create_directories does nothing if --extract already made the directory, so this line is
    // harmless either way.
    fs::create_directories(x);
    Spit(x / "again.txt", dumped);
    ASSERT_EQ(Zelanim("build " + (x / "again.txt").string() + " " + (dir.path / "b.b").string(), dir.path / "log"), 0)
        << Slurp(dir.path / "log");
    EXPECT_EQ(Slurp(dir.path / "a.b"), Slurp(dir.path / "b.b"));
    EXPECT_EQ(Slurp(x / "image0.png"), Slurp(dir.path / "ball.png"));
    ASSERT_EQ(Zelanim("dump " + (dir.path / "b.b").string(), dir.path / "again.dump"), 0);
    EXPECT_EQ(Slurp(dir.path / "again.dump"), dumped);
}

// Each bad description must make build exit with status 1. Its log must contain the given text,
// which is a line number or the offending name.
TEST(Zelanim, ErrorsNameTheLine) {
    TTempDir dir;
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"motion m\nlayer l\nkey 32 time=0\n", "line 3:"},
        {"key 0 time=0\n", "line 1: a key before any layer"},
        {"motion m\nlayer l\nkey 1 time=5000\n", "key 2 comes before key 1"},
        {"image p missing.png\n", "line 1: missing.png"},
        {"motion m\nlayer l\nkey 0 colour=1\n", "no field \"colour\""},
        {"canvas 1\n", "line 1:"},
    };
    for (const Case& c : cases) {
        Spit(dir.path / "bad.txt", c.text);
        EXPECT_EQ(
            Zelanim("build " + (dir.path / "bad.txt").string() + " " + (dir.path / "o.b").string(), dir.path / "log"),
            1);
        EXPECT_NE(Slurp(dir.path / "log").find(c.error), std::string::npos) << Slurp(dir.path / "log");
    }
    // dump also exits with 1 on a file that is not an animation.
    Spit(dir.path / "junk.b", "not an animation");
    EXPECT_EQ(Zelanim("dump " + (dir.path / "junk.b").string(), dir.path / "log"), 1);
}

// Builds the shared description, loads the result through TAnimationBmp from memory, and checks
// header fields, drawn cells at several moments, and hit testing.
TEST(Zelanim, AnAnimationItMadePlaysIntoTheCellDrawer) {
    TTempDir dir;
    fs::copy_file(fs::path(ZEL_TESTDATA_DIR) / "pngsuite/basn6a08.png", dir.path / "ball.png");
    Spit(dir.path / "anim.txt", kDescription);
    ASSERT_EQ(
        Zelanim("build " + (dir.path / "anim.txt").string() + " " + (dir.path / "a.b").string(), dir.path / "log"), 0);
    TAnimationResources res;
    TAnimationBmp anim(res, nullptr);
    TMemoryStream s(Slurp(dir.path / "a.b"));
    ASSERT_TRUE(anim.LoadFromStream(s, "ball.b")) << anim.LastError();
    EXPECT_EQ(anim.MotionCount(), 2);
    EXPECT_EQ(anim.TotalTime(), 1000);
    // The two memo lines are joined with CRLF.
    EXPECT_EQ(anim.Memo(), "first line\r\nsecond line");
    EXPECT_EQ(anim.CanvasWidth(), 320);
    ASSERT_NE(anim.Picture(0), nullptr);
    EXPECT_EQ(anim.Picture(0)->Width(), 32);

    struct Moment {
        int32_t advance;  // ms since the previous moment
        int32_t x;
        int32_t alpha;
    };
    // Linear in x and opacity up to key 1; held at key 1 from then on, as key
    // 2 jumps back to it.
    const Moment moments[] = {{0, 0, 255}, {250, 25, 192}, {250, 50, 128}, {500, 100, 0}, {1000, 100, 0}};
    TARGB8888CellDraw d;
    d.SetSize(320, 120);
    for (const Moment& m : moments) {
        // Advance is relative, so the moments fall at 0, 250, 500, 1000 and 2000 ms. At 250 ms the
        // ball's x is 100 × 250 / 1000 = 25.
        anim.Advance(m.advance);
        // Drawing at origin (10, 20) shifts every cell. The floor's dst 0,50,200 becomes x1 10, y1
        // 70 and x2 210, and the ball's y of 10 becomes 30.
        anim.Draw(d, 10, 20, 255, 100);
        const auto cells = RenderedCells(d);
        const TDrawCell* ball = nullptr;
        const TDrawCell* floor = nullptr;
        // Each image cell is taken as the ball and every other cell as the floor; a later cell
        // overwrites an earlier one. The checks therefore assume at most one cell of each kind.
        for (const TDrawCell& c : cells) (c.type == ctImage ? ball : floor) = &c;
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ(floor->x1, 10);
        EXPECT_EQ(floor->y1, 70);
        EXPECT_EQ(floor->x2, 210);
        EXPECT_EQ(floor->mulColour, 0x203040u);
        EXPECT_EQ(floor->mode, 2);
        if (m.alpha == 0) {
            EXPECT_EQ(ball, nullptr);  // a cell of opacity 0 is not kept
            continue;
        }
        ASSERT_NE(ball, nullptr) << m.x;
        EXPECT_EQ(ball->x1, 10 + m.x);
        EXPECT_EQ(ball->y1, 30);
        EXPECT_EQ(ball->x2, 10 + m.x + 32);
        EXPECT_EQ(ball->alpha, m.alpha);
        EXPECT_EQ(ball->sortKey >> 10, 103u);
        EXPECT_EQ(ball->image, anim.Picture(0));
    }
    // The hit area is 0,0,32,32: the point (31, 31) is inside and x = 32 is not, so the right edge
    // is exclusive.
    EXPECT_TRUE(anim.HitTest(31, 31));
    EXPECT_FALSE(anim.HitTest(32, 0));
    ASSERT_EQ(anim.HitAreas().size(), 1u);
    EXPECT_EQ(anim.HitAreas()[0].number, 7);
}

// ---- zelanim movie ----

void SaveFrame(const fs::path& p, uint32_t colour, int w = 16, int h = 16) {
    // Writes a w × h BMP filled with a single ARGB colour.
    const std::vector<uint8_t> bmp = BmpBytes(w, h, colour);
    Spit(p, std::string(bmp.begin(), bmp.end()));
}

// Parses a movie file into m. On failure it reports the parser's reason through a non-fatal
// expectation and returns false, so callers can stop with ASSERT_TRUE.
bool ParseMovie(const fs::path& p, TMotionMovie& m) {
    const std::string bytes = Slurp(p);
    std::string why;
    const bool ok = m.Parse(std::vector<uint8_t>(bytes.begin(), bytes.end()), &why);
    EXPECT_TRUE(ok) << why;
    return ok;
}

TEST(ZelanimMovie, BuildsAMovieFromAFolderOfFramesInNameOrder) {
    TTempDir dir;
    const fs::path frames = dir.path / "frames";
    fs::create_directories(frames);
    // Written out of order; frame 2 repeats frame 0; frame 3 is half
    // transparent. A file that is not a picture is not a frame.
    SaveFrame(frames / "f3.bmp", 0x800000FF);
    SaveFrame(frames / "f0.bmp", 0xFFFF0000);
    SaveFrame(frames / "f2.bmp", 0xFFFF0000);
    SaveFrame(frames / "f1.bmp", 0xFF00FF00);
    Spit(frames / "notes.txt", "not a frame");
    const fs::path out = dir.path / "m.m";
    ASSERT_EQ(Zelanim("movie " + frames.string() + " " + out.string() + " --fps 4", dir.path / "log"), 0)
        << Slurp(dir.path / "log");
    TMotionMovie m;
    ASSERT_TRUE(ParseMovie(out, m));
    // Four frames at --fps 4 make 4 × 250 = 1000 ms.
    EXPECT_EQ(m.FrameCount(), 4);
    EXPECT_EQ(m.Duration(), 1000);
    EXPECT_EQ(m.Width(), 16);
    const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0xFF0000, 0x0000FF};
    // Seeking in the order 0, 2, 1, 3 puts frame 2, a repeat of frame 0, straight after frame 0. A
    // decode count of 1 at that point shows the repeat reused the decoded picture.
    for (int32_t i : {0, 2, 1, 3}) {
        m.SeekFrame(i);
        const TARGB8888* f = m.CurrentBitmap();
        ASSERT_NE(f, nullptr) << m.LastError();
        // Compares only the three colour bytes (shifts 0, 8 and 16), each within 6, to allow for
        // lossy coding. Alpha is checked separately for frame 3.
        for (int c = 0; c < 24; c += 8)
            EXPECT_NEAR(int((f->Pixel(8, 8) >> c) & 0xFF), int((colours[i] >> c) & 0xFF), 6) << "frame " << i;
        EXPECT_EQ(m.HasAlpha(), i == 3);
        // The repeat was not decoded again.
        if (i == 2) {
            EXPECT_EQ(m.DecodeCount(), 1);
        }
    }
    m.SeekFrame(3);
    EXPECT_NEAR(int(m.CurrentBitmap()->Pixel(8, 8) >> 24), 0x80 * 235 / 255, 3);
}

TEST(ZelanimMovie, TypeDurationAndIndexAreChosenOnTheCommandLine) {
    TTempDir dir;
    const fs::path frames = dir.path / "frames";
    fs::create_directories(frames);
    // Five 3 × 2 frames whose colours differ only in the low byte: frame i is 0xFFFFFFFF − i, so
    // frame 4 ends in 0xFB.
    for (int i = 0; i < 5; ++i) SaveFrame(frames / ("f" + std::to_string(i) + ".bmp"), 0xFFFFFFFF - i, 3, 2);
    const fs::path out = dir.path / "m.m";
    ASSERT_EQ(Zelanim("movie " + frames.string() + " " + out.string() + " --type 565 --duration 2500 --index 2",
                      dir.path / "log"),
              0)
        << Slurp(dir.path / "log");
    TMotionMovie m;
    ASSERT_TRUE(ParseMovie(out, m));
    EXPECT_EQ(m.Duration(), 2500);
    ASSERT_EQ(m.Index().entries.size(), 3u);
    EXPECT_EQ(m.Index().entries[2].frame, 4);
    const TARGB8888* f = m.CurrentBitmap();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Width(), 3);                // an odd width
    EXPECT_EQ(f->Pixel(2, 1), 0xFFFBFFFBu);  // white through 5-6-5

    // Rebuilds the same m.m with other options and parses it again into the same TMotionMovie.
    ASSERT_EQ(Zelanim("movie " + frames.string() + " " + out.string() + " --type argb --index 0", dir.path / "log"), 0);
    ASSERT_TRUE(ParseMovie(out, m));
    EXPECT_TRUE(m.Index().entries.empty());
    EXPECT_EQ(m.Duration(), 500);  // 5 frames at 10 a second
    m.SeekFrame(4);
    // With --type argb, frame 4's colour 0xFFFFFFFB comes back exactly.
    EXPECT_EQ(m.CurrentBitmap()->Pixel(0, 0), 0xFFFFFFFBu);
}

// Each bad command must exit non-zero, name the cause in its log, and leave no output file. No
// case ever succeeds, so out is never created.
TEST(ZelanimMovie, RefusesWhatItCannotBuildAndSaysWhy) {
    TTempDir dir;
    const fs::path frames = dir.path / "frames", empty = dir.path / "empty";
    fs::create_directories(frames);
    fs::create_directories(empty);
    SaveFrame(frames / "a.bmp", 0xFF102030);
    // Unlike notes.txt in the earlier test, this file has a picture extension but bad contents, so
    // it is an error that names the file.
    Spit(frames / "b.png", "not a png");
    const fs::path out = dir.path / "m.m";
    struct TCase {
        std::string args, says;
    };
    const std::vector<TCase> cases = {
        {"movie " + empty.string() + " " + out.string(), "no frames"},
        {"movie " + frames.string() + " " + out.string(), "b.png"},
        {"movie " + frames.string() + " " + out.string() + " --type 3", "--type"},
        {"movie " + (dir.path / "missing").string() + " " + out.string(), "missing"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_NE(Zelanim(c.args, dir.path / "log"), 0);
        EXPECT_NE(Slurp(dir.path / "log").find(c.says), std::string::npos) << Slurp(dir.path / "log");
        EXPECT_FALSE(fs::exists(out));
    }
}

// A movie zelanim made is used as an image in a description. The built animation exposes it as
// picture 0 with the frames' 16-pixel width.
TEST(ZelanimMovie, AnAnimationTakesAMovieItMadeAndRefusesABrokenOne) {
    TTempDir dir;
    const fs::path frames = dir.path / "frames";
    fs::create_directories(frames);
    SaveFrame(frames / "a.bmp", 0xFF102030);
    SaveFrame(frames / "b.bmp", 0xFF405060);
    ASSERT_EQ(Zelanim("movie " + frames.string() + " " + (dir.path / "film.m").string(), dir.path / "log"), 0);
    Spit(dir.path / "anim.txt",
         "canvas 16 16\nimage \"film\" film.m\nmotion \"m\"\nlayer \"l\"\n"
         "key 0 time=0 kind=image frame=0\nkey 1 time=200 kind=image frame=200\n");
    ASSERT_EQ(
        Zelanim("build " + (dir.path / "anim.txt").string() + " " + (dir.path / "a.b").string(), dir.path / "log"), 0)
        << Slurp(dir.path / "log");
    TAnimationResources res;
    TAnimationBmp a(res, nullptr);
    TMemoryStream s(Slurp(dir.path / "a.b"));
    ASSERT_TRUE(a.LoadFromStream(s, "a.b")) << a.LastError();
    ASSERT_NE(a.Picture(0), nullptr);
    EXPECT_EQ(a.Picture(0)->Width(), 16);

    // Replacing the movie with junk makes the same build exit with 1, and the log names the movie
    // file.
    Spit(dir.path / "film.m", "not a movie");
    EXPECT_EQ(
        Zelanim("build " + (dir.path / "anim.txt").string() + " " + (dir.path / "b.b").string(), dir.path / "log"), 1);
    EXPECT_NE(Slurp(dir.path / "log").find("film.m: the motion movie does not load"), std::string::npos)
        << Slurp(dir.path / "log");
}

}  // namespace
}  // namespace zeltest
