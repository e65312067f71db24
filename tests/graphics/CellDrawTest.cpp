// The cell drawer: band caching, band and frame limits, coverage classes, the
// 16-frame dissolve and band invalidation.
#include <gtest/gtest.h>

#include "CompositorTestSupport.h"
#include "base/MemStream.h"
#include "graphics/ARGB8888CellDrawLib.h"

using namespace zel;
using zel::test::Solid;
using zel::test::TRecordingDisplay;

namespace {

// The background colour for most renders: opaque black, which the frame buffer keeps wherever no
// cell draws.
constexpr uint32_t kBlack = 0xFF000000u;

// Collects the bands that the last Render marked as redrawn.
std::set<int> RedrawnBands(const TARGB8888CellDraw& d) {
    std::set<int> s;
    for (int i = 0; i < d.BandCount(); ++i)
        if (d.BandRedrawn(i)) s.insert(i);
    return s;
}

// Halves each of the four channels before adding them, so each halving truncates on its own. 0xFF
// with 0xFF gives 0x7F + 0x7F = 0xFE, the same rounding the dissolve must show.
uint32_t Half(uint32_t s, uint32_t d) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) out |= (((s >> (8 * c)) & 0xFF) / 2 + ((d >> (8 * c)) & 0xFF) / 2) << (8 * c);
    return out;
}

// Bands are 60 rows high, so 240 rows give bands 0..3. Both cells are resubmitted unchanged each
// frame.
TEST(CellDraw, StillSceneUploadsNothingAfterTheThirdFrame) {
    TARGB8888CellDraw d;
    d.SetSize(320, 240);
    TRecordingDisplay disp(320, 240);
    TARGB8888 a, b;
    Solid(a, 40, 40, 0xFF102030);
    Solid(b, 100, 30, 0x80FFFFFF);
    for (int frame = 1; frame <= 6; ++frame) {
        d.AddImageCell(10, 10, 0, 0, 40, 40, 5, 0, &a, 0, 255, 0, 0xFFFFFF, 2);
        d.AddImageCell(50, 100, 0, 0, 100, 30, 6, 0, &b, 0, 200, 0, 0xFFFFFF, 2);
        d.Render(kBlack, false, 0xFFFF);
        ASSERT_TRUE(d.PresentBands(disp, false, false));
        // A band is redrawn and uploaded for three frames after it changes; the first frame counts
        // as a change everywhere.
        if (frame <= 3) EXPECT_EQ(disp.LastBands(), (std::set<int>{0, 1, 2, 3})) << "frame " << frame;
        else EXPECT_TRUE(disp.lastRows.empty()) << "frame " << frame;
    }
    EXPECT_EQ(disp.Pixel(20, 20), 0xFF102030u);
    // Touching an image's content is a change, though nothing moved.
    a.FillRect(0, 0, 40, 40, 0xFF405060);
    a.Touch();
    d.AddImageCell(10, 10, 0, 0, 40, 40, 5, 0, &a, 0, 255, 0, 0xFFFFFF, 2);
    d.AddImageCell(50, 100, 0, 0, 100, 30, 6, 0, &b, 0, 200, 0, 0xFFFFFF, 2);
    d.Render(kBlack, false, 0xFFFF);
    d.PresentBands(disp, false, false);
    EXPECT_EQ(disp.LastBands(), (std::set<int>{0}));
    EXPECT_EQ(disp.Pixel(20, 20), 0xFF405060u);
}

// The 20-row image sits in rows 70..89 (band 1) and then in rows 250..269 (band 4) of 60-row
// bands.
TEST(CellDraw, MovingImageRedrawsOnlyItsOldAndNewBandsForThreeFrames) {
    TARGB8888CellDraw d;
    d.SetSize(800, 600);
    TRecordingDisplay disp(800, 600);
    TARGB8888 img;
    Solid(img, 20, 20, 0xFFFF0000);
    auto frame = [&](int y) {
        d.AddImageCell(100, y, 0, 0, 20, 20, 10, 0, &img, 0, 255, 0, 0xFFFFFF, 2);
        d.Render(kBlack, false, 0xFFFF);
        d.PresentBands(disp, false, false);
    };
    // Four still frames outlast the three-frame redraw, so nothing is uploaded before the move.
    for (int i = 0; i < 4; ++i) frame(70);
    EXPECT_TRUE(disp.lastRows.empty());
    // The old band must be redrawn to clear the image and the new band to draw it, each for three
    // frames.
    for (int i = 0; i < 3; ++i) {
        frame(250);
        EXPECT_EQ(RedrawnBands(d), (std::set<int>{1, 4})) << "frame " << i;
        EXPECT_EQ(disp.LastBands(), (std::set<int>{1, 4})) << "frame " << i;
    }
    // The fourth frame after the move redraws nothing.
    frame(250);
    EXPECT_TRUE(RedrawnBands(d).empty());
    EXPECT_EQ(disp.Pixel(105, 75), kBlack) << "the old place was cleared";
    EXPECT_EQ(disp.Pixel(105, 255), 0xFFFF0000u);
}

TEST(CellDraw, BandAndFrameLimitsDropTheExcessCells) {
    // The background takes one of the band's 64 places: of 64 translucent
    // cells in band 0, the last in sort order is dropped.
    TARGB8888CellDraw d;
    d.SetSize(400, 120);
    TARGB8888 dot;
    Solid(dot, 2, 2, 0xFFFFFFFF);
    for (int i = 0; i < 64; ++i)
        d.AddImageCell(4 * i, 10, 0, 0, 2, 2, 100 - i, 0, &dot, 0, 128, 0, 0xFFFFFF, 2);  // reverse layer order
    d.Render(kBlack, false, 0xFFFF);
    // 63 dots plus the background fill the band's 64 places.
    EXPECT_EQ(d.BandCells(0).size(), 64u);
    EXPECT_EQ(d.BandCells(0).front().type, ctColour) << "background first";
    // The dot at x = 4 has layer 99 and is drawn at alpha 128 over black, so it differs from
    // black.
    EXPECT_NE(d.FrameBuffer().Pixel(4 * 1, 10), kBlack) << "layer 99 drawn";
    EXPECT_EQ(d.FrameBuffer().Pixel(4 * 0, 10), kBlack) << "layer 100 is the 65th cell of the band";

    // 1025 cells in a frame: the 1025th is not stored; the background still is.
    TARGB8888CellDraw e;
    e.SetSize(1100, 120);
    // Each cell is 2 px wide in rows 60..62, so all of them fall in band 1 of the 120-row frame.
    for (int i = 0; i < 1025; ++i) e.AddColourCell(i, 60, i + 2, 62, 10, 0, 255, 0, 0xFFFFFF, 2);
    EXPECT_EQ(e.SubmittedCount(), 1024);
    e.Render(0xFF0000FFu, false, 0xFFFF);
    // Row 0 lies in band 0, which holds no submitted cell, so only the background reaches it.
    EXPECT_EQ(e.FrameBuffer().Pixel(5, 0), 0xFF0000FFu) << "background drawn although the frame was full";
}

// From these cases: class 0 draws nothing (alpha 0 or no image), class 1 covers its area opaquely,
// and class 2 covers it only partly or translucently.
TEST(CellDraw, CoverageClasses) {
    TARGB8888 opaque, holes;
    Solid(opaque, 64, 64, 0xFF808080);
    // Alpha 0x80 in every pixel, so even mode 2 at full alpha cannot cover.
    Solid(holes, 64, 64, 0x80808080);
    struct Case {
        uint8_t type, mode;
        int alpha;
        const TARGB8888* image;
        uint32_t add, mul;
        int srcRight;
        int expected;
    } cases[] = {
        {ctColour, 1, 255, nullptr, 0, 0x123456, 64, 1},
        {ctColour, 2, 255, nullptr, 0, 0x123456, 64, 1},
        {ctColour, 2, 254, nullptr, 0, 0x123456, 64, 2},
        {ctColour, 2, 0, nullptr, 0, 0x123456, 64, 0},
        {ctColour, 3, 255, nullptr, 0x000100, 0xFFFEFF, 64, 1},  // screen with white
        {ctColour, 3, 255, nullptr, 0, 0xFFFEFF, 64, 2},
        {ctColour, 6, 255, nullptr, 0, 0xFFFFFF, 64, 1},
        {ctColour, 4, 255, nullptr, 0, 0, 64, 1},  // multiply with black
        {ctColour, 7, 255, nullptr, 0, 1, 64, 2},
        {ctColour, 5, 255, nullptr, 0, 0, 64, 2},
        {ctColour, 0, 255, nullptr, 0, 0, 64, 2},
        {ctImage, 2, 255, &opaque, 0, 0xFFFFFF, 64, 1},
        {ctImage, 1, 255, &opaque, 0x10, 0x10, 64, 1},
        {ctImage, 2, 255, &holes, 0, 0xFFFFFF, 64, 2},
        {ctImage, 2, 255, &opaque, 0, 0xFFFFFF, 65, 2},  // source reaches outside the image
        {ctImage, 2, 200, &opaque, 0, 0xFFFFFF, 64, 2},
        {ctImage, 3, 255, &opaque, 0x202020, 0, 64, 1},  // add = S
        {ctImage, 3, 255, &opaque, 0x202020, 0x10, 64, 2},
        {ctImage, 4, 255, &opaque, 0, 0, 64, 1},
        {ctImage, 8, 255, &opaque, 0, 0, 64, 2},
        {ctImage, 2, 255, nullptr, 0, 0, 64, 0},
        {ctStretch, 2, 255, &opaque, 0, 0xFFFFFF, 64, 1},
        {ctRotate, 2, 255, &opaque, 0, 0xFFFFFF, 64, 2},
        {ctRule, 2, 255, &opaque, 0, 0xFFFFFF, 64, 2},
    };
    // Only the fields the class depends on are set. srcBottom 64 matches the 64-row images, so
    // srcRight decides whether the source fits.
    for (const Case& c : cases) {
        TDrawCell cell;
        cell.type = c.type;
        cell.mode = c.mode;
        cell.alpha = c.alpha;
        cell.image = c.image;
        cell.addColour = c.add;
        cell.mulColour = c.mul;
        cell.srcRight = c.srcRight;
        cell.srcBottom = 64;
        EXPECT_EQ(TARGB8888CellDraw::CoverageClass(cell), c.expected)
            << "type " << int(c.type) << " mode " << int(c.mode) << " alpha " << c.alpha;
    }

    // An opaque cell hides what lies under it only in the bands it covers whole.
    TARGB8888CellDraw d;
    // 120 rows give bands 0 and 1. The green cell covers both bands opaquely, and the grey cell
    // covers rows 0..63.
    d.SetSize(64, 120);
    TARGB8888 under;
    Solid(under, 64, 120, 0xFF00FF00);
    d.AddImageCell(0, 0, 0, 0, 64, 120, 1, 0, &under, 0, 255, 0, 0xFFFFFF, 2);
    d.AddImageCell(0, 0, 0, 0, 64, 64, 2, 0, &opaque, 0, 255, 0, 0xFFFFFF, 2);  // rows 0..63
    d.Render(kBlack, false, 0xFFFF);
    // The grey cell covers all of band 0 (rows 0..59), so the green cell and the background there
    // are dropped.
    ASSERT_EQ(d.BandCells(0).size(), 1u) << "band 0 keeps only the covering cell";
    EXPECT_EQ(d.BandCells(0)[0].image, &opaque);
    // In band 1 the green cell covers every row and hides the background, while the grey cell
    // reaches only rows 60..63, so both stay.
    EXPECT_EQ(d.BandCells(1).size(), 2u) << "band 1 is covered only to row 63";
    EXPECT_EQ(d.FrameBuffer().Pixel(10, 70), 0xFF00FF00u);
    EXPECT_EQ(d.FrameBuffer().Pixel(10, 62), 0xFF808080u);
}

TEST(CellDraw, DissolveIsIteratedHalfBlends) {
    TARGB8888CellDraw d;
    // 60 rows make a single band.
    d.SetSize(64, 60);
    const uint32_t a = 0xFF2040F0u, b = 0xFFF08010u;
    // Four frames of colour a settle the band, so the dissolve starts from a settled picture.
    for (int i = 0; i < 4; ++i) {
        d.AddColourCellARGB(0, 0, 64, 60, 1, 0, a, 2);
        d.Render(kBlack, false, 0xFFFF);
    }
    ASSERT_EQ(d.FrameBuffer().Pixel(7, 7), a);
    uint32_t expect = a;
    for (int i = 0; i < 16; ++i) {
        // The redraw marker on the first frame of colour b starts the dissolve.
        if (i == 0) d.AddRedrawMarker();
        d.AddColourCellARGB(0, 0, 64, 60, 1, 0, b, 2);
        d.Render(kBlack, false, 0xFFFF);
        // Each blend frame halves the new colour over the picture already in the buffer, and both
        // corners of the band follow the same sequence.
        expect = Half(b, expect);
        ASSERT_EQ(d.FrameBuffer().Pixel(7, 7), expect) << "blend frame " << i;
        ASSERT_EQ(d.FrameBuffer().Pixel(63, 59), expect) << "blend frame " << i;
    }
    // The 17th frame ends the dissolve and draws b exactly.
    d.AddColourCellARGB(0, 0, 64, 60, 1, 0, b, 2);
    d.Render(kBlack, false, 0xFFFF);
    EXPECT_EQ(d.FrameBuffer().Pixel(7, 7), b) << "after 16 frames the band is drawn whole";
}

// Under the redraw-all flag every frame asks for a full redraw: a change
// dissolves in over 16 frames and then the picture settles, exact, and a
// still scene is no longer redrawn.
TEST(CellDraw, ADissolveUnderARedrawRequestEveryFrameSettles) {
    TARGB8888CellDraw d;
    d.SetSize(64, 60);
    const uint32_t a = 0xFF0000FFu, b = 0xFFFF0000u;
    auto frame = [&d](uint32_t colour) {
        d.AddRedrawMarker();
        d.AddColourCellARGB(0, 0, 64, 60, 1, 0, colour, 2);
        d.Render(kBlack, false, 0xFFFF);
    };
    // Thirty frames with a marker each time still settle on colour a.
    for (int i = 0; i < 30; ++i) frame(a);
    EXPECT_EQ(d.FrameBuffer().Pixel(7, 7), a);
    uint32_t expect = a;
    // Repeating the marker every frame does not restart the dissolve: the blend still takes 16
    // frames.
    for (int i = 0; i < 16; ++i) {
        frame(b);
        expect = Half(b, expect);
        ASSERT_EQ(d.FrameBuffer().Pixel(7, 7), expect) << "blend frame " << i;
    }
    frame(b);
    EXPECT_EQ(d.FrameBuffer().Pixel(7, 7), b) << "after 16 frames the band is drawn whole";
    for (int i = 0; i < 5; ++i) frame(b);
    EXPECT_EQ(d.FrameBuffer().Pixel(7, 7), b);
    // Once settled, the band is not redrawn even though each frame carries a marker.
    EXPECT_FALSE(d.BandRedrawn(0)) << "a settled still band is redrawn again";
}

TEST(CellDraw, InvalidationIsClampedToTheBands) {
    // The expected band counts are (h + 59) / 60: 10, 12, 18, 2 and 1. Ranges wholly above or
    // below the frame add nothing and cause no error.
    for (int h : {600, 720, 1080, 61, 59}) {
        TARGB8888CellDraw d;
        d.SetSize(64, h);
        // Four renders pass the three-frame redraw that follows the first frame.
        for (int i = 0; i < 4; ++i) d.Render(kBlack, false, 0xFFFF);
        d.InvalidateAll();
        d.InvalidateRows(-500, -10);
        d.InvalidateRows(100000, 2000000);
        d.Render(kBlack, false, 0xFFFF);
        EXPECT_EQ(static_cast<int>(RedrawnBands(d).size()), (h + 59) / 60) << "H = " << h;
    }
    TARGB8888CellDraw d;
    d.SetSize(64, 600);
    for (int i = 0; i < 4; ++i) d.Render(kBlack, false, 0xFFFF);
    // Rows 130..190 reach into band 2 (rows 120..179) and band 3 (rows 180..239).
    d.InvalidateRows(130, 190);
    d.Render(kBlack, false, 0xFFFF);
    EXPECT_EQ(RedrawnBands(d), (std::set<int>{2, 3}));
}

TEST(CellDraw, OrderLayerLimitAndEmptyCells) {
    TARGB8888CellDraw d;
    d.SetSize(64, 60);
    // Later submission, lower layer: drawn first. Layer 65535 is at the limit.
    d.AddColourCell(0, 0, 32, 60, 7, 0, 255, 0, 0x0000FF, 2);
    d.AddColourCell(0, 0, 32, 60, 3, 0, 255, 0, 0xFF0000, 2);
    // The layer-65535 cell is stored (it counts toward the 3 below) but is not drawn, so its
    // pixels show the background.
    d.AddColourCell(32, 0, 64, 60, 65535, 0, 255, 0, 0x00FF00, 2);
    d.AddColourCell(10, 10, 10, 10, 1, 0, 255, 0, 0xFFFFFF, 2);  // empty: not stored
    EXPECT_EQ(d.SubmittedCount(), 3);
    d.Render(0xFF101010u, false, 0xFFFF);
    EXPECT_EQ(d.FrameBuffer().Pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(d.FrameBuffer().Pixel(40, 5), 0xFF101010u);

    // Layers whose key passes 2^31 keep the order they had as signed keys.
    TARGB8888CellDraw e;
    e.SetSize(64, 60);
    e.AddColourCell(0, 0, 64, 60, 5, 0, 255, 0, 0x0000FF, 2);
    // The red cell at layer 0x200000 ends up under the blue layer-5 cell.
    e.AddColourCell(0, 0, 64, 60, 0x200000, 0, 255, 0, 0xFF0000, 2);
    e.Render(kBlack, false, 0xFFFF);
    EXPECT_EQ(e.FrameBuffer().Pixel(5, 5), 0xFF0000FFu);

    // A rotated cell centred where its scales are is still a cell.
    TARGB8888 img;
    Solid(img, 8, 8, 0xFFFFFFFF);
    TARGB8888CellDraw r;
    r.SetSize(8192, 60);
    // A 4096 by 4096 placement in an 8192-wide frame is accepted.
    r.AddRotateCell(4096, 4096, 4096, 4096, 0, 0, 8, 8, 1, 100, &img, 0, 255, 0, 0xFFFFFF, 2);
    EXPECT_EQ(r.SubmittedCount(), 1);
    // A zero in one of the first four arguments, or a source width of 0, leaves the cell unstored,
    // so the count stays 1.
    r.AddRotateCell(10, 10, 0, 4096, 0, 0, 8, 8, 1, 100, &img, 0, 255, 0, 0xFFFFFF, 2);
    r.AddRotateCell(10, 10, 4096, 4096, 0, 0, 0, 8, 1, 100, &img, 0, 255, 0, 0xFFFFFF, 2);
    EXPECT_EQ(r.SubmittedCount(), 1);
}

TEST(CellDraw, FrameHookRunsWhenTheCellIsSubmitted) {
    TARGB8888CellDraw d;
    d.SetSize(64, 120);
    TARGB8888 movie;
    Solid(movie, 8, 8, 0xFF000000);
    int shown = -1;
    // The hook gets the frame number passed to AddImageCell. It only redraws and touches the image
    // when that number changes, so a repeated frame is no change.
    movie.SetFrameHook([&](int32_t frame) {
        if (frame == shown) return;
        shown = frame;
        movie.FillRect(0, 0, 8, 8, 0xFF000000u | static_cast<uint32_t>(frame));
        movie.Touch();
    });
    // Four frames with movie frame 1 settle band 1, where row 70 lies.
    for (int i = 0; i < 4; ++i) {
        d.AddImageCell(0, 70, 0, 0, 8, 8, 1, 0, &movie, 1, 255, 0, 0xFFFFFF, 2);
        d.Render(kBlack, false, 0xFFFF);
    }
    EXPECT_TRUE(RedrawnBands(d).empty());
    d.AddImageCell(0, 70, 0, 0, 8, 8, 1, 0, &movie, 2, 255, 0, 0xFFFFFF, 2);
    d.Render(kBlack, false, 0xFFFF);
    EXPECT_EQ(RedrawnBands(d), (std::set<int>{1})) << "the new movie frame is a change";
    // The frame number 2 was written into the low byte of the fill colour.
    EXPECT_EQ(d.FrameBuffer().Pixel(1, 71), 0xFF000002u);
}

TEST(CellDraw, PresentFailsQuietlyWithoutTheBackBufferAndHonoursInterlace) {
    TARGB8888CellDraw d;
    d.SetSize(64, 120);
    TRecordingDisplay disp(64, 120);
    d.AddColourCell(0, 0, 64, 120, 1, 0, 255, 0, 0x00FF00, 2);
    d.Render(kBlack, false, 0xFFFF);
    // With the display's lock failing, PresentBands returns false and nothing is presented.
    disp.failLock = true;
    EXPECT_FALSE(d.PresentBands(disp, true, false));
    EXPECT_EQ(disp.presents, 0);
    disp.failLock = false;
    d.ToggleFrameParity();
    EXPECT_EQ(d.FrameParity(), 1);
    // With parity 1 an interlaced present uploads only the odd rows: 60 of the 120.
    ASSERT_TRUE(d.PresentBands(disp, true, true));
    for (int y : disp.lastRows) EXPECT_EQ(y & 1, 1) << y;
    EXPECT_EQ(disp.lastRows.size(), 60u);
    EXPECT_EQ(disp.Pixel(3, 1), 0xFF00FF00u);
    // Row 0 is even, so the display never received it and still holds 0.
    EXPECT_EQ(disp.Pixel(3, 0), 0u);

    TMemoryStream bmp;
    ASSERT_TRUE(d.SaveFrameBmp(bmp));
    // The BMP written from the frame buffer starts with the "BM" signature.
    EXPECT_EQ(bmp.View().substr(0, 2), "BM");
}

}  // namespace

// A frame that only ever showed an opaque background is not written until
// something reads or draws into it; whatever the order of frames, it must
// end up exactly as the frame that was drawn at once.
TEST(CellDraw, ABackgroundOnlyFrameIsFilledOnlyWhenUsed) {
    // One frame for both drawers: its background, whether it is rendered interlaced, and whether a
    // cell or a dissolve marker is added.
    struct TStep {
        uint32_t background;
        bool interlaced;
        bool cell;    // a small image cell on top
        bool marker;  // a dissolve
    };
    struct TCase {
        const char* name;
        std::vector<TStep> steps;
        // Whether the lazy drawer's frame buffer must be in memory after the last step.
        bool inMemoryAtEnd;
    };
    // half has alpha 0x80, a translucent background that the test expects to put the frame in
    // memory at once.
    const uint32_t red = 0xFFC01010u, half = 0x80102030u;
    const std::vector<TCase> cases = {
        {"still black", {{kBlack, false, false, false}, {kBlack, false, false, false}}, false},
        {"background changes", {{kBlack, false, false, false}, {red, false, false, false}}, false},
        {"then a cell", {{kBlack, false, false, false}, {red, false, false, false}, {red, false, true, false}}, true},
        {"then interlaced",
         {{kBlack, false, false, false}, {red, true, false, false}, {red, true, false, false}},
         true},
        {"translucent background", {{half, false, false, false}}, true},
        {"dissolve", {{kBlack, false, false, false}, {red, false, false, true}, {red, false, false, false}}, true},
    };
    TARGB8888 img;
    Solid(img, 16, 16, 0xFF00FF00u);
    for (const TCase& c : cases) {
        // lazy may defer its background fill; drawn is made to keep its buffer in memory from the
        // start.
        TARGB8888CellDraw lazy, drawn;
        lazy.SetSize(96, 130);
        drawn.SetSize(96, 130);
        (void)drawn.FrameBuffer();  // in memory from the start: never deferred
        ASSERT_TRUE(drawn.FrameInMemory());
        int parity = 0;
        for (const TStep& s : c.steps) {
            // Both drawers get the same parity, marker, cell and render call, so any difference
            // comes from the deferral alone.
            for (TARGB8888CellDraw* d : {&lazy, &drawn}) {
                d->SetFrameParity(parity);
                if (s.marker) d->AddRedrawMarker();
                if (s.cell) d->AddImageCell(5, 70, 0, 0, 16, 16, 3, 0, &img, 0, 255, 0, 0xFFFFFF, 2);
                d->Render(s.background, s.interlaced, 0xFFFF);
            }
            // The parity alternates each step, so interlaced steps alternate between even and odd
            // rows.
            parity ^= 1;
        }
        EXPECT_EQ(lazy.FrameInMemory(), c.inMemoryAtEnd) << c.name;
        // Reading FrameBuffer brings the lazy frame into memory, so the pixel comparison also
        // checks the deferred fill.
        const TARGB8888& a = lazy.FrameBuffer();
        const TARGB8888& b = drawn.FrameBuffer();
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 96; ++x) ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << c.name << " at " << x << "," << y;
    }
    // Presenting a deferred frame shows the fill.
    TARGB8888CellDraw d;
    d.SetSize(64, 60);
    TRecordingDisplay disp(64, 60);
    d.Render(red, false, 0xFFFF);
    // A frame rendered with only an opaque background stays out of memory.
    EXPECT_FALSE(d.FrameInMemory());
    ASSERT_TRUE(d.PresentBands(disp, false, false));
    // PresentBands still shows the fill colour, down to the last pixel.
    EXPECT_EQ(disp.Pixel(63, 59), red);
}
