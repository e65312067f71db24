// The video overlay of the display: a picture shown over the back buffer in
// a rectangle of game pixels, scaled to it, clipped at the screen's edges;
// what the output is handed (the rows and their pixels) as it comes and
// goes, and the back buffer never written.
#include <gtest/gtest.h>

#include <vector>

#include "platform/DisplayDevice.h"

namespace zel {
namespace {

// An output that keeps the last picture it was handed, row by row.
class TRecordingDisplay final : public TDDDD7 {
public:
    std::vector<uint32_t> screen;
    std::vector<TRowSpan> lastSpans;

protected:
    bool QueryModes(std::vector<TDisplayMode>& out) override {
        out = {{8, 6, 60, 32}};
        return true;
    }
    bool OpenWindowed(int, int, int* depth) override {
        *depth = 32;
        return true;
    }
    bool OpenFullScreen(int, int, int) override { return true; }
    bool ShowFrame(const uint32_t* pixels, int pitch, const std::vector<TRowSpan>& spans) override {
        screen.resize(8 * 6);
        for (const TRowSpan& s : spans)
            for (int y = s.top; y < s.bottom; ++y)
                for (int x = 0; x < 8; ++x) screen[size_t(y * 8 + x)] = pixels[size_t(y * pitch / 4 + x)];
        lastSpans = spans;
        return true;
    }
    bool RecreateOutput() override { return true; }
};

constexpr uint32_t kBlack = 0xFF000000u, kA = 0xFF110000u, kB = 0xFF002200u, kC = 0xFF000033u, kD = 0xFF444444u;

class DisplayOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        d_.SetScreenSize(8, 6);
        ASSERT_TRUE(d_.Initialize(false));
        d_.Present(true);
    }
    uint32_t At(int x, int y) const { return d_.screen[size_t(y * 8 + x)]; }
    TRecordingDisplay d_;
    // A 2 x 2 picture; its alpha is left out, the overlay is opaque.
    const uint32_t picture_[4] = {kA, kB, kC, kD & 0x00FFFFFFu};
};

TEST_F(DisplayOverlay, IsScaledIntoItsRectangleOverTheBackBuffer) {
    d_.SetOverlay(picture_, 2, 2, 2, 1, 4, 4);
    d_.Present(false);
    ASSERT_EQ(d_.lastSpans.size(), 1u);
    EXPECT_EQ(d_.lastSpans[0].top, 1);
    EXPECT_EQ(d_.lastSpans[0].bottom, 5);
    const struct {
        int x, y;
        uint32_t colour;
    } cases[] = {{2, 1, kA}, {3, 2, kA}, {4, 1, kB},     {5, 2, kB},
                 {2, 3, kC}, {5, 4, kD}, {1, 1, kBlack}, {6, 4, kBlack}};
    for (const auto& c : cases) EXPECT_EQ(At(c.x, c.y), c.colour) << c.x << "," << c.y;
    for (uint32_t p : d_.BackBuffer()) ASSERT_EQ(p, kBlack) << "the back buffer is never written";
    EXPECT_EQ(d_.ShownPicture()[size_t(4 * 8 + 5)], kD);
    // Nothing new: nothing handed over.
    d_.lastSpans.clear();
    d_.Present(false);
    EXPECT_TRUE(d_.lastSpans.empty());
}

TEST_F(DisplayOverlay, IsClippedAtTheScreensEdges) {
    d_.SetOverlay(picture_, 2, 2, -2, 4, 4, 4);
    d_.Present(false);
    ASSERT_EQ(d_.lastSpans.size(), 1u);
    EXPECT_EQ(d_.lastSpans[0].top, 4);
    EXPECT_EQ(d_.lastSpans[0].bottom, 6);
    EXPECT_EQ(At(0, 4), kB);
    EXPECT_EQ(At(1, 5), kB);
    EXPECT_EQ(At(2, 4), kBlack);
    d_.SetOverlay(picture_, 2, 2, 100, -100, 4, 4);  // wholly outside
    d_.Present(false);
    EXPECT_EQ(At(0, 4), kBlack);
}

TEST_F(DisplayOverlay, LeavesTheGamesPictureWholeWhenItGoes) {
    int pitch = 0;
    uint32_t* back = d_.Lock(&pitch);
    ASSERT_NE(back, nullptr);
    std::fill(back, back + 8 * 6, 0xFF123456u);
    d_.Unlock();
    d_.MarkRows(0, 6);
    d_.SetOverlay(picture_, 2, 2, 0, 0, 8, 6);
    d_.Present(false);
    EXPECT_EQ(At(7, 5), kD);
    // Moved: the rows it left show the game again, the rows it covers the picture.
    d_.SetOverlay(picture_, 2, 2, 0, 3, 2, 2);
    d_.Present(false);
    EXPECT_EQ(At(7, 0), 0xFF123456u);
    EXPECT_EQ(At(0, 3), kA);
    EXPECT_EQ(At(1, 4), kD);
    // A rectangle of no size is no overlay.
    d_.SetOverlay(picture_, 2, 2, 0, 3, 0, 2);
    EXPECT_FALSE(d_.HasOverlay());
    d_.Present(false);
    EXPECT_EQ(At(0, 3), 0xFF123456u);
    d_.SetOverlay(picture_, 2, 2, 0, 3, 2, 2);
    d_.ClearOverlay();
    d_.Present(false);
    EXPECT_EQ(At(1, 4), 0xFF123456u);
    EXPECT_EQ(d_.ShownPicture(), d_.BackBuffer());
}

}  // namespace
}  // namespace zel
