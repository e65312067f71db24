/*
 * Collects the cells submitted for one frame and composes them into a frame buffer one band of
 * rows at a time, skipping bands whose cell list matches the previous frame's. Submit stamps each
 * cell with a sort key and content serial. Render sorts the cells, builds each band's list in the
 * current half of a double-buffered pair, compares it with the other half, draws the changed bands
 * directly or through the band buffer, and then flips curr_. A frame holding nothing but an opaque
 * background is not written; the fill is kept pending until Materialize is called from
 * PresentBands, FrameBuffer or SaveFrameBmp. Cells submitted after a Render belong to the next
 * frame, because Render clears the list.
 */
#include "graphics/ARGB8888CellDrawLib.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/IntMath.h"
#include "base/MemStream.h"
#include "graphics/ImageFiles.h"
#include "platform/Devices.h"

namespace zel {

namespace {

// Layer -0x10000 masked to 24 bits is 0xFF0000, and times 1024 this wraps to 0xFC000000. Its
// SortOrder is then 0x7C000000 plus the index, which is below layer 0's 0x80000000.
constexpr int32_t kBackgroundLayer = -0x10000;

int32_t Sat(int64_t v) { return SatInt32(v); }

// Truncating division followed by a clamp: with 8 bands, y = 130 gives band 2, y = -5 gives 0 and
// y = 9999 gives 7.
int64_t BandOf(int64_t y, int64_t bands) { return std::clamp<int64_t>(y / TARGB8888CellDraw::kBandRows, 0, bands - 1); }

// Vertical extent of a rotated cell: the box RotateDraw fills.
void RotatedRows(const TDrawCell& c, int64_t& top, int64_t& bottom) {
    // Rotates the four corners (±vx, ±vy) of the scaled half-extent by the angle. Only the rotated
    // y is kept, and the cell's rows are the centre y1 plus the smallest and largest of those
    // values.
    const int64_t hw = (int64_t{c.srcRight} - c.srcLeft) >> 1;
    const int64_t hh = (int64_t{c.srcBottom} - c.srcTop) >> 1;
    const int64_t vx = int64_t{c.x2} * hw / 4096, vy = int64_t{c.y2} * hh / 4096;
    // 2048 angle units are about pi radians here, so 4096 units make one full turn.
    const double theta = static_cast<double>(c.angle) * 3.1415 / 2048.0;
    const float sinT = static_cast<float>(std::sin(theta)), cosT = static_cast<float>(std::cos(theta));
    int64_t minY = INT64_MAX, maxY = INT64_MIN;
    for (int k = 0; k < 4; ++k) {
        const double px = static_cast<double>((k & 1) ? vx : -vx), py = static_cast<double>((k & 2) ? vy : -vy);
        const int64_t ry = TruncToInt64(px * sinT + py * cosT);
        minY = std::min(minY, ry);
        maxY = std::max(maxY, ry);
    }
    top = int64_t{c.y1} + minY;
    bottom = int64_t{c.y1} + maxY;
}

}  // namespace

bool TDrawCell::SameAs(const TDrawCell& o) const {
    return type == o.type && mode == o.mode && image == o.image && aux == o.aux && srcLeft == o.srcLeft &&
           srcTop == o.srcTop && srcRight == o.srcRight && srcBottom == o.srcBottom && x1 == o.x1 && y1 == o.y1 &&
           x2 == o.x2 && y2 == o.y2 && angle == o.angle && sortKey == o.sortKey && addColour == o.addColour &&
           mulColour == o.mulColour && alpha == o.alpha && serial == o.serial;
}

void CopyTopLeft(const TARGB8888& src, TARGB8888& dst, int32_t w, int32_t h) {
    dst.NewImage(w, h);
    if (dst.Empty() || src.Empty()) return;
    // Only the overlap is copied. The rest of dst keeps what NewImage gave it.
    const int32_t cw = std::min(w, src.Width()), ch = std::min(h, src.Height());
    for (int32_t y = 0; y < ch; ++y) std::memcpy(dst.Row(y), src.Row(y), sizeof(uint32_t) * static_cast<size_t>(cw));
    dst.Touch();
}

TARGB8888CellDraw::TARGB8888CellDraw() {
    // One slot more than the limit leaves room for the background cell that Render submits with
    // always set, even when the frame already holds kMaxCells cells.
    cells_.reserve(kMaxCells + 1);
    order_.reserve(kMaxCells + 1);
    SetSize(128, 128);
}

// ---------------------------------------------------------------------------
// Submitting

void TARGB8888CellDraw::Submit(TDrawCell cell, int32_t layer, bool always) {
    // The background passes always = true so it is never dropped. Every other cell past kMaxCells
    // is silently ignored.
    if (!always && static_cast<int32_t>(cells_.size()) >= kMaxCells) return;
    // An empty rectangle draws nothing. A rotated cell keeps its centre and
    // scales in these fields, so it is never taken as empty here (its scales
    // were checked when it was submitted).
    if (cell.type != ctRotate && cell.x1 == cell.x2 && cell.y1 == cell.y2) return;
    cell.mode &= 0x7F;
    cell.alpha = std::clamp(cell.alpha, 0, 255);
    // The layer's low 24 bits are shifted up by 10 and the submission index fills the low bits, so
    // equal layers keep submission order. For example, layer 2 with index 5 gives 2053.
    cell.sortKey = (static_cast<uint32_t>(layer) & 0xFFFFFFu) * 1024u + static_cast<uint32_t>(cells_.size());
    // A movie image moves to its frame first, so that the serial taken below
    // is the serial of the picture that will be drawn.
    if (cell.image && cell.image->HasFrameHook()) cell.image->RequestFrame(cell.frame);
    // The two serials are ORed together, so SameAs sees a change when either image's serial
    // changes, as long as the OR differs.
    cell.serial = (cell.image ? cell.image->ContentSerial() : 0) | (cell.aux ? cell.aux->ContentSerial() : 0);
    cells_.push_back(cell);
}

void TARGB8888CellDraw::AddImageCell(int32_t x, int32_t y, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                                     int32_t srcBottom, int32_t layer, int32_t angle, const TARGB8888* image,
                                     int32_t frame, int32_t alpha, uint32_t addColour, uint32_t mulColour, uint8_t mode,
                                     const TARGB8888* aux) {
    TDrawCell c;
    c.type = ctImage;
    c.mode = mode;
    c.image = image;
    c.aux = aux;
    c.srcLeft = srcLeft, c.srcTop = srcTop, c.srcRight = srcRight, c.srcBottom = srcBottom;
    c.x1 = x;
    c.y1 = y;
    // The destination is the source size placed at (x, y), saturated to 32 bits: x = 10 with
    // source 5..45 gives x2 = 50.
    c.x2 = Sat(int64_t{x} + (int64_t{srcRight} - srcLeft));
    c.y2 = Sat(int64_t{y} + (int64_t{srcBottom} - srcTop));
    c.angle = angle;
    c.frame = frame;
    c.alpha = alpha;
    c.addColour = addColour;
    c.mulColour = mulColour;
    Submit(c, layer);
}

void TARGB8888CellDraw::AddStretchCell(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t srcLeft, int32_t srcTop,
                                       int32_t srcRight, int32_t srcBottom, int32_t layer, int32_t angle,
                                       const TARGB8888* image, int32_t frame, int32_t alpha, uint32_t addColour,
                                       uint32_t mulColour, uint8_t mode, const TARGB8888* aux) {
    // A stretch whose destination is exactly the source size becomes a plain image cell.
    if (int64_t{x2} - x1 == int64_t{srcRight} - srcLeft && int64_t{y2} - y1 == int64_t{srcBottom} - srcTop) {
        AddImageCell(x1, y1, srcLeft, srcTop, srcRight, srcBottom, layer, angle, image, frame, alpha, addColour,
                     mulColour, mode, aux);
        return;
    }
    TDrawCell c;
    c.type = ctStretch;
    c.mode = mode;
    c.image = image;
    c.aux = aux;
    c.srcLeft = srcLeft, c.srcTop = srcTop, c.srcRight = srcRight, c.srcBottom = srcBottom;
    c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2;
    c.angle = angle;
    c.frame = frame;
    c.alpha = alpha;
    c.addColour = addColour;
    c.mulColour = mulColour;
    Submit(c, layer);
}

void TARGB8888CellDraw::AddRotateCell(int32_t cx, int32_t cy, int32_t scaleX, int32_t scaleY, int32_t srcLeft,
                                      int32_t srcTop, int32_t srcRight, int32_t srcBottom, int32_t layer, int32_t angle,
                                      const TARGB8888* image, int32_t frame, int32_t alpha, uint32_t addColour,
                                      uint32_t mulColour, uint8_t mode, const TARGB8888* aux) {
    // Zero or negative scales and empty sources are dropped here. This is why Submit never tests a
    // rotated cell for emptiness.
    if (scaleX <= 0 || scaleY <= 0 || srcRight <= srcLeft || srcBottom <= srcTop) return;
    const int64_t hw = (int64_t{srcRight} - srcLeft) / 2, hh = (int64_t{srcBottom} - srcTop) >> 1;
    // Whole turns need no rotation. At scale 4096 (1.0) the cell is an image placed with its
    // centre at (cx, cy); otherwise it is a stretch over the scaled box. Example: a 100x50 source
    // at centre (200,100) with both scales 8192 gives hw 50, hh 25, vx 100, vy 50, and so a
    // stretch from (100,50) to (300,150).
    if (angle % 4096 == 0) {
        if (scaleX == 4096 && scaleY == 4096) {
            AddImageCell(Sat(cx - hw), Sat(cy - hh), srcLeft, srcTop, srcRight, srcBottom, layer, angle, image, frame,
                         alpha, addColour, mulColour, mode, aux);
        } else {
            const int64_t vx = int64_t{scaleX} * hw / 4096, vy = int64_t{scaleY} * hh / 4096;
            AddStretchCell(Sat(cx - vx), Sat(cy - vy), Sat(cx + vx), Sat(cy + vy), srcLeft, srcTop, srcRight, srcBottom,
                           layer, angle, image, frame, alpha, addColour, mulColour, mode, aux);
        }
        return;
    }
    TDrawCell c;
    c.type = ctRotate;
    c.mode = mode;
    c.image = image;
    c.aux = aux;
    c.srcLeft = srcLeft, c.srcTop = srcTop, c.srcRight = srcRight, c.srcBottom = srcBottom;
    // A rotated cell keeps its centre in x1/y1 and its scales in x2/y2. DrawCell and RotatedRows
    // read them that way.
    c.x1 = cx, c.y1 = cy, c.x2 = scaleX, c.y2 = scaleY;
    c.angle = angle;
    c.frame = frame;
    c.alpha = alpha;
    c.addColour = addColour;
    c.mulColour = mulColour;
    Submit(c, layer);
}

void TARGB8888CellDraw::AddRuleCell(int32_t x, int32_t y, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                                    int32_t srcBottom, int32_t layer, int32_t angle, const TARGB8888* image,
                                    int32_t alpha, uint32_t addColour, uint32_t mulColour, uint8_t mode) {
    TDrawCell c;
    c.type = ctRule;
    c.mode = mode;
    c.image = image;
    c.srcLeft = srcLeft, c.srcTop = srcTop, c.srcRight = srcRight, c.srcBottom = srcBottom;
    c.x1 = x;
    c.y1 = y;
    c.x2 = Sat(int64_t{x} + (int64_t{srcRight} - srcLeft));
    c.y2 = Sat(int64_t{y} + (int64_t{srcBottom} - srcTop));
    c.angle = angle;
    c.alpha = alpha;
    c.addColour = addColour;
    c.mulColour = mulColour;
    Submit(c, layer);
}

void TARGB8888CellDraw::AddColourCell(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t layer, int32_t angle,
                                      int32_t alpha, uint32_t addColour, uint32_t colour, uint8_t mode) {
    TDrawCell c;
    c.type = ctColour;
    c.mode = mode;
    c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2;
    c.angle = angle;
    c.alpha = alpha;
    c.addColour = addColour;
    // The colour lives in mulColour with its top byte cleared. CoverageClass and DrawCell read it
    // from there.
    c.mulColour = colour & 0xFFFFFFu;
    Submit(c, layer);
}

void TARGB8888CellDraw::AddColourCellARGB(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t layer, int32_t angle,
                                          uint32_t colour, uint8_t mode) {
    // 0x80FF0000 becomes alpha 128, colour 0xFF0000 and add 0.
    AddColourCell(x1, y1, x2, y2, layer, angle, static_cast<int32_t>(colour >> 24), 0, colour & 0xFFFFFFu, mode);
}

void TARGB8888CellDraw::AddRedrawMarker() {
    // The fields are set so the marker gets through every filter: x2/y2 keep Submit from treating
    // it as empty, the coordinates pass Render's off-screen test, and alpha 255 keeps
    // CoverageClass from returning 0. Render then notes it and draws nothing for it.
    TDrawCell c;
    c.type = ctRedrawMarker;
    c.mulColour = 0xFFFFFF;
    c.alpha = 255;
    c.x2 = 4095;
    c.y2 = 4095;
    Submit(c, 0);
}

// ---------------------------------------------------------------------------
// Rendering

int32_t TARGB8888CellDraw::CoverageClass(const TDrawCell& c) {
    // Image, stretch, rotate and rule cells are skipped when they have no image to draw from.
    const bool imageType = c.type >= ctImage && c.type <= ctRule;
    if (c.alpha == 0 || (imageType && (!c.image || c.image->Empty()))) return 0;
    // s is the RGB that the mode tests use. A colour cell counts as opaque in modes 1 and 2, in
    // modes 3 and 6 when s is white, and in modes 4 and 7 when s is black.
    const uint32_t s = AddColours(c.mulColour, c.addColour) & 0xFFFFFFu;
    const uint8_t m = c.mode;
    const bool full = c.alpha == 255;
    if (c.type == ctColour) {
        const bool opaque =
            full && ((m == 1 || m == 2) || ((m == 3 || m == 6) && s == 0xFFFFFFu) || ((m == 4 || m == 7) && s == 0));
        return opaque ? 1 : 2;
    }
    if (c.type == ctImage || c.type == ctStretch) {
        const bool modeOpaque =
            full && ((m == 1 || m == 2) || ((m == 3 || m == 6) && c.addColour == s) || ((m == 4 || m == 7) && s == 0));
        // An image cell is opaque only if its source lies inside the image and the image reports
        // no transparency. Rotate, rule and marker cells always count as translucent.
        const bool inside =
            c.srcLeft >= 0 && c.srcTop >= 0 && c.srcRight <= c.image->Width() && c.srcBottom <= c.image->Height();
        return modeOpaque && inside && !c.image->HasTransparency() ? 1 : 2;
    }
    return 2;
}

void TARGB8888CellDraw::DrawCell(const TDrawCell& c, TARGB8888& target, int32_t offsetY, int32_t clipTop,
                                 int32_t clipBottom) {
    // offsetY moves the cell into the band buffer's coordinates (offsetY = -top). Only y is
    // shifted; x is used as it is.
    const int32_t y1 = Sat(int64_t{c.y1} + offsetY);
    const auto alpha = static_cast<uint8_t>(c.alpha);
    const TBlend blend{c.addColour, c.mulColour, alpha, c.mode, clipTop, clipBottom};
    const TRect src{c.srcLeft, c.srcTop, c.srcRight, c.srcBottom};
    switch (c.type) {
        case ctColour: target.FillRectSum(TRect{c.x1, y1, c.x2, Sat(int64_t{c.y2} + offsetY)}, blend); break;
        case ctImage: c.image->DrawEx(target, c.x1, y1, src, blend); break;
        case ctStretch:
            c.image->StretchDraw(target, c.x1, y1, c.x2, Sat(int64_t{c.y2} + offsetY), c.srcLeft, c.srcTop, c.srcRight,
                                 c.srcBottom, c.addColour, c.mulColour, alpha, c.mode, clipTop, clipBottom);
            break;
        case ctRotate:
            // A rotated cell keeps its scales in x2 and y2.
            c.image->RotateDraw(target, TRotation{c.x1, y1, c.x2, c.y2, c.angle}, src, blend);
            break;
        case ctRule:
            c.image->RuleDraw(target, c.x1, y1, c.srcLeft, c.srcTop, c.srcRight, c.srcBottom, c.addColour, c.mulColour,
                              alpha, c.mode, clipTop, clipBottom);
            break;
        default: break;
    }
}

void TARGB8888CellDraw::Render(uint32_t background, bool drawMode, int32_t layerLimit) {
    // Cells go into the frame, or into the band buffer and from there into
    // the frame: both draw only the rows of this frame's parity.
    TInterlacePass framePass(frame_, drawMode, frameParity_), bandPass(band_, drawMode, frameParity_);
    // bands_ has one entry per 60 rows, so a band index past the last row is clamped by BandOf.
    const int64_t nBands = static_cast<int64_t>(bands_.size());

    // The background goes in even when the frame is full: without it a band
    // would keep whatever it showed before.
    {
        TDrawCell bg;
        bg.type = ctColour;
        bg.mode = 2;
        // The fill is at least 2048 in each direction so that it covers the whole frame.
        bg.x2 = std::max(2048, width_);
        bg.y2 = std::max(2048, height_);
        bg.alpha = static_cast<int32_t>(background >> 24);
        bg.mulColour = background & 0xFFFFFFu;
        Submit(bg, kBackgroundLayer, true);
    }

    // Only the current half is reset. The other half still holds last frame's lists for the
    // comparison below.
    for (TBand& b : bands_) {
        Current(b).count = 0;
        Current(b).redrawn = false;
    }

    order_.resize(cells_.size());
    for (size_t i = 0; i < cells_.size(); ++i) order_[i] = static_cast<uint32_t>(i);
    std::sort(order_.begin(), order_.end(),
              [this](uint32_t a, uint32_t b) { return cells_[a].SortOrder() < cells_[b].SortOrder(); });

    // This compares the same way SortOrder does. With layerLimit 5 the limit is 5120^0x80000000,
    // so a layer-5 cell (key 5120 plus its index) is skipped and a layer-4 cell with an index
    // below 1024 is kept.
    const uint32_t limit = (static_cast<uint32_t>(layerLimit) * 1024u) ^ 0x80000000u;
    bool fullRedraw = false;
    for (uint32_t idx : order_) {
        const TDrawCell& c = cells_[idx];
        if (c.SortOrder() >= limit) continue;
        int64_t top, bottom;
        if (c.type == ctRotate) {
            RotatedRows(c, top, bottom);
        } else {
            // A cell is dropped only when both edges lie off the same side. Rotated cells skip
            // this test because their fields hold a centre and scales.
            if ((c.x1 < 0 && c.x2 < 0) || (c.y1 < 0 && c.y2 < 0) || (c.x1 >= width_ && c.x2 >= width_) ||
                (c.y1 >= height_ && c.y2 >= height_))
                continue;
            top = c.y1;
            bottom = c.y2;
        }
        const int32_t cls = CoverageClass(c);
        if (cls == 0) continue;
        int64_t first = BandOf(top, nBands), last = BandOf(bottom, nBands);
        // This handles rectangles given with y2 above y1.
        if (first > last) std::swap(first, last);
        // The marker only sets the flag. It reaches this point because its class is 2.
        if (c.type == ctRedrawMarker) {
            fullRedraw = true;
            continue;
        }
        for (int64_t i = first; i <= last; ++i) {
            TBandList& list = Current(bands_[static_cast<size_t>(i)]);
            bool opaque = cls == 1 && c.type != ctRotate;
            if (opaque) {
                const int64_t bandTop = i * kBandRows;
                const int64_t bandBottom = std::min<int64_t>(bandTop + kBandRows, height_);
                // The whole-band test reads the raw rectangle. For band 1 of a 480-row screen
                // (rows 60..120), a cell from (0,0) to (width,480) covers it, and everything
                // queued before it in this band is discarded.
                if (c.x1 > 0 || c.x2 < width_ || c.y1 > bandTop || c.y2 < bandBottom) opaque = false;
            }
            if (opaque) list.count = 0;
            // Cells beyond kMaxBandCells in one band are dropped.
            if (list.count < kMaxBandCells) list.cells[static_cast<size_t>(list.count++)] = c;
        }
    }

    for (TBand& b : bands_) {
        // An invalidated band marks its list as redrawn, so the comparison below treats it as
        // changed. The flag is later reused to mean "drawn this frame".
        if (b.dirty) Current(b).redrawn = true;
        b.dirty = false;
    }

    // When deferred is set, nothing is drawn below. Bands are still marked redrawn, so
    // PresentBands shows them once the fill is materialized.
    const TDrawCell* deferred = DeferredFill(drawMode, fullRedraw);
    if (!deferred) Materialize();

    for (size_t i = 0; i < bands_.size(); ++i) {
        TBand& b = bands_[i];
        TBandList& cur = Current(b);
        const TBandList& prev = Previous(b);
        bool listChanged = cur.redrawn || cur.count != prev.count;
        for (int32_t k = 0; !listChanged && k < cur.count; ++k)
            listChanged = !cur.cells[static_cast<size_t>(k)].SameAs(prev.cells[static_cast<size_t>(k)]);
        // A dissolving band keeps being drawn until its blend count runs out.
        const bool changed = listChanged || b.blend >= 1;
        // A change keeps the band drawn for kHoldFrames frames in total. Hold is set to 3 and
        // decremented right away, and the following frames draw while it is 2 and then 1.
        if (changed) b.hold = kHoldFrames;
        if (!changed && b.hold <= 0) continue;
        if (b.hold > 0) --b.hold;
        // A full-redraw request starts a dissolve where the band itself
        // changed: under the redraw-all flag (a request every frame) a
        // running dissolve re-armed itself for ever and never settled.
        if (fullRedraw && listChanged) b.blend = kBlendFrames;
        cur.redrawn = true;
        const int32_t top = static_cast<int32_t>(i) * kBandRows;
        const int32_t rows = std::min(kBandRows, height_ - top);
        if (deferred) continue;
        const bool viaBand = b.blend > 0 || throughBandBuffer_;
        for (int32_t k = 0; k < cur.count; ++k) {
            const TDrawCell& c = cur.cells[static_cast<size_t>(k)];
            // Through the band buffer, the cell is drawn at row offset -top and clipped to the
            // buffer's 60 rows. Directly, it is drawn into the frame clipped to this band's rows.
            if (viaBand) DrawCell(c, band_, -top, 0, kBandRows);
            else DrawCell(c, frame_, 0, top, top + kBandRows);
        }
        if (!viaBand) continue;
        if (b.blend < 1) {
            // Copies the band's rows onto the frame with mode 1 at alpha 255. rows stops the last,
            // shorter band from copying past the frame.
            band_.DrawEx(frame_, 0, top, 0, 0, band_.Width(), rows, 0, 0xFFFFFFFFu, 255, 1, 0, INT32_MAX);
        } else {
            // During a dissolve each frame half-blends the band onto the frame, which pulls the
            // old pixels toward the new ones, and uses up one of the kBlendFrames steps.
            band_.HalfBlend(frame_, 0, top, 0, 0, band_.Width(), rows);
            --b.blend;
        }
    }

    if (deferred) {
        // deferred points into cells_, so it must be copied before cells_ is cleared.
        pendingFill_ = *deferred;
        fillPending_ = true;
    }
    // Flipping curr_ makes this frame's lists the "previous" ones for the next Render and for
    // LastRendered.
    curr_ ^= 1;
    cells_.clear();
}

const TDrawCell* TARGB8888CellDraw::DeferredFill(bool drawMode, bool fullRedraw) {
    // Only a frame nothing was ever written to, of nothing but an opaque
    // background (its result does not depend on what was there), drawn
    // whole: interlaced passes and dissolves keep rows of the old frame.
    if (!pristine_ || drawMode || fullRedraw || throughBandBuffer_ || cells_.size() != 1) return nullptr;
    const TDrawCell& bg = cells_.front();
    if (CoverageClass(bg) != 1) return nullptr;
    // A pending fill equal to this one means the bands left alone already hold it, in effect.
    const bool sameFill = fillPending_ && pendingFill_.SameAs(bg);
    for (TBand& b : bands_) {
        const TBandList& cur = Current(b);
        const TBandList& prev = Previous(b);
        // Every band must hold exactly the background and must not be dissolving.
        if (cur.count != 1 || b.blend > 0) return nullptr;
        const bool changed = cur.redrawn || prev.count != 1 || !cur.cells[0].SameAs(prev.cells[0]);
        // A band left alone must already hold this very fill.
        if (!changed && b.hold <= 0 && !sameFill) return nullptr;
    }
    return &bg;
}

void TARGB8888CellDraw::Materialize() const {
    // This runs once per pristine period. After it, frame_ is treated as holding real pixels until
    // SetSize resets it.
    if (!pristine_) return;
    pristine_ = false;
    if (!fillPending_) return;
    fillPending_ = false;
    // Every row, even inside an interlaced pass.
    TInterlacePass everyRow(frame_, false, 0);
    DrawCell(pendingFill_, frame_, 0, 0, height_);
}

bool TARGB8888CellDraw::PresentBands(IDisplayDevice& device, bool full, bool drawMode) {
    // Any pending fill must reach frame_ before its rows are copied out.
    Materialize();
    int pitch = 0;
    uint32_t* pixels = device.Lock(&pitch);
    if (!pixels) return false;
    TLockedSurface surface;
    surface.pixels = pixels;
    surface.pitch = pitch;
    surface.width = device.ScreenWidth();
    surface.height = device.ScreenHeight();
    surface.bitDepth = 32;
    // A parity of -1 when not interlacing.
    surface.parity = drawMode ? frameParity_ : -1;
    {
        const int32_t parity = frameParity_;
        auto show = [&](int32_t top, int32_t bottom) {
            // Copies only the screen width, so the extra columns are never shown.
            frame_.CopyToSurface(&surface, 0, top, 0, top, width_, bottom);
            if (drawMode) device.MarkRowsOfParity(top, bottom, parity);
            else device.MarkRows(top, bottom);
        };
        if (full) {
            show(0, height_);
        } else {
            for (size_t i = 0; i < bands_.size(); ++i) {
                // LastRendered is the half that the last Render filled, since Render flips curr_
                // at its end.
                if (!LastRendered(bands_[i]).redrawn) continue;
                const int32_t top = static_cast<int32_t>(i) * kBandRows;
                show(top, std::min(top + kBandRows, height_));
            }
        }
    }
    device.Unlock();
    device.Present(false);
    return true;
}

// ---------------------------------------------------------------------------
// State

void TARGB8888CellDraw::InvalidateRows(int32_t top, int32_t bottom) {
    if (bands_.empty()) return;
    const int64_t n = static_cast<int64_t>(bands_.size());
    int64_t first = BandOf(top, n), last = BandOf(bottom, n);
    if (first > last) std::swap(first, last);
    // Only the dirty flag is set. The next Render turns it into a forced redraw of those bands.
    for (int64_t i = first; i <= last; ++i) bands_[static_cast<size_t>(i)].dirty = true;
}

// InvalidateAll passes height_ itself as the bottom, which BandOf clamps to the last band.
void TARGB8888CellDraw::InvalidateAll() { InvalidateRows(0, height_); }

void TARGB8888CellDraw::SetSize(int32_t width, int32_t height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Both images are built before either member is replaced.
    TARGB8888 frame, band;
    frame.NewImage(width + kExtraColumns, height);
    band.NewImage(width + kExtraColumns, kBandRows);
    frame_ = std::move(frame);
    band_ = std::move(band);
    pristine_ = true;
    fillPending_ = false;
    width_ = width;
    height_ = height;
    // The band count is rounded up: a height of 480 gives 8 bands, and 481 gives 9 with a last
    // band of one row.
    bands_.assign(static_cast<size_t>((height + kBandRows - 1) / kBandRows), TBand{});
    cells_.clear();
    curr_ = 0;
}

// Clear resets the lists and dissolves, but leaves hold counts, dirty flags and the pristine state
// as they are.
void TARGB8888CellDraw::Clear() {
    cells_.clear();
    for (TBand& b : bands_) {
        for (TBandList& l : b.lists) {
            l.count = 0;
            l.redrawn = false;
        }
        b.blend = 0;
    }
}

bool TARGB8888CellDraw::SaveFrameBmp(TMemoryStream& stream) const {
    Materialize();
    TARGB8888 copy;
    // Copying only width_ x height_ drops the extra columns. Alpha is then forced to 255 over that
    // area.
    CopyTopLeft(frame_, copy, width_, height_);
    copy.SetAlphaRect(0, 0, width_, height_, 255);
    return SaveBmp(copy, stream);
}

bool TARGB8888CellDraw::BandRedrawn(int32_t band) const {
    if (band < 0 || band >= BandCount()) return false;
    return LastRendered(bands_[static_cast<size_t>(band)]).redrawn;
}

std::vector<TDrawCell> TARGB8888CellDraw::BandCells(int32_t band) const {
    if (band < 0 || band >= BandCount()) return {};
    const TBandList& l = LastRendered(bands_[static_cast<size_t>(band)]);
    // Returns a copy of the first count cells of the last rendered list.
    return {l.cells.begin(), l.cells.begin() + l.count};
}

}  // namespace zel
