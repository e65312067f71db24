// The control codes of message text and the ruby code.
#include <algorithm>

#include "anim/MessageLib.h"
#include "anim/MessageText.h"
#include "base/IntMath.h"
#include "base/SjisText.h"
#include "graphics/ARGB8888Font.h"

namespace zel {

using namespace message_text;

namespace {

// Multiplies in 64 bits, truncates toward zero and saturates to int32, so Percent(20, 150) is 30
// and Percent(7, 50) is 3.
int32_t Percent(int32_t value, int64_t percent) { return SatInt32(int64_t{value} * percent / 100); }

}  // namespace

// Lowercases the first item as the code's name and dispatches on it. Each code first checks its
// own bit in disabled_ (byte, bit) and is then skipped as done. An unknown name also returns true,
// so the only false comes from "rb".
bool TMessageLib::ExecuteCode(std::string_view code) {
    const std::vector<std::string_view> items = CodeItems(code);
    const std::string name = AsciiLower(items[0]);
    const size_t argc = items.size() - 1;
    // Argument i (from 0); def when missing or not a number.
    auto arg = [&](size_t i, int64_t def) -> int32_t {
        // CodeNumber is handed def, so an argument that is missing or not a number reads as def.
        return static_cast<int32_t>(i + 1 < items.size() ? CodeNumber(items[i + 1], def) : def);
    };
    auto has = [&](size_t i) { return i + 1 < items.size() && !items[i + 1].empty(); };
    auto off = [&](int byte, int bit) { return (disabled_[static_cast<size_t>(byte)] >> bit & 1) != 0; };
    // True for a bare code or one whose single argument is empty; the toggling codes then swap
    // with their previous value.
    const bool none = argc == 0 || (argc == 1 && items[1].empty());

    // "nn" and "nnp" use bit 1, "n" and "np" bit 0. A "p" suffix measures the advance as a percent
    // of the scaled character height plus line pitch: with a scaled total of 32, "np,50" advances
    // 16.
    if (name == "n" || name == "np" || name == "nn" || name == "nnp") {
        const bool nn = name[1] == 'n';
        if (off(0, nn ? 1 : 0)) return true;
        int32_t advance = arg(0, 0);
        if (name.back() == 'p') advance = Percent(SatInt32(int64_t{Scaled(charH_)} + Scaled(pitchY_)), arg(0, 100));
        NewLine(advance);
        // The double forms also return to the start of the line.
        if (nn) Along() = 0;
        // A line break the text asks for parts words when the page is spoken.
        if (speaksPages_ && !spoken_.empty() && spoken_.back() != ' ') spoken_ += ' ';
    } else if (name == "pi" || name == "pip") {
        if (off(0, 2)) return true;
        // "pip" scales both pitches by percents, a bare "pi" swaps with the previous pair so a
        // second bare "pi" swaps back, and "pi,x,y" sets absolute pitches (32 by default).
        if (name == "pip") {
            prevPitchX_ = pitchX_;
            prevPitchY_ = pitchY_;
            pitchX_ = Percent(pitchX_, arg(0, 100));
            pitchY_ = Percent(pitchY_, arg(1, 100));
        } else if (none) {
            std::swap(pitchX_, prevPitchX_);
            std::swap(pitchY_, prevPitchY_);
        } else {
            prevPitchX_ = pitchX_;
            prevPitchY_ = pitchY_;
            pitchX_ = arg(0, 32);
            pitchY_ = arg(1, 32);
        }
        // Keeps the pen at least one scaled line pitch inside the edge the lines start from: the
        // top in horizontal text, the right (layer width minus pitch) in vertical text.
        if (!vertical_) penY_ = std::max(penY_, Scaled(pitchY_));
        else penX_ = SatInt32(std::min<int64_t>(penX_, int64_t{layer_.Width()} - Scaled(pitchY_)));
    } else if (name == "c") {
        if (off(0, 3)) return true;
        if (none) {
            std::swap(colour_, prevColour_);
        } else {
            prevColour_ = colour_;
            // A colour that is not a number reads as -1, that is 0xFFFFFFFF.
            colour_ = static_cast<uint32_t>(CodeNumber(items[1], -1));
        }
    } else if (name == "s" || name == "sp") {
        if (off(0, 4)) return true;
        if (none) {
            std::swap(charW_, prevCharW_);
            std::swap(charH_, prevCharH_);
        } else {
            // Both sizes are computed before the previous ones are saved, so "sp" scales the sizes
            // in use.
            const int32_t w = name == "sp" ? Percent(charW_, arg(0, 100)) : arg(0, 32);
            const int32_t h = name == "sp" ? Percent(charH_, arg(1, 100)) : arg(1, 32);
            prevCharW_ = charW_;
            prevCharH_ = charH_;
            charW_ = w;
            charH_ = h;
        }
    } else if (name == "p" || name == "pp") {
        if (off(0, 5)) return true;
        // "pp" takes percents of the area: with areaW_ 640, "pp,50,0" puts the pen at x 320.
        // Either way the pen is clamped into the area.
        int32_t x = arg(0, 0), y = arg(1, 0);
        if (name == "pp") {
            x = Percent(areaW_, x);
            y = Percent(areaH_, y);
        }
        penX_ = std::clamp(x, 0, areaW_);
        penY_ = std::clamp(y, 0, areaH_);
        hangCount_ = 0;
    } else if (name == "f") {
        if (off(0, 6)) return true;
        if (none) {
            std::swap(font_, prevFont_);
        } else {
            const int32_t slot = arg(0, -1);
            // Only slots 0..7 are taken; any other leaves both the font and its previous value as
            // they were.
            if (slot >= 0 && slot < 8) {
                prevFont_ = font_;
                font_ = slot;
            }
        }
    } else if (name == "w") {
        // Ignored in instant mode; a negative wait becomes 0, a missing one 100.
        if (off(0, 7) || instant_) return true;
        wait_ = std::max(0, arg(0, 100));
    } else if (name == "spd") {
        if (off(1, 0)) return true;
        speed_ = arg(0, -1);
    } else if (name == "rpi") {
        if (off(1, 1)) return true;
        rubyPitchX_ = arg(0, 0);
        rubyPitchY_ = arg(1, 0);
    } else if (name == "rs") {
        if (off(1, 2)) return true;
        rubyW_ = none ? 12 : arg(0, 32);
        rubyH_ = none ? 12 : arg(1, 32);
    } else if (name == "rb") {
        // Needs a base and a ruby; the ruby is the rest of the code from its third item. Ruby's
        // false is passed on.
        if (off(1, 3) || argc < 2) return true;
        return Ruby(items[1], CodeRest(code, 2));
    } else if (name == "rp") {
        if (off(1, 4)) return true;
        rubyOffX_ = none ? 0 : arg(0, 0);
        rubyOffY_ = none ? -12 : arg(1, 0);
    } else if (name == "rf") {
        if (off(1, 5)) return true;
        // A slot outside the font table is ignored like one of "f".
        const int32_t slot = none ? 7 : arg(0, -1);
        if (slot >= 0 && slot < 8) rubyFont_ = slot;
    } else if (name == "rc") {
        if (off(1, 6)) return true;
        // The previous ruby colour is saved even for the bare form, which sets 0xFFFFFFFF.
        prevRubyColour_ = rubyColour_;
        rubyColour_ = none ? 0xFFFFFFFF : static_cast<uint32_t>(CodeNumber(items[1], -1));
    } else if (name == "i" || name == "ip") {
        // "ip" moves in percents of the scaled character width plus pitch; afterwards the pen is
        // kept at or past 0 on both axes.
        if (off(2, 0) || !has(0)) return true;
        int64_t by = arg(0, 0);
        if (name == "ip") by = by * (int64_t{Scaled(charW_)} + Scaled(pitchX_)) / 100;
        Along() = SatInt32(int64_t{Along()} + by);
        penX_ = std::max(0, penX_);
        penY_ = std::max(0, penY_);
    } else if (name == "pc" || name == "pr") {
        const bool centre = name == "pc";
        if (off(2, centre ? 1 : 2) || !has(0)) return true;
        const std::string_view text = CodeRest(code, 1);
        const int64_t extent = AlongExtent(), width = TextWidth(text);
        // Centres the text in the extent, or right-aligns it one character width short of the end,
        // never before 0: with extent 600, text 200 and width 20, "pc" gives 200 and "pr" 380.
        Along() = SatInt32(std::max<int64_t>(0, centre ? (extent - width) / 2 : extent - width - Scaled(charW_)));
        QueueSide(text);
    } else if (name == "lim") {
        if (off(2, 4) || !has(0)) return true;
        // Restarts the count that Ruby compares with the limit.
        limit_ = arg(0, 0);
        sinceLimit_ = 0;
    }
    return true;
}

namespace {

// Width of a ruby or its base: each character its pitch plus its cell (half
// the cell for a one-byte character), and one pitch more.
int64_t RubyWidth(std::string_view s, int64_t cell, int64_t pitch) {
    // With cell 20 and pitch 2, the one-byte string "ab" gives 2 × (2 + 10) + 2 = 26.
    int64_t w = 0;
    for (size_t i = 0; i < s.size(); i = NextCharPos(s, i)) w += pitch + (CharLen(s, i) == 2 ? cell : cell / 2);
    return s.empty() ? 0 : w + pitch;
}

}  // namespace

bool TMessageLib::Ruby(std::string_view base, std::string_view ruby) {
    // Nothing is drawn when the area is empty or one more character would pass a non-zero limit.
    if (AreaEmpty() || (limit_ != 0 && int64_t{limit_} < int64_t{sinceLimit_} + Scaled(charW_))) return true;
    // With either half empty, the base is queued as plain text.
    if (base.empty() || ruby.empty()) {
        QueueSide(base);
        return true;
    }
    // The base wraps and turns the page as one character would. The reading
    // does not wait for a running wait: only the base's characters do.
    if ((charsOnLine_ > 0 || PenPastLineStart()) && Overflows(base.size())) {
        NewLine(0);
        return false;
    }
    if (PageFull(charsOnLine_ == 0)) return false;
    if (!vertical_) {
        const int64_t b = RubyWidth(base, Scaled(charW_), Scaled(pitchX_)),
                      r = RubyWidth(ruby, Scaled(rubyW_), Scaled(rubyPitchX_));
        int64_t x, gap;
        // A ruby wider than its base is centred over it with its own pitch. Otherwise its
        // characters spread evenly: base 100, two characters of 20 give gap 20, the first at pen +
        // offset + 20.
        if (b < r) {
            x = int64_t{penX_} + Scaled(rubyOffX_) + (b - r) / 2;
            gap = Scaled(rubyPitchX_);
        } else {
            const int64_t n = CharCount(ruby);
            gap = (b - n * Scaled(rubyW_)) / (n + 1);
            x = int64_t{penX_} + Scaled(rubyOffX_) + gap;
        }
        x = std::max<int64_t>(0, x);
        const int64_t y = int64_t{penY_} + Scaled(rubyOffY_);
        for (size_t i = 0; i < ruby.size(); i = NextCharPos(ruby, i)) {
            const std::string_view ch = ruby.substr(i, CharLen(ruby, i));
            const TTextSize size =
                DrawGlyphs(ch, SatInt32(x), SatInt32(y), Scaled(rubyW_), Scaled(rubyH_), rubyColour_, rubyFont_);
            GrowUsed(x, y, x + size.width + 2, y + Scaled(rubyH_) + 2);
            x += size.width + gap;
        }
    } else {
        // Vertical spans come from byte counts halved, so a two-byte character counts one full
        // cell. The ruby offsets swap axes, as do the glyph width and height.
        const int64_t baseSpan = int64_t(base.size()) * (int64_t{Scaled(charW_)} + Scaled(pitchX_)) / 2;
        const int64_t rubySpan = (int64_t(ruby.size()) - 1) * (int64_t{Scaled(rubyW_)} + Scaled(rubyPitchX_)) / 2;
        const int64_t x = int64_t{penX_} + Scaled(rubyOffY_);
        int64_t y = std::max<int64_t>(0, int64_t{penY_} + Scaled(rubyOffX_) + (baseSpan - rubySpan) / 2);
        for (size_t i = 0; i < ruby.size(); i = NextCharPos(ruby, i)) {
            const std::string_view ch = ruby.substr(i, CharLen(ruby, i));
            const TTextSize size =
                DrawGlyphs(ch, SatInt32(x), SatInt32(y), Scaled(rubyH_), Scaled(rubyW_), rubyColour_, rubyFont_);
            GrowUsed(x, y, x + Scaled(rubyH_) + 2, y + size.height + 2);
            y += size.height + Scaled(rubyPitchX_);
        }
    }
    // The ruby is on the layer before the base joins the queue.
    layer_.Touch();
    QueueSide(base);
    return true;
}

}  // namespace zel
