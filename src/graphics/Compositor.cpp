/*
 * Runs screen transitions over a cell renderer (cells_): captured frozen screens, fades in and
 * out, rule fades whose rule picture lives in the frozen image's alpha, colour fades and animated
 * wipes. A transition is started by Capture, FadeIn, FadeOut, ColourFade or StartWipe, moved on by
 * Advance with elapsed milliseconds, drawn by Render and shown by Present. EndTransition writes
 * what was shown into the frame and returns to no transition. A transition on a layer is drawn as
 * one more cell. A whole-screen fade is composed band by band into a separate output image, and
 * outputDirty_ records which bands still need showing for each row parity. SaveState and LoadState
 * store the state block, the wipe's state and JPEG copies of the frozen picture and the frame.
 */
#include "graphics/Compositor.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/ByteFields.h"
#include "base/Errors.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "graphics/ImageFiles.h"
#include "platform/Devices.h"
#include "storage/GameFiles.h"

namespace zel {

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr size_t kNameField = 128;  // length byte + 127 bytes
constexpr size_t kMaxName = kNameField - 1;
// Frozen and wipe cells are drawn at no layer above this one.
constexpr int32_t kCellLayerCap = 60000;
constexpr int kJpegQuality = 90;

// Fills every pixel and sets the transparency flag unless colour is opaque.
void FillAll(TARGB8888& img, uint32_t colour) {
    for (int32_t y = 0; y < img.Height(); ++y) std::fill_n(img.Row(y), img.Width(), colour);
    img.SetTransparencyFlag((colour >> 24) != 0xFF);
    img.Touch();
}

// Copies rows [top, bottom) of src's pixels into dst's top-left corner
// (what fits), no blending.
void PasteRows(const TARGB8888& src, TARGB8888& dst, int32_t top, int32_t bottom) {
    if (src.Empty() || dst.Empty()) return;
    const int32_t w = std::min(src.Width(), dst.Width());
    bottom = std::min({bottom, src.Height(), dst.Height()});
    for (int32_t y = std::max(top, 0); y < bottom; ++y)
        std::memcpy(dst.Row(y), src.Row(y), sizeof(uint32_t) * static_cast<size_t>(w));
    dst.Touch();
}

void PasteTopLeft(const TARGB8888& src, TARGB8888& dst) { PasteRows(src, dst, 0, src.Height()); }

// PasteTopLeft of a w x h picture that is not held because all of it is
// `fill`.
void PasteOrFill(const TARGB8888& src, uint32_t fill, int32_t w, int32_t h, TARGB8888& dst) {
    if (!src.Empty()) {
        PasteTopLeft(src, dst);
        return;
    }
    if (dst.Empty()) return;
    w = std::min(w, dst.Width());
    h = std::min(h, dst.Height());
    for (int32_t y = 0; y < h; ++y) std::fill_n(dst.Row(y), w, fill);
    dst.Touch();
}

// True when every pixel of img is the same; colour receives it.
bool UniformColour(const TARGB8888& img, uint32_t& colour) {
    if (img.Empty()) return false;
    colour = img.Row(0)[0];
    for (int32_t y = 0; y < img.Height(); ++y) {
        const uint32_t* row = img.Row(y);
        if (!std::all_of(row, row + img.Width(), [c = colour](uint32_t p) { return p == c; })) return false;
    }
    return true;
}

// True when the extension after the last dot is .b in any letter case. A dot before a later
// backslash belongs to a directory name: `fx\open.B` is a wipe, but `fx.b\open` is not.
bool IsWipeName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('\\', dot) != std::string::npos) return false;
    return AsciiLower(name.substr(dot)) == ".b";
}

std::string Truncated(const std::string& name) { return CutToBytes(name, kMaxName); }

// Kinds 0..5, the colour fade and the wipe are the only ones a saved block may hold; ReadBlock
// refuses any other.
bool ValidKind(uint8_t k) { return k <= 5 || k == tkColourFade || k == tkWipe; }

// The state block as stored.
struct TBlock {
    uint32_t background = 0;
    uint8_t redrawAll = 0;
    std::string name;
    uint8_t kind = 0;
    int32_t progress = 0, duration = 0;
    uint32_t target = 0, start = 0;
    uint8_t blend = 0, effect = 0, stream = 0;
    int32_t layer = 0;
    uint8_t flags[4] = {};
};

// The field order and widths must match ReadBlock, and 2048 zero bytes pad the block after the
// fields.
void WriteBlock(TMemoryStream& s, const TBlock& b) {
    s.WriteU32(b.background);
    s.WriteU8(b.redrawAll);
    WriteShortText(s, kMaxName, b.name);
    s.WriteU8(b.kind);
    s.WriteI32(b.progress);
    s.WriteI32(b.duration);
    s.WriteU32(b.target);
    s.WriteU32(b.start);
    s.WriteU8(b.blend);
    s.WriteU8(b.effect);
    s.WriteU8(b.stream);
    s.WriteI32(b.layer);
    s.Write(b.flags, 4);
    const uint8_t zero[2048] = {};
    s.Write(zero, sizeof zero);
}

TBlock ReadBlock(TMemoryStream& s) {
    // The whole block size is required before any field is read.
    s.Require(TZelGraphic::kStateSize);
    TBlock b;
    b.background = s.ReadU32();
    b.redrawAll = s.ReadU8();
    uint8_t name[kNameField];
    s.Read(name, sizeof name);
    // A stored name longer than 127 bytes is refused rather than cut.
    if (ShortTextOverflows(name, kMaxName))
        throw EStreamError("screen state: wipe file name length " + std::to_string(name[0]) + " > 127");
    b.name = GetShortText(name, kMaxName);
    b.kind = s.ReadU8();
    if (!ValidKind(b.kind)) throw EStreamError("screen state: unknown transition kind " + std::to_string(b.kind));
    b.progress = s.ReadI32();
    b.duration = s.ReadI32();
    b.target = s.ReadU32();
    b.start = s.ReadU32();
    b.blend = s.ReadU8();
    b.effect = s.ReadU8();
    b.stream = s.ReadU8();
    b.layer = s.ReadI32();
    s.Read(b.flags, 4);
    s.Skip(2048);
    return b;
}

// One picture list entry, decoded by the extension of its stored name.
void ReadPicture(TMemoryStream& s, TARGB8888& img, IDialogHost* messages) {
    const std::string name = ReadLenString(s);
    const int32_t n = s.ReadI32();
    // A negative or over-long byte count is refused before any bytes are copied.
    if (n < 0 || static_cast<size_t>(n) > s.Remaining())
        throw EStreamError("screen state: picture \"" + name + "\" claims " + std::to_string(n) + " bytes, " +
                           std::to_string(s.Remaining()) + " remain");
    TMemoryStream picture(s.ReadBytes(static_cast<size_t>(n)));
    LoadFromStream(img, &picture, name, messages);
}

// Writes the layout ReadPicture expects: a length-prefixed name, a 32-bit byte count, then the
// bytes.
void WritePicture(TMemoryStream& s, const std::string& name, const std::vector<uint8_t>& jpeg) {
    WriteLenString(s, name);
    s.WriteI32(static_cast<int32_t>(jpeg.size()));
    s.Write(jpeg.data(), jpeg.size());
}

// A JPEG of the top-left w x h pixels with alpha 255; empty on failure.
std::vector<uint8_t> ScreenJpeg(const TARGB8888& img, int32_t w, int32_t h) {
    TARGB8888 copy;
    CopyTopLeft(img, copy, w, h);
    copy.SetAlphaRect(0, 0, w, h, 255);
    TMemoryStream out;
    if (!SaveJpeg(copy, out, kJpegQuality)) return {};
    return out.TakeBytes();
}

// Reads the rule picture `name` from the game files into rule; false when
// there is no such file. A picture that cannot be decoded raises.
bool ReadRulePicture(IGameFiles* files, const std::string& name, TARGB8888& rule, IDialogHost* messages) {
    // No game files, an empty name or a file that does not open all mean no rule.
    if (!files || name.empty()) return false;
    auto stream = files->OpenGameFile(name);
    if (!stream) return false;
    LoadFromStream(rule, stream.get(), name, messages);
    return true;
}

}  // namespace

// Starts at 800 x 600 with no transition and an opaque black background.
TZelGraphic::TZelGraphic() {
    SetScreenSize(800, 600);
    Reset();
}

TZelGraphic::~TZelGraphic() = default;

void TZelGraphic::SetWipeAnimation(std::unique_ptr<IWipeAnimation> wipe) { wipe_ = std::move(wipe); }

void TZelGraphic::SetScreenSize(int32_t width, int32_t height) {
    // An unchanged size does nothing, so held pictures survive a repeated call.
    if (width == width_ && height == height_) return;
    cells_.SetSize(width, height);
    // The size is read back from the cell renderer, which decides the size it actually keeps.
    width_ = cells_.Width();
    height_ = cells_.Height();
    // The held frozen and output pictures have the old size, so both are dropped and refilled at
    // the new size when next needed.
    ReleaseFrozen(0);
    ReleaseOutput(0);
    outputDirty_.assign(static_cast<size_t>(cells_.BandCount()), 0);
    redrawPending_ = true;
}

TARGB8888& TZelGraphic::EnsureFrozen() {
    if (frozen_.Empty() && width_ > 0 && height_ > 0) frozen_.NewImage(width_, height_, frozenFill_);
    return frozen_;
}

void TZelGraphic::ReleaseFrozen(uint32_t fill) {
    frozen_.Clear();
    frozenFill_ = fill;
}

void TZelGraphic::ReleaseOutput(uint32_t fill) {
    output_.Clear();
    outputFill_ = fill;
}

// Once no whole-screen transition runs, the output image is not read again
// before the next one composes it.
void TZelGraphic::ReleaseUnusedOutput() {
    if (!WholeScreenOutput() && !output_.Empty()) ReleaseOutput(kOpaqueBlack);
}

int32_t TZelGraphic::Level() const {
    // A fade without a duration shows its start until the next Advance ends
    // it; a colour fade to an opaque colour never ends, so without a
    // duration it shows its colour at once rather than its start for ever.
    // A colour fade to a transparent colour ends, so it shows its start.
    if (duration_ <= 0) return kind_ == tkColourFade && (target_ >> 24) != 0 ? 255 : 0;
    // Progress 250 of a 1000 ms duration gives level 250 * 255 / 1000 = 63.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{progress_} * 255 / duration_, 0, 255));
}

uint32_t TZelGraphic::FadeColour() const { return LerpColour(start_, target_, Level()); }

bool TZelGraphic::WholeScreenOutput() const {
    // Frozen screens and wipes are drawn as cells even over the whole screen; only whole-screen
    // fades use the output image.
    return layer_ == kWholeScreen && kind_ != tkNone && kind_ != tkFrozen && kind_ != tkWipe;
}

const TARGB8888& TZelGraphic::OutputImage() const { return WholeScreenOutput() ? output_ : cells_.FrameBuffer(); }

// ---------------------------------------------------------------------------
// Frames

void TZelGraphic::Advance(int32_t elapsedMs) {
    // Progress is clamped to the duration, with the sum taken in 64 bits.
    if (progress_ < duration_)
        progress_ = static_cast<int32_t>(std::min<int64_t>(int64_t{progress_} + elapsedMs, duration_));
    const uint8_t before = kind_;
    const bool done = progress_ >= duration_;
    switch (kind_) {
        case tkFadeIn:
        case tkRuleFadeIn:
            if (done) kind_ = tkNone;
            break;
        case tkFadeOut:
        case tkRuleFadeOut:
            // A finished fade out keeps its picture as a frozen screen. A fade in ends, and a
            // colour fade ends only at a fully transparent colour.
            if (done) kind_ = tkFrozen;
            break;
        case tkColourFade:
            if (done && (target_ >> 24) == 0) kind_ = tkNone;
            break;
        case tkWipe: {
            if (!wipe_) {
                kind_ = tkNone;
                break;
            }
            const int32_t length = wipe_->Length();
            // The wipe plays its own length per duration: a 2000 ms animation given 1000 ms runs
            // at speed 2. With no length or no duration it plays at speed 1.
            const double speed =
                length != 0 && duration_ != 0 ? static_cast<double>(length) / static_cast<double>(duration_) : 1.0;
            // The wipe ends when wipe_->Advance reports that it is finished.
            if (wipe_->Advance(elapsedMs, speed)) kind_ = tkNone;
            break;
        }
        default: break;
    }
    // A change of kind changes what every cell shows, so the whole screen is invalidated and owed.
    if (kind_ != before) {
        cells_.InvalidateAll();
        redrawPending_ = true;
        // A fade in that is over keeps its starting picture for a later fade
        // without a capture; one of a single colour (a capture of a black
        // screen) is kept as that colour alone.
        uint32_t colour = 0;
        if (kind_ == tkNone && UniformColour(frozen_, colour)) ReleaseFrozen(colour);
    }
}

void TZelGraphic::Render(bool drawMode, int32_t layerLimit) {
    // Drops an output image that no whole-screen fade will read, before the frame is drawn.
    ReleaseUnusedOutput();
    // Kinds from tkFrozen to tkRuleFadeOut draw from the frozen image, so it is allocated before
    // they are drawn.
    if (kind_ >= tkFrozen && kind_ <= tkRuleFadeOut) EnsureFrozen();
    if (redrawAll_) cells_.AddRedrawMarker();
    const int32_t level = Level(), inverse = 255 - level;
    // Layer transitions, frozen screens and wipes are added as cells before the cells render; a
    // whole-screen fade is composed afterwards from the rendered frame.
    if (layer_ != kWholeScreen || kind_ == tkFrozen || kind_ == tkWipe) {
        switch (kind_) {
            case tkFrozen:
                cells_.AddImageCell(0, 0, 0, 0, width_, height_, std::min(layer_, kCellLayerCap), 0, &frozen_, 0, 255,
                                    0, 0xFFFFFF, 1);
                break;
            case tkFadeIn:
            case tkFadeOut:
                cells_.AddImageCell(0, 0, 0, 0, width_, height_, layer_, 0, &frozen_, 0,
                                    kind_ == tkFadeIn ? inverse : level, 0, 0xFFFFFF, 2);
                break;
            case tkRuleFadeIn:
            case tkRuleFadeOut:
                cells_.AddRuleCell(0, 0, 0, 0, width_, height_, layer_, 0, &frozen_,
                                   kind_ == tkRuleFadeIn ? inverse : level, 0, 0xFFFFFF, 2);
                break;
            case tkColourFade:
                // Blend indices 0..6 become cell blends 2..8, and any higher index adds no cell.
                if (blendIndex_ <= 6)
                    cells_.AddColourCellARGB(0, 0, width_, height_, layer_, 0, FadeColour(),
                                             static_cast<uint8_t>(2 + blendIndex_));
                break;
            case tkWipe:
                if (wipe_) wipe_->Draw(cells_, std::min(layer_, kCellLayerCap));
                break;
            default: break;
        }
    }
    cells_.Render(background_, drawMode, layerLimit);
    if (WholeScreenOutput()) ComposeOutput(drawMode);
}

// A new output image, a changed key or a changed band count makes the next two composes cover
// every band.
void TZelGraphic::ComposeOutput(bool drawMode) {
    if (output_.Empty()) {
        output_.NewImage(width_, height_, outputFill_);
        outputFullPasses_ = 2;
    }
    const int32_t level = Level(), inverse = 255 - level;
    const bool colour = kind_ == tkColourFade;
    // A colour fade reads no frozen picture and the other kinds no fade colour. Each keeps the
    // unused part of the key at 0, so that part cannot force a recompose.
    const TOutputKey key{kind_, blendIndex_, level, colour ? 0 : frozen_.ContentSerial(), colour ? FadeColour() : 0};
    if (!(key == outputKey_)) {
        outputKey_ = key;
        outputFullPasses_ = 2;
    }
    const int32_t bands = cells_.BandCount();
    if (outputDirty_.size() != static_cast<size_t>(bands)) {
        outputDirty_.assign(static_cast<size_t>(bands), 0);
        outputFullPasses_ = 2;
    }
    const bool full = outputFullPasses_ > 0;
    if (full) --outputFullPasses_;

    TInterlacePass pass(output_, drawMode, cells_.FrameParity());
    const TARGB8888& frame = cells_.FrameBuffer();
    auto compose = [&](int32_t top, int32_t bottom) {
        switch (kind_) {
            case tkFadeIn:
            case tkFadeOut:
                frozen_.CrossFade(output_, frame, 0, top, 0, top, width_, bottom, kind_ == tkFadeIn ? inverse : level);
                break;
            case tkRuleFadeIn:
            case tkRuleFadeOut:
                // Level 0 draws nothing: the live frame shows (not the black
                // of a released output image).
                if ((kind_ == tkRuleFadeIn ? inverse : level) < 1) PasteRows(frame, output_, top, bottom);
                else
                    frozen_.RuleCrossFade(output_, frame, 0, top, 0, top, width_, bottom,
                                          kind_ == tkRuleFadeIn ? inverse : level);
                break;
            case tkColourFade:
                if (blendIndex_ <= 6)
                    frame.ColourBlendTo(output_, 0, top, width_, bottom, FadeColour(),
                                        static_cast<uint8_t>(2 + blendIndex_));
                else PasteRows(frame, output_, top, bottom);  // an unknown blend draws nothing over the frame
                break;
            default: break;
        }
    };
    // Composed bands are marked for the row parity this frame draws, or for both parities (3)
    // outside draw mode, so that Present knows what is new.
    const uint8_t rows = drawMode ? static_cast<uint8_t>(1u << cells_.FrameParity()) : uint8_t{3};
    constexpr int32_t kBand = TARGB8888CellDraw::kBandRows;
    // Consecutive bands that need composing are merged into one call: bands 2 to 4 compose rows 2
    // * kBand up to 5 * kBand, cut at the screen height.
    for (int32_t i = 0; i < bands;) {
        if (!full && !cells_.BandRedrawn(i)) {
            ++i;
            continue;
        }
        const int32_t first = i;
        while (i < bands && (full || cells_.BandRedrawn(i))) outputDirty_[static_cast<size_t>(i++)] |= rows;
        compose(first * kBand, std::min(i * kBand, height_));
    }
}

void TZelGraphic::Present(IDisplayDevice& device, bool forceFull, bool drawMode) {
    bool shown = false;
    if (WholeScreenOutput()) {
        // A pending redraw or a forced present sends the whole output image.
        bool all = forceFull || redrawPending_;
        if (output_.Empty()) {
            output_.NewImage(width_, height_, outputFill_);
            outputFullPasses_ = 2;  // nothing of this transition is composed yet
            all = true;
        }
        int pitch = 0;
        if (uint32_t* pixels = device.Lock(&pitch)) {
            TLockedSurface surface;
            surface.pixels = pixels;
            surface.pitch = pitch;
            surface.width = device.ScreenWidth();
            surface.height = device.ScreenHeight();
            surface.bitDepth = 32;
            const int32_t parity = cells_.FrameParity();
            surface.parity = drawMode ? parity : -1;
            // Only the bands composed since they were last shown go up.
            const uint8_t rows = drawMode ? static_cast<uint8_t>(1u << parity) : uint8_t{3};
            auto show = [&](int32_t top, int32_t bottom) {
                output_.CopyToSurface(&surface, 0, top, 0, top, width_, bottom);
                if (drawMode) device.MarkRowsOfParity(top, bottom, parity);
                else device.MarkRows(top, bottom);
            };
            constexpr int32_t kBand = TARGB8888CellDraw::kBandRows;
            const auto bands = static_cast<int32_t>(outputDirty_.size());
            // When all is set, the whole image goes up in one copy, and the loop below only clears
            // each band's bits for this parity.
            if (all) show(0, height_);
            for (int32_t i = 0; i < bands;) {
                if (all || (outputDirty_[static_cast<size_t>(i)] & rows) == 0) {
                    outputDirty_[static_cast<size_t>(i++)] &= static_cast<uint8_t>(~rows);
                    continue;
                }
                const int32_t first = i;
                while (i < bands && (outputDirty_[static_cast<size_t>(i)] & rows) != 0)
                    outputDirty_[static_cast<size_t>(i++)] &= static_cast<uint8_t>(~rows);
                show(first * kBand, std::min(i * kBand, height_));
            }
            device.Unlock();
            device.Present(false);
            shown = true;
        }
    } else {
        // A layer transition, or none at all, presents the cell renderer's bands directly.
        shown = cells_.PresentBands(device, redrawPending_ || forceFull, drawMode);
    }
    // A present that could not lock the back buffer still owes the whole frame.
    if (shown) redrawPending_ = false;
}

// ---------------------------------------------------------------------------
// Transitions

void TZelGraphic::StartTransition() {
    // Every start resets the wipe, forgets the rule or wipe name and restarts progress; the caller
    // then sets the kind, layer and duration.
    if (wipe_) wipe_->Reset();
    wipeName_.clear();
    progress_ = 0;
    redrawPending_ = true;
}

// Only the rule's alpha enters the frozen picture, so its colours stay those of the capture.
bool TZelGraphic::LoadRule(const std::string& name) {
    TARGB8888 rule;
    if (!ReadRulePicture(files_, name, rule, messages_)) return false;
    TARGB8888& frozen = EnsureFrozen();
    frozen.CopyAlpha(rule);
    frozen.UpdateTransparency();
    frozen.Touch();
    return true;
}

void TZelGraphic::Capture(int32_t layer) {
    // A screen that is already frozen stays as it is.
    if (kind_ == tkFrozen) return;
    StartTransition();
    // Drawing goes through the installed draw_ callback when there is one, otherwise through
    // Render.
    auto draw = [this](int32_t limit) {
        if (draw_) draw_(false, true, limit);
        else Render(false, limit);
    };
    // The screen is drawn up to the capture layer and copied; then it is drawn whole again so that
    // the live frame shows every layer.
    draw(layer);
    CopyTopLeft(cells_.FrameBuffer(), frozen_, width_, height_);
    if (layer != kWholeScreen) draw(kWholeScreen);
    // The capture is made opaque so that it hides everything beneath its cell.
    frozen_.SetAlphaRect(0, 0, width_, height_, 255);
    frozen_.SetTransparencyFlag(false);
    frozen_.Touch();
    kind_ = tkFrozen;
    layer_ = layer;
    duration_ = 0;
    target_ = kOpaqueBlack;
    blendIndex_ = 0;
}

void TZelGraphic::EndTransition() {
    // The frame is asked for only when something goes into it: a screen
    // that never showed anything keeps no frame in memory.
    if (kind_ == tkFrozen) {
        PasteOrFill(frozen_, frozenFill_, width_, height_, cells_.FrameBuffer());
    } else if ((kind_ == tkFadeOut || kind_ == tkRuleFadeOut || kind_ == tkColourFade) && layer_ == kWholeScreen) {
        // The output image is what was shown only for a whole-screen transition.
        PasteOrFill(output_, outputFill_, width_, height_, cells_.FrameBuffer());
    }
    cells_.InvalidateAll();
    if (wipe_) wipe_->Reset();
    progress_ = 0;
    layer_ = kWholeScreen;
    kind_ = tkNone;
    duration_ = 0;
    target_ = 0;
    blendIndex_ = 0;
    redrawAll_ = false;
    // Both pictures are dropped and stand for opaque black until they are needed again.
    ReleaseFrozen(kOpaqueBlack);
    ReleaseOutput(kOpaqueBlack);
    redrawPending_ = true;
}

void TZelGraphic::StartWipe(int32_t duration, int32_t layer, const std::string& name) {
    layer_ = layer;
    duration_ = duration;
    progress_ = 0;
    if (!wipe_ || !wipe_->Begin(name, effectChannel_, streamChannel_)) {
        // Nothing can play the animation: the plain fade in.
        kind_ = tkFadeIn;
        return;
    }
    wipeName_ = Truncated(name);
    kind_ = tkWipe;
    // The animation's first picture seeds the frozen image that the wipe starts from.
    if (const TARGB8888* first = wipe_->FirstPicture()) {
        TARGB8888& frozen = EnsureFrozen();
        PasteTopLeft(*first, frozen);
        frozen.UpdateTransparency();
    }
}

void TZelGraphic::FadeIn(int32_t duration, int32_t layer, const std::string& name) {
    const bool wipe = !name.empty() && IsWipeName(name);
    // The rule picture is read first, so that one that cannot be decoded
    // raises before anything changed.
    TARGB8888 rule;
    const bool haveRule = !wipe && ReadRulePicture(files_, name, rule, messages_);
    StartTransition();
    layer_ = layer;
    duration_ = duration;
    // No name means a plain fade and a .b name a wipe. Any other name starts a rule fade, which,
    // when no rule file is read, keeps the frozen alpha it already had.
    if (name.empty()) {
        kind_ = tkFadeIn;
    } else if (wipe) {
        StartWipe(duration, layer, name);
    } else {
        kind_ = tkRuleFadeIn;
        wipeName_ = Truncated(name);
        if (haveRule) {
            TARGB8888& frozen = EnsureFrozen();
            frozen.CopyAlpha(rule);
            frozen.UpdateTransparency();
            frozen.Touch();
        }
    }
}

void TZelGraphic::FadeOut(int32_t duration, int32_t layer, const std::string& name) {
    if (!name.empty() && IsWipeName(name)) return;  // an animated wipe only fades in
    TARGB8888 rule;
    // An empty name finds no file, so a plain fade out reads nothing.
    const bool haveRule = ReadRulePicture(files_, name, rule, messages_);
    StartTransition();
    layer_ = layer;
    duration_ = duration;
    if (name.empty()) {
        kind_ = tkFadeOut;
    } else {
        kind_ = tkRuleFadeOut;
        wipeName_ = Truncated(name);
        if (haveRule) {
            TARGB8888& frozen = EnsureFrozen();
            frozen.CopyAlpha(rule);
            frozen.UpdateTransparency();
            frozen.Touch();
        }
    }
}

void TZelGraphic::ColourFade(int32_t duration, int32_t layer, uint8_t blendIndex, uint32_t colour) {
    StartTransition();
    // The previous target becomes the start, so a colour fade continues from where the last one
    // was heading.
    start_ = target_;
    target_ = colour;
    kind_ = tkColourFade;
    layer_ = layer;
    duration_ = duration;
    blendIndex_ = blendIndex;
}

// Zeroes the stored fields without touching any picture; Reset then releases the pictures through
// EndTransition.
void TZelGraphic::ClearState() {
    background_ = 0;
    redrawAll_ = false;
    wipeName_.clear();
    kind_ = tkNone;
    progress_ = duration_ = 0;
    target_ = start_ = 0;
    blendIndex_ = effectChannel_ = streamChannel_ = 0;
    layer_ = 0;
}

void TZelGraphic::Reset() {
    ClearState();
    EndTransition();
    cells_.Clear();
    if (wipe_) wipe_->Reset();
    // The background ends opaque black, not the 0 that ClearState left.
    background_ = kOpaqueBlack;
}

// ---------------------------------------------------------------------------
// Saved games

void TZelGraphic::SaveState(TMemoryStream& s) {
    TBlock b;
    b.background = background_;
    b.redrawAll = redrawAll_ ? 1 : 0;
    b.name = wipeName_;
    b.kind = kind_;
    b.progress = progress_;
    b.duration = duration_;
    b.target = target_;
    b.start = start_;
    b.blend = blendIndex_;
    b.effect = effectChannel_;
    b.stream = streamChannel_;
    b.layer = layer_;
    // The pictures are taken from copies with alpha 255, so that saving does
    // not disturb a running rule fade (whose rule lives in the frozen alpha).
    std::vector<uint8_t> capture, buffer;
    // A plain screen or a colour fade has no frozen picture worth saving.
    if (kind_ != tkNone && kind_ != tkColourFade) {
        capture = ScreenJpeg(frozen_, width_, height_);
        // A flag marks each picture that encoded, and a failed JPEG is left out.
        b.flags[0] = capture.empty() ? 0 : 1;
    }
    buffer = ScreenJpeg(cells_.FrameBuffer(), width_, height_);
    b.flags[1] = buffer.empty() ? 0 : 1;
    WriteBlock(s, b);
    // Writes in the order block, wipe state, capture, buffer; LoadState reads them back in that
    // order.
    if (wipe_) wipe_->SaveState(s);
    if (b.flags[0]) WritePicture(s, "Capture.jpg", capture);
    if (b.flags[1]) WritePicture(s, "Buffer.jpg", buffer);
}

void TZelGraphic::LoadState(TMemoryStream& s) {
    // Everything is read and decoded into locals before any of the compositor's own fields change,
    // so a throw leaves those fields as they were.
    const TBlock b = ReadBlock(s);
    if (wipe_) wipe_->LoadState(s);
    TARGB8888 frozenPicture, framePicture, rule;
    if (b.flags[0]) ReadPicture(s, frozenPicture, messages_);
    if (b.flags[1]) ReadPicture(s, framePicture, messages_);
    const bool haveRule =
        (b.kind == tkRuleFadeIn || b.kind == tkRuleFadeOut) && ReadRulePicture(files_, b.name, rule, messages_);

    // Everything was read: the compositor takes the saved state. The wipe
    // already holds its own, which the reset must not end.
    auto wipe = std::move(wipe_);
    Reset();
    wipe_ = std::move(wipe);
    background_ = b.background;
    redrawAll_ = b.redrawAll != 0;
    wipeName_ = b.name;
    kind_ = b.kind;
    progress_ = b.progress;
    duration_ = b.duration;
    target_ = b.target;
    start_ = b.start;
    blendIndex_ = b.blend;
    effectChannel_ = b.effect;
    streamChannel_ = b.stream;
    layer_ = b.layer;

    // The frozen image stays released (opaque black, as Reset left it)
    // unless the saved state puts something into it.
    const TARGB8888* first = kind_ == tkWipe && wipe_ ? wipe_->FirstPicture() : nullptr;
    // The order matters: the saved capture goes in first, then the rule's alpha over it, then a
    // wipe's first picture over everything.
    if (b.flags[0] || haveRule || first) {
        TARGB8888& frozen = EnsureFrozen();
        PasteTopLeft(frozenPicture, frozen);
        if (haveRule) frozen.CopyAlpha(rule);
        if (first) PasteTopLeft(*first, frozen);
        frozen.UpdateTransparency();
        frozen.Touch();
    }
    TARGB8888& frame = cells_.FrameBuffer();
    // The frame is cleared to opaque black first, so a missing or smaller saved picture leaves
    // black around it.
    FillAll(frame, kOpaqueBlack);
    PasteTopLeft(framePicture, frame);
    cells_.InvalidateAll();
    redrawPending_ = true;
}

// Saves what is on screen (the output image during a whole-screen fade, otherwise the frame) as an
// opaque BMP.
bool TZelGraphic::SaveScreenBmp(TMemoryStream& s) const {
    TARGB8888 copy;
    CopyTopLeft(OutputImage(), copy, width_, height_);
    copy.SetAlphaRect(0, 0, width_, height_, 255);
    return SaveBmp(copy, s);
}

}  // namespace zel
