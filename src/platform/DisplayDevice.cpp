/*
 * Keeps the engine's picture in an in-memory ARGB back buffer and tracks which rows changed since
 * the last present. On Present it hands only those rows to the abstract output that the platform
 * back end implements, with a scaled video overlay composed over them when one is set. Drawing
 * follows Lock, write, MarkRows or MarkRowsOfParity, then Unlock; Present turns the per-row flags
 * in changed_ into spans and clears them. A lost output is re-created at the start of the next
 * present, and a failed re-creation sets failed_, which blocks Lock and Present until Restore
 * succeeds.
 */
#include "platform/DisplayDevice.h"

#include <algorithm>
#include <cstdio>

#include "base/Sjis.h"

namespace zel {

TDDDD7::TDDDD7() = default;
TDDDD7::~TDDDD7() = default;

void TDDDD7::SetScreenSize(int width, int height) {
    // Sizes of 0 or below would make an empty output and divide by zero when
    // scaling: they take the default like sizes above the limit.
    pack_.Settings().width = TDirectXPack::ValidWidth(width);
    pack_.Settings().height = TDirectXPack::ValidHeight(height);
}

// Before Initialize succeeds this is the configured size; afterwards it is the size of the back
// buffer that was actually allocated.
int TDDDD7::ScreenWidth() const { return init_ ? backWidth_ : pack_.Settings().width; }
int TDDDD7::ScreenHeight() const { return init_ ? backHeight_ : pack_.Settings().height; }

void TDDDD7::SetMemoryTypes(int surface, int backBuffer) {
    // Clamped to the enums' ranges, five surface values and four back-buffer values; here the
    // values are only stored and logged.
    surfaceMemory_ = static_cast<TDDDDSurfaceMemoryType>(std::clamp(surface, 0, 4));
    backBufferMemory_ = static_cast<TDDDDBackBufferMemoryType>(std::clamp(backBuffer, 0, 3));
    Log("SurfaceLocation=" + std::to_string(int(surfaceMemory_)) +
            " BackBufferLocationAtWindowed=" + std::to_string(int(backBufferMemory_)),
        true);
}

bool TDDDD7::Initialize(bool fullScreen) {
    if (!EnumerateModes()) {
        LogFailure("EnumerateModes", 0);
        return false;
    }
    // The mode list must be filled before InitScreen runs, and init_ takes InitScreen's result, so
    // a failed mode change leaves the device uninitialized.
    pack_.Settings().fullScreen = fullScreen;
    init_ = pack_.InitScreen();
    return init_;
}

bool TDDDD7::ToggleFullScreen() {
    if (!init_) return false;
    // Any lock still held is dropped so that Lock works again after the switch.
    locked_ = false;
    init_ = pack_.ToggleFullScreen();
    return init_;
}

bool TDDDD7::EnumerateModes() {
    std::vector<TDisplayMode> modes;
    // When the query fails, modes_ keeps its previous contents; otherwise only the first kMaxModes
    // entries are kept.
    if (!QueryModes(modes)) return false;
    if (modes.size() > kMaxModes) modes.resize(kMaxModes);
    modes_ = std::move(modes);
    for (const TDisplayMode& m : modes_)
        Log("Mode " + std::to_string(m.width) + "x" + std::to_string(m.height) + " " + std::to_string(m.refreshRate) +
                "Hz " + std::to_string(m.bitDepth) + "bit",
            true);
    return true;
}

bool TDDDD7::HasMode(int width, int height, int refresh, int bitDepth) const {
    return std::any_of(modes_.begin(), modes_.end(), [&](const TDisplayMode& m) {
        return m.width == width && m.height == height && (refresh == 0 || m.refreshRate == refresh) &&
               (bitDepth == 0 || m.bitDepth == bitDepth);
    });
}

void TDDDD7::EnsureBackBuffer(int width, int height) {
    // The pixels and row flags are reallocated only when the size changes or nothing was allocated
    // yet, starting as opaque black. Every row is marked either way, so the next present sends the
    // whole picture.
    if (width != backWidth_ || height != backHeight_ || back_.empty()) {
        back_.assign(size_t(width) * size_t(height), 0xFF000000u);
        ++changes_;
        backWidth_ = width;
        backHeight_ = height;
        changed_.assign(size_t(height), 0);
        lastShown_.assign(size_t(height), 0);
    }
    MarkAll();
}

bool TDDDD7::InitWindowed(int width, int height) {
    Log("InitWindowed(" + std::to_string(width) + ", " + std::to_string(height) + ")");
    int depth = 32;
    // depth starts at 32, and OpenWindowed may overwrite it with the desktop's depth, which then
    // becomes BitDepth().
    if (!OpenWindowed(width, height, &depth)) {
        LogFailure("InitWindowed", 0);
        return false;
    }
    EnsureBackBuffer(width, height);
    fullScreen_ = false;
    bitDepth_ = depth;
    lost_ = false;
    failed_ = false;
    Log("PixelFormat: AMask=ff000000 RMask=00ff0000 GMask=0000ff00 BMask=000000ff", true);
    return true;
}

bool TDDDD7::InitFullScreen(int width, int height, int bitDepth) {
    Log("InitFullScreen(" + std::to_string(width) + ", " + std::to_string(height) + ", " + std::to_string(bitDepth) +
        ")");
    if (!OpenFullScreen(width, height, bitDepth)) {
        LogFailure("InitFullScreen", 0);
        return false;
    }
    EnsureBackBuffer(width, height);
    fullScreen_ = true;
    bitDepth_ = bitDepth;
    lost_ = false;
    failed_ = false;
    return true;
}

uint32_t* TDDDD7::Lock(int* pitchBytes) {
    // Only one lock is allowed at a time: a second Lock before Unlock, an uninitialized or failed
    // device, or a missing back buffer all give null. The pitch is always width * 4 because rows
    // are packed.
    if (!init_ || failed_ || locked_ || back_.empty()) return nullptr;
    locked_ = true;
    if (pitchBytes) *pitchBytes = backWidth_ * 4;
    return back_.data();
}

void TDDDD7::Unlock() {
    // Unlock without a matching Lock only logs and changes nothing.
    if (!locked_) {
        Log(Sj("サーフェスのアンロックに失敗しました"));
        return;
    }
    locked_ = false;
}

void TDDDD7::MarkRows(int top, int bottom) {
    // Rows are clamped to the buffer, and an empty range is ignored without counting as a change.
    // The bounds grow to cover each marked range; changedTop_ >= changedBottom_ means nothing is
    // marked yet. Example: marking [10, 20) and then [5, 8) gives bounds [5, 20), and Present
    // skips the unflagged rows 8 and 9 inside them.
    top = std::clamp(top, 0, backHeight_);
    bottom = std::clamp(bottom, 0, backHeight_);
    if (top >= bottom) return;
    ++changes_;
    std::fill(changed_.begin() + top, changed_.begin() + bottom, uint8_t{1});
    if (changedTop_ >= changedBottom_) {
        changedTop_ = top;
        changedBottom_ = bottom;
    } else {
        changedTop_ = std::min(changedTop_, top);
        changedBottom_ = std::max(changedBottom_, bottom);
    }
}

void TDDDD7::MarkRowsOfParity(int top, int bottom, int parity) {
    top = std::clamp(top, 0, backHeight_);
    bottom = std::clamp(bottom, 0, backHeight_);
    // The first row moves down to the next row of the wanted parity. Example: top 0, bottom 5 and
    // parity 1 mark rows 1 and 3; the loop stops at y 5, so last is 4 and the bounds cover [1, 4).
    int y = top + ((top & 1) != (parity & 1) ? 1 : 0);
    if (y >= bottom) return;
    ++changes_;
    const int first = y;
    for (; y < bottom; y += 2) changed_[size_t(y)] = 1;
    const int last = y - 2 + 1;
    if (changedTop_ >= changedBottom_) {
        changedTop_ = first;
        changedBottom_ = last;
    } else {
        changedTop_ = std::min(changedTop_, first);
        changedBottom_ = std::max(changedBottom_, last);
    }
}

void TDDDD7::MarkAll() { MarkRows(0, backHeight_); }

bool TDDDD7::Recover() {
    Log(Sj("サーフェスを復元します"));
    if (!RecreateOutput()) {
        Log(Sj("ディスプレイの再構成に失敗しました。"));
        // failed_ makes Lock and Present return early until a later Restore succeeds.
        failed_ = true;
        return false;
    }
    lost_ = false;
    failed_ = false;
    // The re-created output has lost its content, so every row is handed over again.
    MarkAll();
    return true;
}

TRowSpan TDDDD7::OverlayRows() const {
    if (!overlayOn_) return {};
    const int32_t top = std::clamp(overlayY_, 0, backHeight_);
    // Summed in 64 bits so that a large position plus height cannot overflow before clamping; an
    // overlay wholly above or below the screen gives an empty span.
    const int32_t bottom =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{overlayY_} + overlayDestHeight_, 0, backHeight_));
    return {top, std::max(top, bottom)};
}

void TDDDD7::SetOverlay(const uint32_t* pixels, int width, int height, int x, int y, int destWidth, int destHeight) {
    // A missing picture or any non-positive size removes the overlay instead of showing one.
    if (!pixels || width <= 0 || height <= 0 || destWidth <= 0 || destHeight <= 0) {
        ClearOverlay();
        return;
    }
    // Taken before the fields change, so the old rectangle's rows are still known.
    const TRowSpan before = OverlayRows();
    overlay_.assign(pixels, pixels + size_t(width) * size_t(height));
    overlayWidth_ = width;
    overlayHeight_ = height;
    overlayX_ = x;
    overlayY_ = y;
    overlayDestWidth_ = destWidth;
    overlayDestHeight_ = destHeight;
    overlayOn_ = true;
    // The rows it leaves show the game again; the rows it covers show the new picture.
    MarkRows(before.top, before.bottom);
    const TRowSpan now = OverlayRows();
    MarkRows(now.top, now.bottom);
}

void TDDDD7::ClearOverlay() {
    if (!overlayOn_) return;
    const TRowSpan before = OverlayRows();
    overlayOn_ = false;
    overlay_.clear();
    // shrink_to_fit releases the picture's memory as well as its contents.
    overlay_.shrink_to_fit();
    MarkRows(before.top, before.bottom);
}

void TDDDD7::DrawOverlayRows(uint32_t* dst, int top, int bottom) const {
    const TRowSpan rows = OverlayRows();
    // Drawing is clipped to the overlay's rows and the screen's columns, so callers may pass any
    // row range.
    top = std::max(top, rows.top);
    bottom = std::min(bottom, rows.bottom);
    const int32_t left = std::clamp(overlayX_, 0, backWidth_);
    const int32_t right =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{overlayX_} + overlayDestWidth_, 0, backWidth_));
    if (left >= right) return;
    // Nearest picture pixel of each screen pixel (the picture normally comes
    // at the rectangle's size already, so this is a plain copy).
    thread_local std::vector<int32_t> columns;
    // The column map is computed once per call and reused for every row, and the thread_local
    // buffer keeps its capacity between calls. Example: a picture 100 wide shown 200 wide at x 10
    // maps screen columns 10, 11 and 12 to picture columns 0, 0 and 1.
    columns.resize(size_t(right - left));
    for (int32_t x = left; x < right; ++x)
        columns[size_t(x - left)] = static_cast<int32_t>((int64_t{x} - overlayX_) * overlayWidth_ / overlayDestWidth_);
    for (int32_t y = top; y < bottom; ++y) {
        const auto sy = static_cast<size_t>((int64_t{y} - overlayY_) * overlayHeight_ / overlayDestHeight_);
        const uint32_t* src = overlay_.data() + sy * size_t(overlayWidth_);
        uint32_t* row = dst + size_t(y) * size_t(backWidth_);
        // The alpha byte is forced opaque whatever the picture holds.
        for (int32_t x = left; x < right; ++x) row[x] = src[columns[size_t(x - left)]] | 0xFF000000u;
    }
}

std::vector<uint32_t> TDDDD7::ShownPicture() const {
    // This is a copy, so drawing the overlay leaves the back buffer untouched.
    std::vector<uint32_t> shown = back_;
    if (overlayOn_ && !shown.empty()) DrawOverlayRows(shown.data(), 0, backHeight_);
    return shown;
}

void TDDDD7::Present(bool force) {
    if (!init_ || back_.empty()) return;
    if (failed_) return;  // Lock fails too: the frame loop calls Restore
    // A lost output is re-created first; Recover marks every row, so the whole picture follows.
    if (lost_.load() && !Recover()) return;
    if (force) MarkAll();
    spans_.clear();
    // lastShown_ is rewritten on every present that gets this far, even one that hands over
    // nothing.
    std::fill(lastShown_.begin(), lastShown_.end(), uint8_t{0});
    // Only rows inside the marked bounds are scanned, and each run of flagged rows becomes one
    // span. Example: flagged rows 3, 4, 5 and 9 give spans [3, 6) and [9, 10).
    for (int32_t y = changedTop_; y < changedBottom_;) {
        if (!changed_[size_t(y)]) {
            ++y;
            continue;
        }
        const int32_t top = y;
        while (y < changedBottom_ && changed_[size_t(y)]) ++y;
        spans_.push_back({top, y});
    }
    for (const TRowSpan& s : spans_) {
        std::fill(changed_.begin() + s.top, changed_.begin() + s.bottom, uint8_t{0});
        std::fill(lastShown_.begin() + s.top, lastShown_.begin() + s.bottom, uint8_t{1});
        rowsShown_ += static_cast<uint64_t>(s.bottom - s.top);
    }
    changedTop_ = changedBottom_ = 0;
    // presents_ counts this call even when nothing ends up shown.
    ++presents_;
    // A repaint request is consumed here whether or not rows changed; with no changed rows,
    // ShowFrame still runs so the window is drawn again.
    const bool repaint = repaint_.exchange(false);
    if (spans_.empty() && !repaint) return;  // the output still shows this picture
    const uint32_t* shown = back_.data();
    if (overlayOn_) {
        // The rows handed over are the game's rows with the video drawn over them.
        front_.resize(back_.size());
        const auto copyRows = [&](int32_t top, int32_t bottom) {
            const size_t from = size_t(top) * size_t(backWidth_), count = size_t(bottom - top) * size_t(backWidth_);
            std::copy_n(back_.begin() + static_cast<ptrdiff_t>(from), count,
                        front_.begin() + static_cast<ptrdiff_t>(from));
            DrawOverlayRows(front_.data(), top, bottom);
        };
        if (repaint) copyRows(0, backHeight_);
        else
            for (const TRowSpan& s : spans_) copyRows(s.top, s.bottom);
        shown = front_.data();
    }
    // A failed show is not fatal: it marks the output lost, so the next present re-creates it.
    if (!ShowFrame(shown, backWidth_ * 4, spans_)) {
        LogFailure("Present", 0);
        OutputLost();
    }
}

bool TDDDD7::Restore() {
    if (!init_) return false;
    // A lock held when the output was lost is dropped; the back buffer stays valid, so only the
    // output is re-created.
    locked_ = false;
    Log(Sj("サーフェスを復元します"));  // the back buffer (kept in memory) ...
    return Recover();                   // ... and the output
}

void TDDDD7::Log(std::string_view text, bool detailed) {
    // Nothing is written without ddoDebugMessage, and detailed lines also need ddoDetailedLog.
    if (!(debugOptions_ & ddoDebugMessage)) return;
    if (detailed && !(debugOptions_ & ddoDetailedLog)) return;
    // The first line attempted in a run truncates the file and later ones append. The counter
    // advances even when the file cannot be opened, so the numbers count every attempt.
    std::FILE* f = std::fopen(logPath_.c_str(), logLines_ == 0 ? "wb" : "ab");
    ++logLines_;
    if (!f) return;
    std::fprintf(f, "debug#%.5d %.*s\r\n", logLines_, int(text.size()), text.data());
    std::fclose(f);
}

void TDDDD7::LogFailure(std::string_view text, uint32_t code) {
    char buf[32];
    // The code is printed in hexadecimal without a 0x prefix.
    std::snprintf(buf, sizeof buf, "(Error Code(%x))", code);
    Log(std::string(text) + buf);
}

}  // namespace zel
