/*
 * Implements an ARGB8888 image that either owns a pixel vector or borrows a lent buffer, and keeps
 * a single view of whichever is active (current_) that every reader and writer goes through.
 * UpdateCurrent must run after any change to owned_ or borrowed_ so that the view never points at
 * freed or stale storage. Blits, fills and surface copies first clip in 64-bit (or float, for
 * stretching) coordinates, then hand rows, usually whole pixel pairs, to the kernel table returned
 * by ActiveKernels. The destination's draw parity, which TInterlacePass sets for a scope and then
 * restores, makes the row loops skip every other row. Each content change can take a new 24-bit
 * serial from one atomic counter shared by all threads.
 */
#include "graphics/ARGB8888Lib.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "base/IntMath.h"
#include "graphics/ARGB8888Kernels.h"

namespace zel {

// ---- Unit state: the serial counter ----
namespace {

// Pictures are made on decoder threads too (sound and movies): the serial
// counter is shared by every thread.
std::atomic<uint32_t> gSerialCounter{0};

}  // namespace

// Relaxed ordering gives each caller a distinct count but orders no other memory. The 24-bit mask
// keeps the result non-negative as an int32_t, and values repeat after 2^24 calls.
int32_t TakeContentSerial() {
    // 24 bits, wrapping: the low bits of a 32-bit count are the same sequence.
    return static_cast<int32_t>(gSerialCounter.fetch_add(1, std::memory_order_relaxed) & 0xFFFFFFu);
}

// Saves the destination's parity before changing it. When on, only the low bit of parity is kept
// (parity 3 becomes 1); when off, -1 is stored, which means every row is drawn.
TInterlacePass::TInterlacePass(TARGB8888& dest, bool on, int32_t parity) : dest_(dest), previous_(dest.DrawParity()) {
    dest.SetDrawParity(on ? (parity & 1) : -1);
}

// Restores the saved parity on any scope exit, including stack unwinding from an exception thrown
// while drawing.
TInterlacePass::~TInterlacePass() { dest_.SetDrawParity(previous_); }

// ---- Colour helpers ----

uint32_t SwapRB(uint32_t c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16); }

// Each channel keeps only its low 8 bits. For a, the higher bits are shifted out of the 32-bit
// word; r and b are masked; g goes through uint8_t. So MakeARGB(0x1FF, 0x1AB, 2, 3) gives
// 0xFFAB0203.
uint32_t MakeARGB(int32_t a, int32_t r, int32_t g, int32_t b) {
    return (static_cast<uint32_t>(a) << 24) | ((static_cast<uint32_t>(r) << 16) & 0xFF0000u) |
           (static_cast<uint32_t>(static_cast<uint8_t>(g)) << 8) | (static_cast<uint32_t>(b) & 0xFFu);
}

// Saturating add of each of the four bytes, alpha included. For example, low bytes 0xC0 + 0x50 =
// 0x110 are stored as 0xFF rather than carrying into the next channel.
uint32_t AddColours(uint32_t c1, uint32_t c2) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const uint32_t v = ((c1 >> s) & 0xFFu) + ((c2 >> s) & 0xFFu);
        out |= std::min<uint32_t>(v, 255u) << s;
    }
    return out;
}

// t is clamped to 0..255, so t = 0 returns c1 and t = 255 returns c2 exactly. Division truncates:
// bytes 0 and 255 at t = 128 give 255 * 128 / 255 = 128. The largest sum is 255 * 255, so nothing
// overflows.
uint32_t LerpColour(uint32_t c1, uint32_t c2, int32_t t) {
    const uint32_t tt = static_cast<uint32_t>(Clamp<int32_t>(t, 0, 255));
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) out |= ((((c1 >> s) & 0xFFu) * (255u - tt) + ((c2 >> s) & 0xFFu) * tt) / 255u) << s;
    return out;
}

namespace {

// ---- Clipping ----

struct TBlitRect {
    // After a successful ClipBlit, (x, y) lies inside the destination, (sl, st) inside the source,
    // and w and h are both at least 1.
    int64_t x, y;    // destination top-left
    int64_t sl, st;  // source top-left
    int64_t w, h;
};

// Clips a blit of source rectangle (sl, st, sr, sb) of an sw x sh image to
// (x, y) of a dw x dh image. Everything is 64-bit so that no script
// coordinate can overflow.
bool ClipBlit(int64_t sw, int64_t sh, int64_t dw, int64_t dh, int64_t x, int64_t y, int64_t sl, int64_t st, int64_t sr,
              int64_t sb, TBlitRect& out) {
    // Reversed corners are accepted by swapping them, so (sl, sr) = (50, 10) covers the same
    // columns as (10, 50).
    if (sr < sl) std::swap(sl, sr);
    if (sb < st) std::swap(st, sb);
    // Rejects an empty rectangle and one lying wholly right of, below, left of or above the
    // source. A left edge equal to sw passes here, but the clamp below then makes the width 0 and
    // the final check rejects it.
    if (sr - sl <= 0 || sb - st <= 0 || sl > sw || st > sh || sr < 0 || sb < 0) return false;
    // Trimming a negative source edge moves the destination by the same amount, which keeps x - sl
    // (the source-to-destination offset) unchanged.
    if (sl < 0) {
        x -= sl;
        sl = 0;
    }
    if (st < 0) {
        y -= st;
        st = 0;
    }
    sr = std::min(sr, sw);
    sb = std::min(sb, sh);
    // Rejects a rectangle whose clipped extent lies wholly outside the destination.
    if (x > dw || y > dh || x + (sr - sl) < 0 || y + (sb - st) < 0) return false;
    // With sw = 100, x = -10, sl = 0 and sr = 50, this gives sl = 10 and x = 0, so 40 columns
    // remain.
    if (x < 0) {
        sl -= x;
        x = 0;
    }
    if (y < 0) {
        st -= y;
        y = 0;
    }
    // Trims the right and bottom edges so that the copy ends at the destination edge.
    if (x + (sr - sl) > dw) sr = dw - x + sl;
    if (y + (sb - st) > dh) sb = dh - y + st;
    // Clipping on both sides can leave nothing, for example x == dw.
    if (sr - sl <= 0 || sb - st <= 0) return false;
    out = {x, y, sl, st, sr - sl, sb - st};
    return true;
}

struct TFillRect {
    int64_t l, t, w, h;
};

// Clips a fill rectangle to a w x h image.
bool ClipFill(int64_t w, int64_t h, int64_t l, int64_t t, int64_t r, int64_t b, TFillRect& out) {
    // Reversed edges are swapped, then the rectangle is clamped to [0, w) x [0, h). A rectangle
    // starting at or beyond the image edge ends up with r - l <= 0 and is rejected.
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    if (r - l <= 0 || b - t <= 0) return false;
    l = std::max<int64_t>(l, 0);
    t = std::max<int64_t>(t, 0);
    r = std::min(r, w);
    b = std::min(b, h);
    if (r - l <= 0 || b - t <= 0) return false;
    out = {l, t, r - l, b - t};
    return true;
}

// Rows j in [first, last) of a rectangle whose top is destination row y
// that lie in the band [clipTop, clipBottom).
bool RowBand(int64_t y, int64_t h, int32_t clipTop, int32_t clipBottom, int64_t& first, int64_t& last) {
    // Returns rows relative to the rectangle's top. For example, y = -5, h = 20 and the band [0,
    // 1024) give first = 5 and last = 20. Widening to 64 bits keeps clipTop - y from overflowing.
    first = std::max<int64_t>(0, int64_t{clipTop} - y);
    last = std::min<int64_t>(h, int64_t{clipBottom} - y);
    return first < last;
}

// Calls f(j) for rows first..last-1 of a rectangle whose top is destination
// row y, leaving out the rows of the other parity when the destination's
// parity is set (0 or 1; -1 draws every row).
template <class F>
void ForRows(int32_t parity, int64_t y, int64_t first, int64_t last, F&& f) {
    // With a parity set, first moves to the nearest row whose absolute row number (y + first) has
    // that parity, and the loop then steps by 2. For example, parity 1, y = 10 and first = 0 visit
    // rows 11, 13 and so on.
    int64_t step = 1;
    if (parity >= 0) {
        if (((y + first) & 1) != parity) ++first;
        step = 2;
    }
    for (int64_t j = first; j < last; j += step) f(j);
}

// Uses the same rule as ForRows for loops that walk absolute rows one at a time.
bool RowSkipped(int32_t parity, int64_t row) { return parity >= 0 && (row & 1) != parity; }

// Uses the GCC/Clang overflow builtins. A sum can only overflow in the direction of b's sign, so a
// positive b clamps to INT64_MAX.
int64_t SatAdd(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}
// a - b overflows upward only when b is negative, so that case clamps to INT64_MAX.
int64_t SatSub(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
    return r;
}
// On overflow the result takes the sign the exact product would have: INT64_MIN when exactly one
// operand is negative.
int64_t SatMul(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return ((a < 0) != (b < 0)) ? INT64_MIN : INT64_MAX;
    return r;
}

// Sampled pixels are gathered into a small row on the stack and blended from
// there, so the scaled and rotated blits share the blit kernel.
constexpr int64_t kGatherPairs = 256;

// Where the segment (x0, y0)-(x1, y1) enters and leaves the window
// (l, t, r, b), as fractions of its length. Single precision throughout, as
// the rotated blit's span placement depends on it.
void Crossings(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t l, int64_t t, int64_t r, int64_t b, float& f1,
               float& f2) {
    // An axis-aligned segment or a window of zero width or height has no slope to intersect with,
    // so the whole segment is kept (f1 = 0, f2 = 1).
    if (x0 == x1 || y0 == y1 || l == r || t == b) {
        f1 = 0;
        f2 = 1;
        return;
    }
    const double dx = static_cast<double>(x1) - static_cast<double>(x0);
    const double dy = static_cast<double>(y1) - static_cast<double>(y0);
    const float slope = static_cast<float>(dy / dx);
    const float offset = static_cast<float>(static_cast<double>(y0) - static_cast<double>(x0) * slope);
    // At most four hits are possible, one from each of the two edge loops' two edges, so found
    // never overflows.
    float found[4];
    int count = 0;
    // For the left and right edges, the segment's y at that x is rounded; if it falls within [t,
    // b], the hit is kept as a fraction along the segment, measured through y.
    for (int64_t xe : {l, r}) {
        const int64_t ye = RoundHalfEven64(static_cast<double>(xe) * slope + offset);
        if (t <= ye && ye <= b) found[count++] = static_cast<float>((static_cast<double>(ye) - y0) / dy);
    }
    // The top and bottom edges are handled the same way, with x found from y and the fraction
    // measured through x.
    for (int64_t ye : {t, b}) {
        const int64_t xe = RoundHalfEven64((static_cast<double>(ye) - offset) / slope);
        if (l <= xe && xe <= r) found[count++] = static_cast<float>((static_cast<double>(xe) - x0) / dx);
    }
    // No crossing gives the empty span f1 = f2 = 0. Exactly two crossings give the entry and exit,
    // clamped to [0, 1]. One, three or four crossings (for example a line through a corner, which
    // meets two edges at once) keep the whole segment.
    if (count == 0) {
        f1 = f2 = 0;
    } else if (count == 2) {
        f1 = std::clamp(std::min(found[0], found[1]), 0.0f, 1.0f);
        f2 = std::clamp(std::max(found[0], found[1]), 0.0f, 1.0f);
    } else {
        f1 = 0;
        f2 = 1;
    }
}

// The product is taken in 64 bits so that two legal sides cannot overflow. Zero width or height
// passes and gives an empty image.
void CheckSize(int32_t width, int32_t height) {
    if (width < 0 || height < 0 || width > TARGB8888::kMaxSide || height > TARGB8888::kMaxSide ||
        int64_t{width} * height > TARGB8888::kMaxPixels)
        throw EImageError("image size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
}

// Checks the size and converts allocation failure into EImageError, so callers see one exception
// type for every failing size. With fill == 0, resize value-initialises the elements; otherwise
// every element is set to fill.
TPixelVector AllocatePixels(int32_t width, int32_t height, uint32_t fill = 0) {
    CheckSize(width, height);
    TPixelVector v;
    try {
        // Zeros come from the allocator untouched (see TPixelAllocator).
        const auto n = static_cast<size_t>(int64_t{width} * height);
        if (fill == 0) v.resize(n);
        else v.assign(n, fill);
    } catch (const std::bad_alloc&) {
        throw EImageError("not enough memory for an image of " + std::to_string(width) + "x" + std::to_string(height));
    }
    return v;
}

}  // namespace

// ---- Life and state ----

TARGB8888::TARGB8888() : serial_(TakeContentSerial()) {}

TARGB8888::~TARGB8888() = default;

// The moved vector carries its data pointer across, so UpdateCurrent rebuilds current_ to point
// into this object's owned_. The source is then left as an empty, transparent image whose view is
// also reset.
TARGB8888::TARGB8888(TARGB8888&& o) noexcept
    : owned_(std::move(o.owned_)),
      ownedWidth_(o.ownedWidth_),
      ownedHeight_(o.ownedHeight_),
      borrowed_(o.borrowed_),
      transparent_(o.transparent_),
      frameHook_(std::move(o.frameHook_)),
      transparencyHook_(std::move(o.transparencyHook_)),
      serial_(o.serial_) {
    UpdateCurrent();
    o.owned_.clear();
    o.ownedWidth_ = o.ownedHeight_ = 0;
    o.borrowed_ = {};
    o.transparent_ = true;
    o.UpdateCurrent();
}

// The self-check matters because moving owned_ into itself and then clearing the source would
// empty the image. Unlike the move constructor, this also nulls the source's hooks.
TARGB8888& TARGB8888::operator=(TARGB8888&& o) noexcept {
    if (this != &o) {
        owned_ = std::move(o.owned_);
        ownedWidth_ = o.ownedWidth_;
        ownedHeight_ = o.ownedHeight_;
        borrowed_ = o.borrowed_;
        transparent_ = o.transparent_;
        frameHook_ = std::move(o.frameHook_);
        transparencyHook_ = std::move(o.transparencyHook_);
        serial_ = o.serial_;
        UpdateCurrent();
        o.owned_.clear();
        o.ownedWidth_ = o.ownedHeight_ = 0;
        o.borrowed_ = {};
        o.frameHook_ = nullptr;
        o.transparencyHook_ = nullptr;
        o.transparent_ = true;
        o.UpdateCurrent();
    }
    return *this;
}

// A borrowed buffer takes priority over owned pixels. Owned pixels are tightly packed, so their
// stride equals their width. With neither, the view is empty.
void TARGB8888::UpdateCurrent() {
    if (borrowed_.pixels != nullptr) current_ = borrowed_;
    else if (!owned_.empty()) current_ = {owned_.data(), ownedWidth_, ownedHeight_, ownedWidth_};
    else current_ = {};
}

// An empty vector forces a 0 x 0 size whatever width and height were passed, so a 0 x 5 image
// reports 0 x 0.
void TARGB8888::SetOwned(TPixelVector pixels, int32_t width, int32_t height) {
    owned_ = std::move(pixels);
    ownedWidth_ = owned_.empty() ? 0 : width;
    ownedHeight_ = owned_.empty() ? 0 : height;
    UpdateCurrent();
}

// Swapping with a temporary releases the vector's capacity, which clear() would keep. Dropping the
// borrowed buffer and hooks makes this a fully blank image with a fresh serial. UpdateTransparency
// then sets transparent_ to true, because owned_ is empty.
void TARGB8888::Clear() {
    TPixelVector().swap(owned_);
    ownedWidth_ = ownedHeight_ = 0;
    borrowed_ = {};
    frameHook_ = nullptr;
    transparencyHook_ = nullptr;
    serial_ = TakeContentSerial();
    UpdateCurrent();
    UpdateTransparency();
}

// Allocation happens before Clear, so a size or memory error thrown by AllocatePixels leaves the
// existing image intact.
void TARGB8888::NewImage(int32_t width, int32_t height, uint32_t fill) {
    TPixelVector pixels = AllocatePixels(width, height, fill);
    Clear();
    SetOwned(std::move(pixels), width, height);
    UpdateTransparency();
}

// Transparency and size are read, and the copy made, before Clear. This keeps assigning an image
// to itself working. Copying via Row(y) honours the source's stride when it is a borrowed buffer.
void TARGB8888::AssignImage(const TARGB8888& source) {
    const bool transparent = source.HasTransparency();
    const int32_t w = source.Width(), h = source.Height();
    TPixelVector pixels = AllocatePixels(w, h);
    for (int32_t y = 0; y < h; ++y) std::memcpy(pixels.data() + int64_t{y} * w, source.Row(y), size_t(w) * 4);
    Clear();
    SetOwned(std::move(pixels), w, h);
    // The source's answer, which may have come from its transparency hook, is kept as a plain flag
    // instead of rescanning the copy.
    transparent_ = transparent;
}

// rowBytes == 0 means tightly packed rows (width * 4 bytes). A null pointer is only an error when
// there is at least one pixel to copy.
void TARGB8888::AssignPixels(const uint32_t* pixels, int32_t width, int32_t height, ptrdiff_t rowBytes) {
    TPixelVector copy = AllocatePixels(width, height);
    if (!copy.empty()) {
        if (pixels == nullptr) throw EImageError("no pixels to assign");
        const ptrdiff_t pitch = rowBytes != 0 ? rowBytes : ptrdiff_t{width} * 4;
        // A pitch shorter than a row would make consecutive rows read overlapping bytes, so it is
        // refused. For example, width 10 needs a pitch of at least 40.
        if (pitch < ptrdiff_t{width} * 4) throw EImageError("pixel rows overlap");
        const auto* base = reinterpret_cast<const uint8_t*>(pixels);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(copy.data() + int64_t{y} * width, base + pitch * y, size_t(width) * 4);
    }
    Clear();
    SetOwned(std::move(copy), width, height);
    UpdateTransparency();
}

// Input is three bytes per pixel in blue, green, red order. Each pixel becomes opaque ARGB, so
// UpdateTransparency reports false for any non-empty result.
void TARGB8888::AssignPixels24(const uint8_t* bgr, int32_t width, int32_t height, ptrdiff_t rowBytes) {
    TPixelVector copy = AllocatePixels(width, height);
    if (!copy.empty()) {
        if (bgr == nullptr) throw EImageError("no pixels to assign");
        const ptrdiff_t pitch = rowBytes != 0 ? rowBytes : ptrdiff_t{width} * 3;
        if (pitch < ptrdiff_t{width} * 3) throw EImageError("pixel rows overlap");
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* p = bgr + pitch * y;
            uint32_t* out = copy.data() + int64_t{y} * width;
            for (int32_t x = 0; x < width; ++x, p += 3)
                out[x] = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        }
    }
    Clear();
    SetOwned(std::move(copy), width, height);
    UpdateTransparency();
}

// A null pixels pointer detaches any borrowed buffer, which returns the view to the owned pixels.
// The stride is counted in pixels, so it must be at least the width. Neither the serial nor the
// transparency flag is changed here.
void TARGB8888::AttachBuffer(const TPixelBuffer& buffer) {
    if (buffer.pixels != nullptr && (buffer.width <= 0 || buffer.height <= 0 || buffer.width > kMaxSide ||
                                     buffer.height > kMaxSide || buffer.stride < buffer.width))
        throw EImageError("a lent pixel buffer of " + std::to_string(buffer.width) + "x" +
                          std::to_string(buffer.height) + " cannot be used");
    borrowed_ = buffer.pixels != nullptr ? buffer : TPixelBuffer{};
    UpdateCurrent();
}

// Reads outside the image return 0 instead of failing.
uint32_t TARGB8888::Pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    return Row(y)[x];
}

// Writes outside the image are ignored.
void TARGB8888::SetPixel(int32_t x, int32_t y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    Row(y)[x] = colour;
}

// A transparency hook, when set, overrides the stored flag.
bool TARGB8888::HasTransparency() const { return transparencyHook_ ? transparencyHook_() : transparent_; }

// Only owned pixels are scanned; a borrowed buffer is not read. An empty image counts as
// transparent. Otherwise the flag is true when any pixel's alpha byte is not 0xFF.
void TARGB8888::UpdateTransparency() {
    transparent_ =
        owned_.empty() || std::any_of(owned_.begin(), owned_.end(), [](uint32_t p) { return (p >> 24) != 0xFFu; });
}

// Returns whether a frame hook existed to receive the request.
bool TARGB8888::RequestFrame(int32_t frame) const {
    if (!frameHook_) return false;
    frameHook_(frame);
    return true;
}

// Marks the content as changed by giving the image a fresh serial.
void TARGB8888::Touch() { serial_ = TakeContentSerial(); }

// ---- Blits ----

void TARGB8888::Draw(TARGB8888& dest, int32_t x, int32_t y, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                     int32_t srcBottom) const {
    // Defaults: no added colour, white multiply, full alpha, mode 1, and the row band [0, 1024),
    // so destination rows at 1024 or below are not drawn by Draw.
    DrawEx(dest, x, y, srcLeft, srcTop, srcRight, srcBottom, 0, 0xFFFFFFFFu, 255, 1, 0, 1024);
}

void TARGB8888::DrawEx(TARGB8888& dest, int32_t x, int32_t y, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                       int32_t srcBottom, uint32_t addColour, uint32_t mulColour, uint8_t alpha, uint8_t mode,
                       int32_t clipTop, int32_t clipBottom) const {
    // Alpha 0 returns before any clipping, so nothing is drawn.
    if (Empty() || dest.Empty() || alpha == 0) return;
    TBlitRect b;
    if (!ClipBlit(Width(), Height(), dest.Width(), dest.Height(), x, y, srcLeft, srcTop, srcRight, srcBottom, b))
        return;
    // Kernels work on pixel pairs, so an odd last column is never drawn. A 7-pixel-wide blit draws
    // 6 pixels, and a 1-pixel-wide blit draws nothing.
    const int64_t pairs = b.w / 2;
    int64_t first, last;
    if (pairs < 1 || !RowBand(b.y, b.h, clipTop, clipBottom, first, last)) return;

    uint8_t effMode = mode;
    // Mode 2 at full alpha from an image without transparency is run as mode 1.
    if (mode == 2 && alpha == 255 && !HasTransparency()) effMode = 1;
    // The blit alpha replaces the multiply colour's own alpha byte, and the add colour's alpha
    // byte is dropped, so m = 0xFFFFFFFF only for white at alpha 255.
    const uint32_t m = uint32_t{alpha} << 24 | (mulColour & 0xFFFFFFu);
    const uint32_t a = addColour & 0xFFFFFFu;
    const bool plainCopy = a == 0 && m == 0xFFFFFFFFu && effMode == 1;
    const TPixelKernels& k = ActiveKernels();
    const TPixelBuffer& s = current_;
    const TPixelBuffer& d = dest.current_;
    ForRows(dest.DrawParity(), b.y, first, last, [&](int64_t j) {
        const uint32_t* sp = s.pixels + s.stride * (b.st + j) + b.sl;
        uint32_t* dp = d.pixels + d.stride * (b.y + j) + b.x;
        // memmove rather than memcpy because source and destination may be the same image with
        // overlapping rows. pairs * 8 is the byte count of 2 * pairs pixels.
        if (plainCopy) std::memmove(dp, sp, static_cast<size_t>(pairs) * 8);
        else k.blendRow(dp, sp, static_cast<int32_t>(pairs), effMode, m, a);
    });
}

void TARGB8888::StretchDraw(TARGB8888& dest, int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2, int32_t srcLeft,
                            int32_t srcTop, int32_t srcRight, int32_t srcBottom, uint32_t addColour, uint32_t mulColour,
                            uint8_t alpha, uint8_t mode, int32_t clipTop, int32_t clipBottom) const {
    if (Empty() || dest.Empty() || alpha == 0) return;
    // Equal source and destination sizes need no scaling, so the unscaled blit is used. The
    // differences are taken in 64 bits so that they cannot overflow.
    if (int64_t{srcRight} - srcLeft == int64_t{dx2} - dx1 && int64_t{srcBottom} - srcTop == int64_t{dy2} - dy1) {
        DrawEx(dest, dx1, dy1, srcLeft, srcTop, srcRight, srcBottom, addColour, mulColour, alpha, mode, clipTop,
               clipBottom);
        return;
    }
    // Proportional clipping in single precision: every new value is rounded to
    // a float when stored; each step reads the values from before it.
    const int64_t sw = Width(), sh = Height(), dw = dest.Width(), dh = dest.Height();
    float x1 = static_cast<float>(dx1), y1 = static_cast<float>(dy1);
    float x2 = static_cast<float>(dx2), y2 = static_cast<float>(dy2);
    float sl = static_cast<float>(srcLeft), st = static_cast<float>(srcTop);
    float sr = static_cast<float>(srcRight), sb = static_cast<float>(srcBottom);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (sl > sr) std::swap(sl, sr);
    if (st > sb) std::swap(st, sb);
    // Returns true when the source is under 0.1 pixel or the destination under 1 pixel in either
    // direction.
    auto tooSmall = [&] {
        return double{sr} - sl < 0.1 || double{sb} - st < 0.1 || double{x2} - x1 < 1 || double{y2} - y1 < 1;
    };
    if (tooSmall()) return;
    {
        // This first pass clips the destination rectangle to the destination image and moves the
        // source edges by the same proportion. For example, x1 = -10, x2 = 90, sl = 0 and sr = 50
        // give cl = 0 and nl = (10 * 50 + 90 * 0) / 100 = 5.
        const float cl = std::max(0.0f, x1), ct = std::max(0.0f, y1);
        const float cr = std::min(static_cast<float>(dw), x2), cb = std::min(static_cast<float>(dh), y2);
        const double w = double{x2} - x1, h = double{y2} - y1;
        const float nl = static_cast<float>(((double{cl} - x1) * sr + (double{x2} - cl) * sl) / w);
        const float nt = static_cast<float>(((double{ct} - y1) * sb + (double{y2} - ct) * st) / h);
        const float nr = static_cast<float>(((double{cr} - x1) * sr + (double{x2} - cr) * sl) / w);
        const float nb = static_cast<float>(((double{cb} - y1) * sb + (double{y2} - cb) * st) / h);
        sl = nl, st = nt, sr = nr, sb = nb;
        x1 = cl, y1 = ct, x2 = cr, y2 = cb;
    }
    // A rectangle that lay wholly outside the destination is rejected after the first pass.
    if (static_cast<float>(dw) < x1 || static_cast<float>(dh) < y1 || x2 < 0 || y2 < 0) return;
    if (tooSmall()) return;
    {
        // The second pass clips the source rectangle to the source image and moves the destination
        // edges proportionally, the reverse of the first pass.
        const float csl = std::max(0.0f, sl), cst = std::max(0.0f, st);
        const float csr = std::min(static_cast<float>(sw), sr), csb = std::min(static_cast<float>(sh), sb);
        const double w = double{sr} - sl, h = double{sb} - st;
        const float n1 = static_cast<float>(((double{csl} - sl) * x2 + (double{sr} - csl) * x1) / w);
        const float m1 = static_cast<float>(((double{cst} - st) * y2 + (double{sb} - cst) * y1) / h);
        const float n2 = static_cast<float>(((double{csr} - sl) * x2 + (double{sr} - csr) * x1) / w);
        const float m2 = static_cast<float>(((double{csb} - st) * y2 + (double{sb} - csb) * y1) / h);
        x1 = n1, y1 = m1, x2 = n2, y2 = m2;
        sl = csl, st = cst, sr = csr, sb = csb;
    }
    if (static_cast<float>(sw) < sl || static_cast<float>(sh) < st || sr < 0 || sb < 0) return;

    // Destination width and height are truncated. A width of 1 cannot form a pixel pair, so it is
    // rejected along with a zero height.
    int64_t w = TruncToInt64(double{x2} - x1);
    const int64_t h = TruncToInt64(double{y2} - y1);
    if (!(w > 1 && h > 0)) return;
    // Source steps per destination pixel, in 1/4096ths. For example, 50 source columns over 100
    // destination columns give xstep = 2048, which is half a pixel.
    const int64_t xstep = TruncToInt64((double{sr} - sl) * 4096.0 / static_cast<double>(w));
    const int64_t ystep = TruncToInt64((double{sb} - st) * 4096.0 / static_cast<double>(h));
    // The fractional part of the source's left and top edges, also in 1/4096ths, seeds the sample
    // position of the first pixel.
    const int64_t xfrac = TruncToInt64((double{sl} - std::trunc(double{sl})) * 4096.0);
    const int64_t yfrac = TruncToInt64((double{st} - std::trunc(double{st})) * 4096.0);
    const int64_t row0 = TruncToInt64(st), col0 = TruncToInt64(sl);
    const int64_t X = TruncToInt64(x1), Y = TruncToInt64(y1);
    // Float rounding must never take a pixel outside either image.
    if (X < 0 || Y < 0 || X >= dw) return;
    // Truncation can leave the width past the destination's right edge, so it is clamped. The
    // height is clamped the same way inside the RowBand call.
    w = std::min(w, dw - X);
    const int64_t pairs = w / 2;
    int64_t first, last;
    if (pairs < 1 || !RowBand(Y, std::min(h, dh - Y), clipTop, clipBottom, first, last)) return;

    uint8_t effMode = mode;
    if (mode == 2 && alpha == 255 && !HasTransparency()) effMode = 1;
    const uint32_t m = uint32_t{alpha} << 24 | (mulColour & 0xFFFFFFu);
    const uint32_t a = addColour & 0xFFFFFFu;
    const TPixelKernels& k = ActiveKernels();
    ForRows(dest.DrawParity(), Y, first, last, [&](int64_t j) {
        // Source row for destination row j. The clamp keeps rounding from reading outside the
        // source.
        const int64_t row = std::clamp<int64_t>(row0 + (yfrac + j * ystep) / 4096, 0, sh - 1);
        const uint32_t* srcRow = Row(static_cast<int32_t>(row));
        uint32_t* dstRow = dest.Row(static_cast<int32_t>(Y + j)) + X;
        // A stack buffer of 512 pixels. Longer rows are gathered and blended in chunks of at most
        // 256 pairs.
        uint32_t gathered[2 * kGatherPairs];
        for (int64_t p0 = 0; p0 < pairs; p0 += kGatherPairs) {
            const int64_t n = std::min(kGatherPairs, pairs - p0);
            for (int64_t i = 0; i < n; ++i) {
                // u is the 1/4096-pixel source position of the even pixel of the pair, and u +
                // xstep is that of the odd pixel. Shifting by 12 takes the whole column, which the
                // clamp then keeps within the source.
                const int64_t u = xfrac + 2 * (p0 + i) * xstep;
                gathered[2 * i] = srcRow[std::clamp<int64_t>(col0 + (u >> 12), 0, sw - 1)];
                gathered[2 * i + 1] = srcRow[std::clamp<int64_t>(col0 + ((u + xstep) >> 12), 0, sw - 1)];
            }
            k.blendRow(dstRow + 2 * p0, gathered, static_cast<int32_t>(n), effMode, m, a);
        }
    });
}

void TARGB8888::RotateDraw(TARGB8888& dest, int32_t cx, int32_t cy, int32_t scaleX, int32_t scaleY, int32_t angle,
                           int32_t srcLeft, int32_t srcTop, int32_t srcRight, int32_t srcBottom, uint32_t addColour,
                           uint32_t mulColour, uint8_t alpha, uint8_t mode, int32_t clipTop, int32_t clipBottom) const {
    // A scale of 4096 means 1.0. Scales of 1 or less, or a source narrower than one column, draw
    // nothing.
    if (Empty() || scaleX <= 1 || scaleY <= 1 || int64_t{srcRight} - srcLeft < 1) return;
    // Alpha 0 draws nothing, as in every other blit.
    if (dest.Empty() || alpha == 0) return;
    // Half the source size in pixels, then scaled by scaleX / 4096. For example, a 100-wide source
    // at scaleX = 8192 gives hw = 50 and vx = 100.
    const int64_t hw = (int64_t{srcRight} - srcLeft) >> 1;
    const int64_t hh = (int64_t{srcBottom} - srcTop) >> 1;
    const int64_t vx = int64_t{scaleX} * hw / 4096, vy = int64_t{scaleY} * hh / 4096;
    // Any multiple of 4096 (negative ones included) is handled as no rotation: an unscaled blit
    // when both scales are 4096, otherwise a stretched blit over the box centred on (cx, cy).
    if (angle % 4096 == 0) {
        if (scaleX == 4096 && scaleY == 4096)
            DrawEx(dest, SatInt32(cx - hw), SatInt32(cy - hh), srcLeft, srcTop, srcRight, srcBottom, addColour,
                   mulColour, alpha, mode, clipTop, clipBottom);
        else
            StretchDraw(dest, SatInt32(cx - vx), SatInt32(cy - vy), SatInt32(cx + vx), SatInt32(cy + vy), srcLeft,
                        srcTop, srcRight, srcBottom, addColour, mulColour, alpha, mode, clipTop, clipBottom);
        return;
    }

    // The destination box of the rotated rectangle.
    const double theta = static_cast<double>(angle) * 3.1415 / 2048.0;
    const float sinT = static_cast<float>(std::sin(theta)), cosT = static_cast<float>(std::cos(theta));
    int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    // Rotates the four corners of the scaled half-extent box about the centre. Their minimum and
    // maximum give the destination bounding box as offsets from (cx, cy).
    for (int c = 0; c < 4; ++c) {
        const double px = static_cast<double>((c & 1) ? vx : -vx), py = static_cast<double>((c & 2) ? vy : -vy);
        const int64_t rx = TruncToInt64(px * cosT - py * sinT);
        const int64_t ry = TruncToInt64(px * sinT + py * cosT);
        minX = std::min(minX, rx), maxX = std::max(maxX, rx);
        minY = std::min(minY, ry), maxY = std::max(maxY, ry);
    }
    // Source points of three box corners, by the inverse rotation.
    const int64_t csx = (int64_t{srcLeft} + srcRight) >> 1, csy = (int64_t{srcTop} + srcBottom) >> 1;
    const double phi = -static_cast<double>(angle) * 3.1415 / 2048.0;
    const float sinP = static_cast<float>(std::sin(phi)), cosP = static_cast<float>(std::cos(phi));
    // Maps a destination offset back to a whole source pixel: inverse rotation, then division by
    // the scale (u * 4096 / scaleX), then the source centre. Saturating arithmetic keeps extreme
    // inputs from overflowing.
    auto sourceOf = [&](int64_t px, int64_t py, int64_t& sx, int64_t& sy) {
        const double x = static_cast<double>(px), y = static_cast<double>(py);
        const int64_t u = TruncToInt64(x * cosP - y * sinP);
        const int64_t v = TruncToInt64(x * sinP + y * cosP);
        sx = SatAdd(SatMul(u, 4096) / scaleX, csx);
        sy = SatAdd(SatMul(v, 4096) / scaleY, csy);
    };
    int64_t ax, ay, bx, by, cxs, cys;
    sourceOf(minX, minY, ax, ay);
    sourceOf(maxX, minY, bx, by);
    sourceOf(minX, maxY, cxs, cys);
    const int64_t left = SatAdd(cx, minX), right = SatAdd(cx, maxX);
    const int64_t top = SatAdd(cy, minY), bottom = SatAdd(cy, maxY);
    // A box narrower than 2 pixels cannot hold a pair.
    if (SatSub(right, left) < 2) return;
    const double boxWidth = static_cast<double>(SatSub(right, left));
    // Per destination pixel of one row, the change in source position in 1/4096ths, taken from the
    // difference between the top-left and top-right corners' source points.
    const int64_t stepX = RoundHalfEven64(static_cast<double>(SatSub(bx, ax)) * 4096.0 / boxWidth);
    const int64_t stepY = RoundHalfEven64(static_cast<double>(SatSub(by, ay)) * 4096.0 / boxWidth);

    uint8_t effMode = mode;
    if (mode == 2 && alpha == 255 && !HasTransparency()) effMode = 1;
    const uint32_t m = uint32_t{alpha} << 24 | (mulColour & 0xFFFFFFu);
    const uint32_t a = addColour & 0xFFFFFFu;
    const int64_t sw = Width(), sh = Height(), dw = dest.Width(), dh = dest.Height();
    const int64_t winL = std::max<int64_t>(0, srcLeft), winT = std::max<int64_t>(0, srcTop);
    const int64_t winR = std::min<int64_t>(sw, srcRight), winB = std::min<int64_t>(sh, srcBottom);
    const TPixelKernels& k = ActiveKernels();

    // Rows outside the destination draw nothing, so the loop runs over the
    // rows the destination has.
    const int64_t r0 = std::max({int64_t{clipTop}, top, int64_t{0}});
    const int64_t r1 = std::min({int64_t{clipBottom}, bottom, dh});
    for (int64_t r = r0; r < r1; ++r) {
        if (RowSkipped(dest.DrawParity(), r)) continue;
        // Fraction of the way from the top to the bottom of the box, in 1/4096ths. Because top <=
        // r < bottom here, the divisor is never zero.
        const int64_t g = SatMul(SatSub(r, top), 4096) / SatSub(bottom, top);
        // The row's starting source point, in 1/4096 pixel, interpolated between the top-left and
        // bottom-left corners' source points.
        int64_t x = SatAdd(SatMul(4096 - g, ax), SatMul(g, cxs));
        int64_t y = SatAdd(SatMul(4096 - g, ay), SatMul(g, cys));
        int64_t L = left, R = right;
        if (L >= dw) continue;
        // When neither step is zero, the span is trimmed to where its sample line crosses the
        // source window. The samples this skips lie outside the window and would be gathered as 0.
        // With a zero step, the whole span is walked and each sample outside the window becomes 0.
        if (stepX != 0 && stepY != 0) {
            const int64_t n = SatSub(R, L);
            float f1, f2;
            Crossings(x, y, SatAdd(x, SatMul(n, stepX)), SatAdd(y, SatMul(n, stepY)), SatMul(winL, 4096),
                      SatMul(winT, 4096), SatMul(winR, 4096), SatMul(winB, 4096), f1, f2);
            // The skipped pixels also advance the source position, which stays in step with L.
            const int64_t skip = RoundHalfEven64(static_cast<double>(n) * f1);
            x = SatAdd(x, SatMul(skip, stepX));
            y = SatAdd(y, SatMul(skip, stepY));
            R = SatAdd(L, RoundHalfEven64(static_cast<double>(n) * f2));
            L = SatAdd(L, skip);
        }
        // Columns left of the destination are skipped by advancing the source position by the same
        // number of steps.
        if (L < 0) {
            x = SatAdd(x, SatMul(SatSub(0, L), stepX));
            y = SatAdd(y, SatMul(SatSub(0, L), stepY));
            L = 0;
        }
        R = std::min(R, dw);
        if (L >= R) continue;
        // An odd final column is left undrawn, as in the other blits.
        const int64_t pairs = (R - L) / 2;
        uint32_t* dstRow = dest.Row(static_cast<int32_t>(r)) + L;
        uint32_t gathered[2 * kGatherPairs];
        for (int64_t p0 = 0; p0 < pairs; p0 += kGatherPairs) {
            const int64_t n = std::min(kGatherPairs, pairs - p0);
            for (int64_t i = 0; i < 2 * n; ++i) {
                // The position advances before sampling, so the first pixel of a span samples one
                // step past the row's starting point.
                x = SatAdd(x, stepX);
                y = SatAdd(y, stepY);
                const int64_t col = x >> 12, row = y >> 12;
                // Samples outside the clipped source window are gathered as 0 instead of being
                // read.
                gathered[i] =
                    (col >= winL && col < winR && row >= winT && row < winB) ? Row(static_cast<int32_t>(row))[col] : 0u;
            }
            k.blendRow(dstRow + 2 * p0, gathered, static_cast<int32_t>(n), effMode, m, a);
        }
    }
}

void TARGB8888::RuleDraw(TARGB8888& dest, int32_t x, int32_t y, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                         int32_t srcBottom, uint32_t /*addColour*/, uint32_t /*mulColour*/, uint8_t alpha, uint8_t mode,
                         int32_t clipTop, int32_t clipBottom) const {
    if (Empty() || dest.Empty() || alpha == 0) return;
    TBlitRect b;
    if (!ClipBlit(Width(), Height(), dest.Width(), dest.Height(), x, y, srcLeft, srcTop, srcRight, srcBottom, b))
        return;
    const int64_t pairs = b.w / 2;
    int64_t first, last;
    if (pairs < 1 || !RowBand(b.y, b.h, clipTop, clipBottom, first, last)) return;
    // The mode only decides whether anything is drawn (its low 7 bits must be 1 through 7). It is
    // not passed to the kernel.
    uint8_t effMode = mode;
    if (mode == 2 && alpha == 255 && !HasTransparency()) effMode = 1;
    const int effective = effMode & 0x7F;
    if (effective < 1 || effective > 7) return;
    // Maps alpha 1..255 to a threshold of -31..256. For example, alpha 255 gives 255 * 288 / 255 -
    // 32 = 256.
    const int32_t t = (int32_t{alpha} * 288) / 255 - 32;
    const TPixelKernels& k = ActiveKernels();
    ForRows(dest.DrawParity(), b.y, first, last, [&](int64_t j) {
        uint32_t* dp = dest.current_.pixels + dest.current_.stride * (b.y + j) + b.x;
        // The destination row is passed both as the output and as the third input, so the rule
        // kernel works in place on it.
        k.ruleRow(dp, current_.pixels + current_.stride * (b.st + j) + b.sl, dp, static_cast<int32_t>(pairs), t);
    });
}

void TARGB8888::HalfBlend(TARGB8888& dest, int32_t x, int32_t y, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                          int32_t srcBottom) const {
    if (Empty() || dest.Empty()) return;
    TBlitRect b;
    if (!ClipBlit(Width(), Height(), dest.Width(), dest.Height(), x, y, srcLeft, srcTop, srcRight, srcBottom, b))
        return;
    const int64_t pairs = b.w / 2;
    if (pairs < 1) return;
    const TPixelKernels& k = ActiveKernels();
    // No row band applies here. Every row of the clipped rectangle is drawn, subject only to the
    // destination's parity.
    ForRows(dest.DrawParity(), b.y, 0, b.h, [&](int64_t j) {
        k.halfBlendRow(dest.current_.pixels + dest.current_.stride * (b.y + j) + b.x,
                       current_.pixels + current_.stride * (b.st + j) + b.sl, static_cast<int32_t>(pairs));
    });
}

void TARGB8888::CrossFade(TARGB8888& dest, const TARGB8888& other, int32_t x, int32_t y, int32_t srcLeft,
                          int32_t srcTop, int32_t srcRight, int32_t srcBottom, int32_t level) const {
    if (Empty() || dest.Empty() || other.Empty()) return;
    TBlitRect b;
    if (!ClipBlit(Width(), Height(), dest.Width(), dest.Height(), x, y, srcLeft, srcTop, srcRight, srcBottom, b))
        return;
    const int64_t pairs = b.w / 2;
    if (pairs < 1) return;
    // The other image is read at the source coordinates: it must cover them.
    if (other.Width() < b.sl + b.w || other.Height() < b.st + b.h) return;
    // Maps level 0..255 (after clamping) to 127..0. For example, level 255 gives 0 and level 0
    // gives (255 >> 1) = 127.
    const int32_t kLevel = (255 - Clamp<int32_t>(level, 0, 255)) >> 1;
    const TPixelKernels& k = ActiveKernels();
    ForRows(dest.DrawParity(), b.y, 0, b.h, [&](int64_t j) {
        k.crossFadeRow(dest.current_.pixels + dest.current_.stride * (b.y + j) + b.x,
                       current_.pixels + current_.stride * (b.st + j) + b.sl,
                       other.current_.pixels + other.current_.stride * (b.st + j) + b.sl, static_cast<int32_t>(pairs),
                       kLevel);
    });
}

void TARGB8888::RuleCrossFade(TARGB8888& dest, const TARGB8888& other, int32_t x, int32_t y, int32_t srcLeft,
                              int32_t srcTop, int32_t srcRight, int32_t srcBottom, int32_t level) const {
    // Level 0 or below draws nothing.
    if (level < 1 || Empty() || dest.Empty() || other.Empty()) return;
    TBlitRect b;
    if (!ClipBlit(Width(), Height(), dest.Width(), dest.Height(), x, y, srcLeft, srcTop, srcRight, srcBottom, b))
        return;
    const int64_t pairs = b.w / 2;
    if (pairs < 1) return;
    if (other.Width() < b.sl + b.w || other.Height() < b.st + b.h) return;
    // Same mapping as RuleDraw's alpha: levels above 255 are capped, so the threshold runs from
    // -31 up to 256.
    const int32_t t = (std::min(level, 255) * 288) / 255 - 32;
    const TPixelKernels& k = ActiveKernels();
    ForRows(dest.DrawParity(), b.y, 0, b.h, [&](int64_t j) {
        k.ruleRow(dest.current_.pixels + dest.current_.stride * (b.y + j) + b.x,
                  current_.pixels + current_.stride * (b.st + j) + b.sl,
                  other.current_.pixels + other.current_.stride * (b.st + j) + b.sl, static_cast<int32_t>(pairs), t);
    });
}

bool TARGB8888::CopyToSurface(const TLockedSurface* surface, int32_t x, int32_t y, int32_t srcLeft, int32_t srcTop,
                              int32_t srcRight, int32_t srcBottom) const {
    if (surface == nullptr || surface->pixels == nullptr) return false;
    const TLockedSurface& sf = *surface;
    // Only 16-, 24- and 32-bit surfaces are converted. Any other depth returns true without
    // writing.
    const int bytes = sf.bitDepth == 16 ? 2 : sf.bitDepth == 24 ? 3 : sf.bitDepth == 32 ? 4 : 0;
    if (bytes == 0) return true;  // a depth we do not convert to
    // false means the surface description is unusable. true covers success and the cases where
    // nothing needs drawing.
    if (sf.width < 0 || sf.height < 0 || sf.pitch < ptrdiff_t{sf.width} * bytes) return false;
    // 16- and 32-bit pixels are written as words.
    if (bytes != 3 && (sf.pitch % bytes != 0 || reinterpret_cast<uintptr_t>(sf.pixels) % bytes != 0)) return false;
    if (Empty()) return true;
    TBlitRect b;
    if (!ClipBlit(Width(), Height(), sf.width, sf.height, x, y, srcLeft, srcTop, srcRight, srcBottom, b)) return true;
    const TPixelKernels& k = ActiveKernels();
    auto* base = static_cast<uint8_t*>(sf.pixels);
    // Row skipping follows the surface's own parity, not this image's.
    ForRows(sf.parity, b.y, 0, b.h, [&](int64_t j) {
        uint8_t* out = base + sf.pitch * (b.y + j) + b.x * bytes;
        const uint32_t* in = current_.pixels + current_.stride * (b.st + j) + b.sl;
        // 32-bit rows go in pairs, 16-bit rows in groups of four, and 24-bit rows in full. For
        // example, 7 clipped columns write 6, 4 and 7 pixels respectively.
        if (bytes == 4) {
            if (b.w >= 2) k.toSurface32Row(reinterpret_cast<uint32_t*>(out), in, static_cast<int32_t>(b.w / 2));
        } else if (bytes == 2) {
            // A green mask of 0x07E0 selects the 5-6-5 layout; any other mask is written as 5-5-5.
            if (b.w >= 4)
                k.toSurface16Row(reinterpret_cast<uint16_t*>(out), in, static_cast<int32_t>(b.w / 4),
                                 sf.greenMask == 0x07E0u);
        } else {
            k.toSurface24Row(out, in, static_cast<int32_t>(b.w));
        }
    });
    return true;
}

// ---- Fills and pixel edits ----

void TARGB8888::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
    // Mode 1 with the default row band [0, 1024).
    FillRectEx(left, top, right, bottom, colour, 1, 0, 1024);
}

void TARGB8888::FillRectEx(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour, uint8_t mode,
                           int32_t clipTop, int32_t clipBottom) {
    if (Empty()) return;
    // In any mode other than 1, a colour with alpha 0 draws nothing.
    if (mode != 1 && (colour >> 24) == 0) return;
    TFillRect f;
    if (!ClipFill(Width(), Height(), left, top, right, bottom, f)) return;
    const int64_t pairs = f.w / 2;
    int64_t first, last;
    if (pairs < 1 || !RowBand(f.t, f.h, clipTop, clipBottom, first, last)) return;
    // An opaque colour in mode 2 is run as mode 1.
    const uint8_t effMode = (mode == 2 && (colour >> 24) == 0xFFu) ? 1 : mode;
    const TPixelKernels& k = ActiveKernels();
    // Row skipping follows this image's own parity, since it is both the source and the
    // destination.
    ForRows(drawParity_, f.t, first, last, [&](int64_t j) {
        uint32_t* p = current_.pixels + current_.stride * (f.t + j) + f.l;
        k.colourRow(p, p, static_cast<int32_t>(pairs), colour, effMode);
    });
}

void TARGB8888::FillRectSum(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour2,
                            uint32_t colour1, uint8_t alpha, uint8_t mode, int32_t clipTop, int32_t clipBottom) {
    // The RGB of the fill is the byte-wise saturating sum of the two colours, and its alpha is
    // replaced by the alpha argument.
    FillRectEx(left, top, right, bottom, (AddColours(colour1, colour2) & 0xFFFFFFu) | uint32_t{alpha} << 24, mode,
               clipTop, clipBottom);
}

void TARGB8888::SetAlphaRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t alpha) {
    if (Empty()) return;
    TFillRect f;
    if (!ClipFill(Width(), Height(), left, top, right, bottom, f)) return;
    // Only whole pairs are changed, as with the other fills. This loop applies no parity and no
    // row band.
    const int64_t pixels = (f.w / 2) * 2;
    if (pixels < 2) return;
    // The cast turns negative alphas into large unsigned values, so after the upper clamp -1
    // becomes 255 rather than 0.
    const uint32_t a = std::min<uint32_t>(static_cast<uint32_t>(alpha), 255u) << 24;
    for (int64_t j = 0; j < f.h; ++j) {
        uint32_t* p = current_.pixels + current_.stride * (f.t + j) + f.l;
        for (int64_t i = 0; i < pixels; ++i) p[i] = a | (p[i] & 0xFFFFFFu);
    }
}

void TARGB8888::CopyAlpha(const TARGB8888& mask) {
    if (Empty() || mask.Empty()) return;
    // Only the overlap of the two images is changed. Each mask pixel's low (blue) byte becomes
    // this image's alpha.
    const int32_t w = std::min(Width(), mask.Width()), h = std::min(Height(), mask.Height());
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* p = Row(y);
        const uint32_t* q = mask.Row(y);
        for (int32_t x = 0; x < w; ++x) p[x] = (p[x] & 0xFFFFFFu) | (q[x] & 0xFFu) << 24;
    }
}

void TARGB8888::ColourBlendTo(TARGB8888& dest, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              uint32_t colour, uint8_t mode) const {
    if (Empty() || dest.Empty()) return;
    TFillRect f;
    // Clipping uses this image's size. The result is written at the same coordinates in dest, with
    // dest's parity.
    if (!ClipFill(Width(), Height(), left, top, right, bottom, f)) return;
    const int64_t pairs = f.w / 2;
    if (pairs < 1) return;
    // The result goes to the same coordinates of dest, which must have them.
    if (dest.Width() < f.l + f.w || dest.Height() < f.t + f.h) return;
    const uint8_t effMode = (mode == 2 && (colour >> 24) == 0xFFu) ? 1 : mode;
    const TPixelKernels& k = ActiveKernels();
    ForRows(dest.DrawParity(), f.t, 0, f.h, [&](int64_t j) {
        k.colourRow(dest.current_.pixels + dest.current_.stride * (f.t + j) + f.l,
                    current_.pixels + current_.stride * (f.t + j) + f.l, static_cast<int32_t>(pairs), colour, effMode);
    });
}

// The effect of filling the image with the colour and drawing its old self
// moved by (dx, dy) (both as FillRect and Draw clip, pair and skip rows),
// done in place: rows go in the order that reads every source row before it
// is overwritten, so a scrolling message window copies no whole picture.
void TARGB8888::ScrollImage(int32_t dx, int32_t dy, uint32_t colour) {
    if (Empty()) return;
    const int64_t w = Width(), h = Height();
    TFillRect f;
    int64_t fillFirst = 0, fillLast = 0;
    // The fill covers the whole image within the default band [0, 1024). The draw is this image
    // clipped onto itself at offset (dx, dy).
    const bool fills = ClipFill(w, h, 0, 0, w, h, f) && f.w / 2 >= 1 && RowBand(f.t, f.h, 0, 1024, fillFirst, fillLast);
    TBlitRect b;
    int64_t drawFirst = 0, drawLast = 0;
    const bool draws =
        ClipBlit(w, h, w, h, dx, dy, 0, 0, w, h, b) && b.w / 2 >= 1 && RowBand(b.y, b.h, 0, 1024, drawFirst, drawLast);
    if (!fills && !draws) return;
    const size_t drawn = draws ? static_cast<size_t>(b.w / 2 * 2) : 0;
    // Holds one source row's pixels so that a row can be filled and then written, even when its
    // source is the row itself (dy == 0).
    std::vector<uint32_t> row(drawn);
    const TPixelKernels& k = ActiveKernels();
    // When the picture moves down, rows are visited bottom-up so each source row above is read
    // before it is overwritten. For example, dy = 16 writes row h - 1 from row h - 17 first.
    const bool down = draws && b.y > b.st;
    for (int64_t i = 0; i < h; ++i) {
        const int64_t r = down ? h - 1 - i : i;
        if (RowSkipped(drawParity_, r)) continue;
        const bool fillRow = fills && r >= f.t + fillFirst && r < f.t + fillLast;
        const bool drawRow = draws && r >= b.y + drawFirst && r < b.y + drawLast;
        uint32_t* line = current_.pixels + current_.stride * r;
        // The source row is copied out before the fill, since the fill may overwrite the very
        // pixels it needs.
        if (drawRow) std::memcpy(row.data(), current_.pixels + current_.stride * (b.st + r - b.y) + b.sl, drawn * 4);
        if (fillRow) k.colourRow(line + f.l, line + f.l, static_cast<int32_t>(f.w / 2), colour, 1);
        if (drawRow) std::memcpy(line + b.x, row.data(), drawn * 4);
    }
}

}  // namespace zel
