// The display device: mode choice and its fall-backs, full-screen toggling,
// the back buffer's lock and changed rows, lost outputs, the debug log, and
// the headless and SDL outputs.
#include <gtest/gtest.h>

#include <SDL.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PaintRows.h"
#include "base/Sjis.h"
#include "platform/DisplayDevice.h"
#include "platform/HeadlessDisplay.h"
#include "platform/PngWriter.h"
#include "platform/SdlDisplay.h"
#include "platform/Window.h"

namespace zel {
namespace {

namespace fs = std::filesystem;
using test::PaintRows;

// An output whose modes and failures the test decides, and which records
// what the device asked of it.
class TFakeDisplay final : public TDDDD7 {
public:
    // Each test fills this list before Initialize or EnumerateModes. QueryModes hands it over
    // unchanged, so the test alone decides which sizes and depths the device can choose from.
    std::vector<TDisplayMode> modes;
    // Each flag makes the matching override report failure. A test can then fail one step, such as
    // opening full screen, showing a frame or recreating the output, while every other step still
    // succeeds.
    bool windowedFails = false, fullScreenFails = false, showFails = false, recreateFails = false;
    // One string per open or recreate request, in the order the device made them, e.g. "full
    // 640x480x32". Tests compare the whole vector, so an extra or missing attempt shows up.
    std::vector<std::string> calls;
    // One entry per frame handed to ShowFrame. Its size counts the frames, and back() holds the
    // row spans of the latest one.
    std::vector<std::vector<TRowSpan>> shown;

    // OutputLost is protected, so the test needs this to lose the output between frames and check
    // that the next Present recovers.
    void LoseOutput() { OutputLost(); }

protected:
    bool QueryModes(std::vector<TDisplayMode>& out) override {
        out = modes;
        return true;
    }
    // The request is recorded before windowedFails is honoured, so a failed attempt still appears
    // in calls. Every window reports depth 24.
    bool OpenWindowed(int w, int h, int* depth) override {
        calls.push_back("window " + std::to_string(w) + "x" + std::to_string(h));
        *depth = 24;
        return !windowedFails;
    }
    // The depth is part of the string so tests can see which depth the device picked from the mode
    // list.
    bool OpenFullScreen(int w, int h, int depth) override {
        calls.push_back("full " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(depth));
        return !fullScreenFails;
    }
    // The pixels are ignored; only the span lists are kept. Returning false when showFails is set
    // is how the lost-output test makes a show fail.
    bool ShowFrame(const uint32_t*, int, const std::vector<TRowSpan>& spans) override {
        shown.push_back(spans);
        return !showFails;
    }
    // The recreate is logged before the result is decided, so calls.back() is "recreate" whether
    // or not it succeeds.
    bool RecreateOutput() override {
        calls.push_back("recreate");
        return !recreateFails;
    }
};

// Builds one 60 Hz mode of the given size per depth, in the order given; e.g. (640, 480, {16, 24})
// yields two entries.
std::vector<TDisplayMode> ModesAt(int w, int h, std::initializer_list<int> depths) {
    std::vector<TDisplayMode> m;
    for (int d : depths) m.push_back({w, h, 60, d});
    return m;
}

// Each dimension falls back on its own: 640 x -1 keeps 640 and takes 600 for the height. The
// expected values accept 4096 and reject 4097 and anything below 1, and the default is 800 x 600.
TEST(Display, ConfiguredSizesOutsideTheLimitsTakeTheDefault) {
    struct Case {
        int w, h, wantW, wantH;
    };
    for (const Case& c : {Case{5000, 600, 800, 600}, Case{0, 0, 800, 600}, Case{-3, 480, 800, 480},
                          Case{640, -1, 640, 600}, Case{4096, 1, 4096, 1}, Case{1280, 4097, 1280, 600}}) {
        THeadlessDisplay d;
        d.SetScreenSize(c.w, c.h);
        // The fall-back is already applied by SetScreenSize, before Initialize runs.
        EXPECT_EQ(d.ScreenWidth(), c.wantW) << c.w;
        ASSERT_TRUE(d.Initialize(false));
        EXPECT_EQ(d.ScreenWidth(), c.wantW) << c.w;
        EXPECT_EQ(d.ScreenHeight(), c.wantH) << c.h;
        // One uint32_t per pixel, so the buffer length is width times height, e.g. 800 * 600 =
        // 480000.
        EXPECT_EQ(d.BackBuffer().size(), size_t(c.wantW) * c.wantH);
    }
}

// With high colour on, the expected depth is 32, then 24, never 16. With it off, it is 16, then
// 15. When no depth fits, the device opens a window and calls fullScreenError once.
TEST(Display, FullScreenDepthFollowsTheColourSetting) {
    struct Case {
        const char* what;
        bool highColour;
        std::initializer_list<int> depths;
        const char* wantCall;  // nullptr: falls back to a window with the error
    };
    for (const Case& c :
         {Case{"32 preferred", true, {16, 24, 32}, "full 640x480x32"},
          Case{"24 when no 32", true, {16, 24}, "full 640x480x24"}, Case{"only 16-bit modes", true, {15, 16}, nullptr},
          Case{"16 for high colour off", false, {15, 16, 32}, "full 640x480x16"},
          Case{"15 when no 16", false, {15, 32}, "full 640x480x15"},
          Case{"no 15/16 modes", false, {24, 32}, nullptr}}) {
        TFakeDisplay d;
        d.modes = ModesAt(640, 480, c.depths);
        // This 800x600x32 mode is added to every case, so a matching depth at the wrong size must
        // not satisfy the 640x480 request.
        d.modes.push_back({800, 600, 60, 32});  // another size does not count
        int errors = 0;
        std::vector<bool> reported;
        d.fullScreenError = [&] { ++errors; };
        d.fullScreenChanged = [&](bool f) { reported.push_back(f); };
        d.SetScreenSize(640, 480);
        d.SetHighColour(c.highColour);
        ASSERT_TRUE(d.Initialize(true)) << c.what;
        if (c.wantCall) {
            EXPECT_EQ(d.calls, std::vector<std::string>{c.wantCall}) << c.what;
            EXPECT_TRUE(d.IsFullScreen()) << c.what;
            EXPECT_EQ(errors, 0) << c.what;
        } else {
            EXPECT_EQ(d.calls, std::vector<std::string>{"window 640x480"}) << c.what;
            EXPECT_FALSE(d.IsFullScreen()) << c.what;
            EXPECT_EQ(errors, 1) << c.what;
        }
        // fullScreenChanged fires exactly once during Initialize, and it reports true only when
        // full screen actually opened.
        EXPECT_EQ(reported, std::vector<bool>{c.wantCall != nullptr}) << c.what;
    }
}

TEST(Display, AFailedSwitchToFullScreenOpensAWindow) {
    TFakeDisplay d;
    d.modes = ModesAt(800, 600, {32});
    d.fullScreenFails = true;
    int errors = 0;
    d.fullScreenError = [&] { ++errors; };
    ASSERT_TRUE(d.Initialize(true));
    // The fall-back window opens at the same size the failed full-screen attempt asked for.
    EXPECT_EQ(d.calls, (std::vector<std::string>{"full 800x600x32", "window 800x600"}));
    EXPECT_FALSE(d.IsFullScreen());
    EXPECT_EQ(errors, 1);
    // Not even a window: initialisation fails (the shell's display error).
    TFakeDisplay none;
    none.windowedFails = true;
    EXPECT_FALSE(none.Initialize(false));
    EXPECT_FALSE(none.IsInitialized());
    // A device that never opened refuses Lock, and a null pitch pointer is accepted here.
    EXPECT_EQ(none.Lock(nullptr), nullptr);
}

TEST(Display, ToggleTwiceReturnsAndCallsTheOwnerEachTime) {
    TFakeDisplay d;
    d.modes = ModesAt(800, 600, {32});
    std::vector<std::string> log;
    d.beforeReset = [&] { log.push_back("before"); };
    d.afterReset = [&] { log.push_back("after"); };
    d.fullScreenChanged = [&](bool f) { log.push_back(f ? "full" : "window"); };
    ASSERT_TRUE(d.Initialize(false));
    EXPECT_FALSE(d.IsFullScreen());
    ASSERT_TRUE(d.ToggleFullScreen());
    EXPECT_TRUE(d.IsFullScreen());
    ASSERT_TRUE(d.ToggleFullScreen());
    EXPECT_FALSE(d.IsFullScreen());
    // The first "window" report comes from Initialize. Each toggle then runs beforeReset, reports
    // the new mode, and runs afterReset, so the owner learns the mode while it is still between
    // the two reset calls.
    EXPECT_EQ(log, (std::vector<std::string>{"window", "before", "full", "after", "before", "window", "after"}));
    EXPECT_EQ(d.calls, (std::vector<std::string>{"window 800x600", "full 800x600x32", "window 800x600"}));
    // The picture survives the switches and is shown whole afterwards.
    int pitch = 0;
    uint32_t* p = d.Lock(&pitch);
    ASSERT_NE(p, nullptr);
    p[5] = 0xFF123456u;
    d.Unlock();
    // This toggle happens after a pixel was written, to show that the back buffer's contents
    // outlive the mode change.
    d.ToggleFullScreen();
    EXPECT_EQ(d.BackBuffer()[5], 0xFF123456u);
    d.Present(false);
    ASSERT_FALSE(d.shown.empty());
    // Although no row was marked, the first Present after a toggle hands over one span covering
    // all 600 rows.
    EXPECT_EQ(d.shown.back().size(), 1u);
    EXPECT_EQ(d.shown.back()[0].bottom - d.shown.back()[0].top, 600);
}

// 700 modes are offered with widths 640 to 1339; only the first 511 (up to width 1150) are kept,
// so width 1240 is gone. HasMode treats 0 as "any" for refresh and depth, and 75 Hz does not match
// the stored 60.
TEST(Display, ModeListKeepsAtMost511Entries) {
    TFakeDisplay d;
    for (int i = 0; i < 700; ++i) d.modes.push_back({640 + i, 480, 60, 32});
    ASSERT_TRUE(d.EnumerateModes());
    EXPECT_EQ(d.Modes().size(), 511u);
    EXPECT_TRUE(d.HasMode(640, 480, 0, 0));
    EXPECT_TRUE(d.HasMode(640, 480, 60, 32));
    EXPECT_FALSE(d.HasMode(640, 480, 75, 0));
    EXPECT_FALSE(d.HasMode(640 + 600, 480, 0, 0));
}

TEST(Display, PresentShowsOnlyTheChangedRows) {
    TFakeDisplay d;
    d.SetScreenSize(16, 10);
    ASSERT_TRUE(d.Initialize(false));
    d.Present(false);  // the first frame shows everything
    ASSERT_EQ(d.shown.size(), 1u);
    // LastShownRows keeps one 0/1 flag per row of the latest Present; a Present that shows nothing
    // sets every flag to 0.
    EXPECT_EQ(d.LastShownRows(), std::vector<uint8_t>(10, 1));

    d.Present(false);  // nothing changed: the output is not bothered
    EXPECT_EQ(d.shown.size(), 1u);
    EXPECT_EQ(d.LastShownRows(), std::vector<uint8_t>(10, 0));

    // The marks overlap and run past the edges. (2,4) and (3,6) merge into 2..6, (9,50) clamps to
    // 9..10, and (-5,1) clamps to 0..1. This gives three sorted spans whose bottoms are exclusive.
    d.MarkRows(2, 4);
    d.MarkRows(3, 6);
    d.MarkRows(9, 50);  // clamped
    d.MarkRows(-5, 1);
    d.Present(false);
    ASSERT_EQ(d.shown.size(), 2u);
    ASSERT_EQ(d.shown[1].size(), 3u);
    EXPECT_EQ(d.shown[1][0].top, 0);
    EXPECT_EQ(d.shown[1][0].bottom, 1);
    EXPECT_EQ(d.shown[1][1].top, 2);
    EXPECT_EQ(d.shown[1][1].bottom, 6);
    EXPECT_EQ(d.shown[1][2].top, 9);
    EXPECT_EQ(d.shown[1][2].bottom, 10);

    d.Present(true);  // forced: every row
    EXPECT_EQ(d.LastShownRows(), std::vector<uint8_t>(10, 1));
}

TEST(Display, InterlacedPresentChangesRowsOfOneParity) {
    for (int parity : {0, 1}) {
        THeadlessDisplay d;
        d.SetScreenSize(8, 9);
        ASSERT_TRUE(d.Initialize(false));
        d.Present(false);
        // Only rows whose y & 1 equals parity are marked: for 9 rows, parity 0 marks 0, 2, 4, 6, 8
        // and parity 1 marks 1, 3, 5, 7.
        d.MarkRowsOfParity(0, 9, parity);
        d.Present(false);
        for (int y = 0; y < 9; ++y) EXPECT_EQ(d.LastShownRows()[size_t(y)], (y & 1) == parity ? 1 : 0) << y;
    }
}

TEST(Display, LockIsExclusiveAndUnlockWithoutLockIsLogged) {
    // The pid in the name keeps concurrent runs from sharing one log file.
    const fs::path log = fs::temp_directory_path() / ("zel_dddd_" + std::to_string(::getpid()) + ".debug");
    THeadlessDisplay d;
    // ddoHaltOnError is set, yet the second Unlock below is expected to return and only log, since
    // the test goes on to read the file.
    d.SetDebugOptions(ddoHaltOnError | ddoDebugMessage);
    d.SetDebugLogPath(log.string());
    d.SetScreenSize(4, 4);
    EXPECT_EQ(d.Lock(nullptr), nullptr);  // not open yet
    ASSERT_TRUE(d.Initialize(false));
    int pitch = 0;
    ASSERT_NE(d.Lock(&pitch), nullptr);
    // Pitch is in bytes: 4 pixels of 4 bytes each.
    EXPECT_EQ(pitch, 16);
    EXPECT_EQ(d.Lock(&pitch), nullptr);  // busy
    d.Unlock();
    d.Unlock();
    std::ifstream f(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(f)), {});
    // rfind with position 0 checks for a prefix. The first line must be entry 00001 for
    // InitWindowed with the screen size, ending in CR LF.
    EXPECT_EQ(text.rfind("debug#00001 InitWindowed(4, 4)\r\n", 0), 0u) << text;
    // The message expected for the unmatched Unlock, passed through Sj before the search.
    EXPECT_NE(text.find(Sj("サーフェスのアンロックに失敗しました")), std::string::npos);
    // Without ddoDetailedLog no mode lines are written.
    EXPECT_EQ(text.find("Mode "), std::string::npos);  // detailed lines need the detailed option
    fs::remove(log);
}

TEST(Display, DebugLogIsRecreatedByTheFirstLineAndHoldsDetailsOnRequest) {
    const fs::path log = fs::temp_directory_path() / ("zel_dddd2_" + std::to_string(::getpid()) + ".debug");
    { std::ofstream(log) << "old run\n"; }
    THeadlessDisplay d;
    d.SetDebugOptions(ddoDebugMessage | ddoDetailedLog);
    d.SetDebugLogPath(log.string());
    d.SetScreenSize(4, 4);
    ASSERT_TRUE(d.Initialize(false));
    d.LogFailure("Blt", 0x887601C2u);
    std::ifstream f(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(text.find("old run"), std::string::npos);
    EXPECT_NE(text.find("debug#00001 Mode 4x4 60Hz 15bit\r\n"), std::string::npos) << text;
    // The masks read 8 bits each of A, R, G and B from high to low, the same layout as the
    // uint32_t back buffer.
    EXPECT_NE(text.find("PixelFormat: AMask=ff000000 RMask=00ff0000 GMask=0000ff00 BMask=000000ff"), std::string::npos);
    EXPECT_NE(text.find("Blt(Error Code(887601c2))"), std::string::npos);
    // Without the message option nothing is written.
    fs::remove(log);
    THeadlessDisplay quiet;
    quiet.SetDebugLogPath(log.string());
    ASSERT_TRUE(quiet.Initialize(false));
    // Without ddoDebugMessage the file is never created, even though a path is set.
    EXPECT_FALSE(fs::exists(log));
}

TEST(Display, LostOutputIsRecreatedAndShownWhole) {
    TFakeDisplay d;
    d.SetScreenSize(8, 6);
    ASSERT_TRUE(d.Initialize(false));
    d.Present(false);
    d.LoseOutput();
    d.MarkRows(1, 2);
    d.Present(false);
    EXPECT_EQ(d.calls.back(), "recreate");
    // After the loss, every one of the 6 rows is shown, not only the marked row 1, because the
    // recreated output holds nothing yet.
    EXPECT_EQ(d.LastShownRows(), std::vector<uint8_t>(6, 1));

    // A failed show loses the output too.
    d.showFails = true;
    d.MarkRows(0, 1);
    // This show fails, which counts as a lost output, so the next Present must call
    // RecreateOutput.
    d.Present(false);
    d.showFails = false;
    d.Present(false);
    EXPECT_EQ(d.calls.back(), "recreate");

    // When it cannot be recreated, Lock fails until Restore succeeds.
    d.LoseOutput();
    d.recreateFails = true;
    // Recreation fails here, which leaves the output lost. From then on Lock returns null and
    // Restore retries, returning the recreate result.
    d.Present(false);
    EXPECT_EQ(d.Lock(nullptr), nullptr);
    EXPECT_FALSE(d.Restore());
    EXPECT_EQ(d.Lock(nullptr), nullptr);
    d.recreateFails = false;
    EXPECT_TRUE(d.Restore());
    EXPECT_NE(d.Lock(nullptr), nullptr);
    d.Unlock();
    const size_t before = d.shown.size();
    d.Present(false);
    ASSERT_EQ(d.shown.size(), before + 1);
    // Even after a successful Restore, with no rows marked, the next Present still shows the whole
    // picture.
    EXPECT_EQ(d.LastShownRows(), std::vector<uint8_t>(6, 1));
}

// ---------------------------------------------------------------- headless screenshot

std::vector<uint8_t> DecodeRgbPng(const std::string& path, int* w, int* h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
    img.format = PNG_FORMAT_BGRA;
    // PNG_IMAGE_SIZE gives the byte count for the chosen format, here 37 * 11 * 4.
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
    // A row stride of 0 asks for tightly packed rows.
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return {};
    *w = int(img.width);
    *h = int(img.height);
    return px;
}

TEST(Display, HeadlessScreenshotIsTheBackBufferMadeOpaque) {
    THeadlessDisplay d;
    d.SetScreenSize(37, 11);
    ASSERT_TRUE(d.Initialize(false));
    int pitch = 0;
    uint32_t* p = d.Lock(&pitch);
    ASSERT_NE(p, nullptr);
    // Every pixel gets a different value, so a swapped channel, row or alpha byte would show in
    // the comparison.
    for (int i = 0; i < 37 * 11; ++i) p[i] = uint32_t(i * 2654435761u);  // alpha bytes of every kind
    d.Unlock();
    d.MarkRows(0, 11);
    d.Present(false);
    const fs::path file = fs::temp_directory_path() / ("zel_shot_" + std::to_string(::getpid()) + ".png");
    std::string err;
    ASSERT_TRUE(d.SaveScreenshot(file.string(), &err)) << err;
    int w = 0, h = 0;
    const std::vector<uint8_t> got = DecodeRgbPng(file.string(), &w, &h);
    fs::remove(file);
    ASSERT_EQ(w, 37);
    ASSERT_EQ(h, 11);
    for (int i = 0; i < 37 * 11; ++i) {
        uint32_t px;
        std::memcpy(&px, got.data() + 4 * i, 4);
        // The saved image must be the back buffer with only the alpha byte forced to 0xFF.
        ASSERT_EQ(px, d.BackBuffer()[size_t(i)] | 0xFF000000u) << i;
    }
    THeadlessDisplay closed;
    // A device that never initialised refuses the screenshot and leaves no file behind.
    EXPECT_FALSE(closed.SaveScreenshot(file.string(), &err));
    EXPECT_FALSE(fs::exists(file));
}

TEST(Display, PngWriterRefusesBadArguments) {
    std::vector<uint8_t> out;
    const uint32_t px[4] = {};
    // The arguments are pixels, width, height, pitch in bytes and a flag; a 2-pixel row needs a
    // pitch of 8.
    EXPECT_FALSE(EncodePng(nullptr, 2, 2, 8, true, out));
    EXPECT_FALSE(EncodePng(px, 0, 2, 8, true, out));
    EXPECT_FALSE(EncodePng(px, 2, 2, 4, true, out));  // pitch shorter than a row
    // Failed encodes must leave the output vector untouched.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(EncodePng(px, 2, 2, 8, false, out));
    // out[1] is the 'P' of the standard PNG signature, which shows an encoded file was produced.
    EXPECT_EQ(out[1], 'P');
    std::string err;
    EXPECT_FALSE(WritePngFile("/nonexistent-dir/x.png", px, 2, 2, 8, true, &err));
    EXPECT_FALSE(err.empty());
}

// ---------------------------------------------------------------- SDL

class SdlDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Overwrite is 0, so a video driver already chosen in the environment wins; otherwise the
        // dummy driver runs without a screen.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        std::string err;
        window_ = TSdlWindow::Create(&err);
        ASSERT_NE(window_, nullptr) << err;
    }
    void TearDown() override {
        // The window is destroyed before the video subsystem it belongs to is shut down.
        window_.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    std::unique_ptr<TSdlWindow> window_;
};

// Pixels of the window's surface (1:1) that differ from the back buffer.
int DifferingPixels(SDL_Window* window, const TDDDD7& d) {
    // Reads the surface as 32-bit pixels and compares the low 24 bits only, ignoring alpha. It
    // returns -1 when there is no surface.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return -1;
    int differ = 0;
    const int w = d.ScreenWidth();
    for (int y = 0; y < d.ScreenHeight(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            ptrdiff_t(surface->pitch) * y);
        for (int x = 0; x < w; ++x) differ += (row[x] & 0xFFFFFF) != (d.BackBuffer()[size_t(y * w + x)] & 0xFFFFFF);
    }
    return differ;
}

TEST_F(SdlDisplayTest, OpensPresentsAndShowsTheBackBuffer) {
    TSdlDisplay d(window_->Handle(), TSdlDisplay::TRenderer::Software);
    window_->SetClientSize(64, 48);
    d.SetScreenSize(64, 48);
    ASSERT_TRUE(d.Initialize(false));
    EXPECT_TRUE(d.SoftwareRenderer());
    EXPECT_TRUE(d.HasMode(64, 48, 0, 16));  // the virtual list offers every depth
    EXPECT_TRUE(d.HasMode(64, 48, 0, 15));
    window_->Show();
    PaintRows(d, 7, 0, 48);
    d.Present(false);
    // All 48 rows go out in one upload call.
    EXPECT_EQ(d.UploadedRows(), 48);
    EXPECT_EQ(d.UploadCalls(), 1);
    EXPECT_EQ(d.FramesShown(), 1);

    // The window is the picture's size: the rows went straight into its
    // surface (no renderer), which shows the back buffer 1:1 (alpha plays
    // no part).
    EXPECT_TRUE(d.DrawsIntoWindowSurface());
    EXPECT_EQ(SDL_GetRenderer(window_->Handle()), nullptr);
    EXPECT_EQ(DifferingPixels(window_->Handle(), d), 0);

    // An interlaced frame uploads only its rows, one call each.
    PaintRows(d, 99, 1, 48, 2);
    d.Present(false);
    // Only the 24 odd rows are uploaded, one call per row, so the totals become 72 rows and 25
    // calls.
    EXPECT_EQ(d.UploadedRows(), 48 + 24);
    EXPECT_EQ(d.UploadCalls(), 1 + 24);
    for (int y = 0; y < 48; ++y) EXPECT_EQ(d.LastShownRows()[size_t(y)], y & 1) << y;

    // Nothing changed: nothing is drawn.
    d.Present(false);
    // The frame count stays at 2: an unchanged picture is not drawn again.
    EXPECT_EQ(d.FramesShown(), 2);
}

TEST_F(SdlDisplayTest, ScalesToTheWindowWithBlackBars) {
    TSdlDisplay d(window_->Handle(), TSdlDisplay::TRenderer::Software);
    // The scale is bound by the height, 30/30 = 1, so the 40-pixel picture is centred at x 30..70,
    // with bars over 0..30 and 70..100.
    window_->SetClientSize(100, 30);  // three times as wide as the picture's shape
    d.SetScreenSize(40, 30);
    ASSERT_TRUE(d.Initialize(false));
    int pitch = 0;
    uint32_t* p = d.Lock(&pitch);
    ASSERT_NE(p, nullptr);
    std::fill(p, p + 40 * 30, 0x803366CCu);  // alpha plays no part on the screen
    d.Unlock();
    d.Present(true);
    SDL_Renderer* r = SDL_GetRenderer(window_->Handle());
    ASSERT_NE(r, nullptr);
    // Read in window pixels, not in the picture's logical ones.
    SDL_RenderSetLogicalSize(r, 0, 0);
    SDL_RenderSetScale(r, 1.0f, 1.0f);
    SDL_RenderSetViewport(r, nullptr);
    std::vector<uint32_t> shown(100 * 30);
    // The pitch of the read is 100 pixels of 4 bytes each.
    ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), 100 * 4), 0) << SDL_GetError();
    EXPECT_EQ(shown[15 * 100 + 5] & 0xFFFFFF, 0u);          // left bar
    EXPECT_EQ(shown[15 * 100 + 95] & 0xFFFFFF, 0u);         // right bar
    EXPECT_EQ(shown[15 * 100 + 50] & 0xFFFFFF, 0x3366CCu);  // the picture, centred
    EXPECT_EQ(shown[1 * 100 + 35] & 0xFFFFFF, 0x3366CCu);
}

TEST_F(SdlDisplayTest, RenderDeviceResetRecreatesTheTextureAndUploadsEverything) {
    TSdlDisplay d(window_->Handle());
    window_->SetClientSize(64, 48);  // scaled: the renderer draws
    d.SetScreenSize(32, 24);
    ASSERT_TRUE(d.Initialize(false));
    d.Present(false);
    // The first Present made one texture because the window is twice the picture's size.
    EXPECT_EQ(d.TextureCreations(), 1);
    const int64_t before = d.UploadedRows();
    SDL_Event e{};
    e.type = SDL_RENDER_DEVICE_RESET;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    // Pumping delivers the reset event before the next Present.
    SDL_PumpEvents();
    PaintRows(d, 3, 5, 6);
    d.Present(false);
    EXPECT_EQ(d.TextureCreations(), 2);
    // 24 rows were uploaded, the whole picture, even though only row 5 was painted, because the
    // new texture starts empty.
    EXPECT_EQ(d.UploadedRows() - before, 24);
    // Leftover events are flushed so they cannot reach later tests.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(SdlDisplayTest, TheRendererTakesOverWhileTheWindowIsScaledAndGivesWayAfter) {
    TSdlDisplay d(window_->Handle(), TSdlDisplay::TRenderer::Software);
    window_->SetClientSize(40, 30);
    d.SetScreenSize(40, 30);
    ASSERT_TRUE(d.Initialize(false));
    window_->Show();
    PaintRows(d, 11, 0, 30);
    d.Present(false);
    ASSERT_TRUE(d.DrawsIntoWindowSurface());
    // At 1:1 the window surface is used and no texture is made.
    EXPECT_EQ(d.TextureCreations(), 0);

    // Twice the size: the renderer and its texture, the whole picture.
    window_->SetClientSize(80, 60);
    SDL_PumpEvents();
    PaintRows(d, 12, 3, 4);
    d.Present(false);
    EXPECT_FALSE(d.DrawsIntoWindowSurface());
    SDL_Renderer* r = SDL_GetRenderer(window_->Handle());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(d.TextureCreations(), 1);
    SDL_RenderSetLogicalSize(r, 0, 0);
    std::vector<uint32_t> shown(80 * 60);
    ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), 80 * 4), 0) << SDL_GetError();
    // At 2x, game pixel (7, 20) covers window pixels x 14..15 and y 40..41; this checks (14, 41).
    EXPECT_EQ(shown[(2 * 20 + 1) * 80 + 2 * 7] & 0xFFFFFF, d.BackBuffer()[20 * 40 + 7] & 0xFFFFFF);

    // The game's size again: straight into the surface, every row at once.
    window_->SetClientSize(40, 30);
    SDL_PumpEvents();
    const int64_t before = d.UploadedRows();
    PaintRows(d, 13, 5, 6);
    d.Present(false);
    EXPECT_TRUE(d.DrawsIntoWindowSurface());
    EXPECT_EQ(SDL_GetRenderer(window_->Handle()), nullptr);
    // Back at 1:1, all 30 rows go to the surface, even though only row 5 changed.
    EXPECT_EQ(d.UploadedRows() - before, 30);
    EXPECT_EQ(DifferingPixels(window_->Handle(), d), 0);

    // A changed row alone goes out; an exposed window gets everything again.
    PaintRows(d, 14, 7, 9);
    d.Present(false);
    // Only the 2 newly painted rows (7 and 8) go out, 32 in all since the count before.
    EXPECT_EQ(d.UploadedRows() - before, 32);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    e.window.windowID = SDL_GetWindowID(window_->Handle());
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    SDL_PumpEvents();
    d.Present(false);
    // The exposed window receives all 30 rows again, bringing the total to 62.
    EXPECT_EQ(d.UploadedRows() - before, 62);
    EXPECT_EQ(DifferingPixels(window_->Handle(), d), 0);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(SdlDisplayTest, ToggleFullScreenKeepsThePictureAndTheFlagsAgree) {
    TSdlDisplay d(window_->Handle());
    window_->SetClientSize(40, 30);
    d.SetScreenSize(40, 30);
    int before = 0, after = 0, errors = 0;
    bool reported = false;
    d.beforeReset = [&] { ++before; };
    d.afterReset = [&] { ++after; };
    d.fullScreenError = [&] { ++errors; };
    d.fullScreenChanged = [&](bool f) { reported = f; };
    ASSERT_TRUE(d.Initialize(false));
    PaintRows(d, 11, 0, 30);
    const std::vector<uint32_t> picture = d.BackBuffer();
    ASSERT_TRUE(d.ToggleFullScreen());
    EXPECT_EQ(reported, d.IsFullScreen());
    // The test accepts either outcome of the switch under the dummy driver, but the error count
    // and the window flag must agree with IsFullScreen.
    EXPECT_EQ(errors, d.IsFullScreen() ? 0 : 1);
    EXPECT_EQ((SDL_GetWindowFlags(window_->Handle()) & SDL_WINDOW_FULLSCREEN) != 0, d.IsFullScreen());
    ASSERT_TRUE(d.ToggleFullScreen());
    EXPECT_FALSE(d.IsFullScreen());
    // beforeReset and afterReset run once per toggle, whether or not full screen was reached.
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(d.BackBuffer(), picture);
    d.Present(false);
    // After the round trip, the first Present shows all 30 rows.
    EXPECT_EQ(d.LastShownRows(), std::vector<uint8_t>(30, 1));
}

}  // namespace
}  // namespace zel
