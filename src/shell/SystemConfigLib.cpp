/*
 * Keeps the run's two settings records and the message table as shared statics, reads and rewrites
 * "name=value" settings text, and maps its keys onto TSystemData. TSettingsText holds the text as
 * a list of lines: lookups take the first line whose name matches without regard to ASCII case,
 * Set replaces or appends, and Remove drops every match. The Load functions assign every field
 * they cover, taking each key's own default when the key is absent or does not parse.
 * SaveUserSettingsFile starts from the file's current lines, so keys it does not own survive.
 * LoadFontTable must run before ApplyFontSettings, which resolves each slot's name against the
 * lists it built.
 */
#include "shell/SystemConfigLib.h"

#include <algorithm>
#include <cstdio>

#include "base/AtomicFile.h"
#include "base/MemStream.h"
#include "base/NameValueText.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "graphics/FontSlots.h"
#include "platform/SystemFonts.h"
#include "storage/GameFiles.h"

namespace zel {

// A function-local static, built on first call; every caller shares this one record for the run.
TSystemData& ActiveSettings() {
    static TSystemData rec;
    return rec;
}

TSystemData& DefaultSettings() {
    static TSystemData rec;
    return rec;
}

// One table for the run; Load replaces its whole contents.
TMessageTable& Messages() {
    static TMessageTable table;
    return table;
}

namespace {

// Each line becomes an owned string, so the object does not depend on the caller's buffer.
std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::string_view line : SplitLines(text)) lines.emplace_back(line);
    return lines;
}

// Only spaces and tabs are stripped; any other character stays in the value.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Name part of a "name=value" line, or nullopt when the line is no entry.
std::optional<std::string_view> LineKey(std::string_view line) {
    const auto entry = SplitNameValue(line);
    return entry ? std::optional<std::string_view>(entry->first) : std::nullopt;
}

// fmt must hold a single %d; results longer than 63 characters are cut. For example,
// ("Font[%d].AA", 3) gives "Font[3].AA".
std::string Indexed(const char* fmt, int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, i);
    return buf;
}

}  // namespace

// Accepts an optional sign, then "$" or "0x" hexadecimal or plain decimal digits, with blanks
// trimmed. An empty text, a bare sign or prefix, or any other character gives nullopt.
std::optional<int64_t> ParseSettingInt(std::string_view v) {
    v = Trim(v);
    if (v.empty()) return std::nullopt;
    bool neg = false;
    if (v.front() == '-' || v.front() == '+') {
        neg = v.front() == '-';
        v.remove_prefix(1);
    }
    uint64_t acc = 0;
    int base = 10;
    if (!v.empty() && v.front() == '$') {
        base = 16;
        v.remove_prefix(1);
    } else if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    if (v.empty()) return std::nullopt;
    for (char c : v) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        // Checks before multiplying, so acc * base + d never passes 64 bits; a longer number gives
        // nullopt.
        if (acc > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return std::nullopt;
        acc = acc * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    // A decimal value must fit int64_t, and a negative one may reach one more, so
    // "-9223372036854775808" parses. Hexadecimal skips this check, so "$FFFFFFFFFFFFFFFF" reads
    // back as -1.
    if (base == 10 && acc > static_cast<uint64_t>(INT64_MAX) + (neg ? 1u : 0u)) return std::nullopt;
    const int64_t val = static_cast<int64_t>(acc);
    // The negation is done in unsigned arithmetic, so the lowest int64_t value does not overflow.
    return neg ? static_cast<int64_t>(0 - static_cast<uint64_t>(val)) : val;
}

TSettingsText::TSettingsText(std::string_view text) : lines_(TextLines(text)) {}

// A linear scan that skips lines that are not entries. It returns the first matching index, or -1.
int TSettingsText::Find(std::string_view key) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const auto k = LineKey(lines_[i]);
        if (k && EqualsNoCase(*k, key)) return static_cast<int>(i);
    }
    return -1;
}

std::optional<std::string> TSettingsText::Value(std::string_view key) const {
    const int i = Find(key);
    if (i < 0) return std::nullopt;
    const std::string& line = lines_[static_cast<size_t>(i)];
    // The value is everything after the first '=', untrimmed; Int and Bool trim it themselves.
    return std::string(line.substr(line.find('=') + 1));
}

// A missing key and an unparsable value both give nullopt.
std::optional<int64_t> TSettingsText::Int(std::string_view key) const {
    const auto v = Value(key);
    return v ? ParseSettingInt(*v) : std::nullopt;
}

// Only TRUE or FALSE count, in any case and around blanks. "1" or "yes" gives nullopt.
std::optional<bool> TSettingsText::Bool(std::string_view key) const {
    const auto v = Value(key);
    if (!v) return std::nullopt;
    const std::string_view t = Trim(*v);
    if (EqualsNoCase(t, "TRUE")) return true;
    if (EqualsNoCase(t, "FALSE")) return false;
    return std::nullopt;
}

// The key is written as the caller spells it. Only the first match is replaced; later duplicates
// stay, but Value never sees them.
void TSettingsText::Set(std::string_view key, std::string_view value) {
    std::string line(key);
    line += '=';
    line += value;
    const int i = Find(key);
    if (i >= 0) lines_[static_cast<size_t>(i)] = std::move(line);
    else lines_.push_back(std::move(line));
}

void TSettingsText::Remove(std::string_view key) {
    // Walks backwards so each erase shifts only lines that have already been checked.
    for (size_t i = lines_.size(); i-- > 0;) {
        const auto k = LineKey(lines_[i]);
        if (k && EqualsNoCase(*k, key)) lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(i));
    }
}

// Every line, the last included, ends in CR LF; no lines give an empty string.
std::string TSettingsText::Text() const {
    std::string out;
    for (const auto& l : lines_) {
        out += l;
        out += "\r\n";
    }
    return out;
}

namespace {

// A 32-bit setting: a decimal value outside the 32-bit range is no integer
// and takes the default (wrapped, it would be written back as a plausible
// wrong setting); a hexadecimal one of up to 32 bits keeps its bits
// ("$FFFFFFFF" is -1).
void ReadInt(const TSettingsText& t, std::string_view key, int32_t& field, int32_t def) {
    const auto v = t.Int(key);
    if (!v) {
        field = def;
    } else if (*v >= INT32_MIN && *v <= INT32_MAX) {
        field = static_cast<int32_t>(*v);
    } else {
        // Int has lost the spelling, so the raw text is read again to tell hexadecimal from
        // decimal.
        const std::string raw = t.Value(key).value_or(std::string());
        const bool hex = raw.find('$') != std::string::npos || raw.find("0x") != std::string::npos ||
                         raw.find("0X") != std::string::npos;
        // For example, "$FFFFFFFF" gives 4294967295, whose bits make -1, while decimal
        // "4294967295" takes def. A negative value out of range is never kept.
        field = hex && *v > 0 && *v <= UINT32_MAX ? static_cast<int32_t>(static_cast<uint32_t>(*v)) : def;
    }
}

// A missing key, or any value other than TRUE or FALSE, takes def.
void ReadBool(const TSettingsText& t, std::string_view key, bool& field, bool def) {
    field = t.Bool(key).value_or(def);
}

// A missing key gives "", so a string field absent from the text ends up empty.
std::string ReadStr(const TSettingsText& t, std::string_view key) { return t.Value(key).value_or(std::string()); }

}  // namespace

void LoadSystemSettings(TSystemData& r, std::string_view text) {
    const TSettingsText t(text);
    // Sizes above 16384 also fall back, after the read; for example, ScreenWidth=20000 becomes
    // 800.
    ReadInt(t, "ScreenWidth", r.ScreenWidth, 800);
    ReadInt(t, "ScreenHeight", r.ScreenHeight, 600);
    // A screen size of 0 or below cannot be shown: fall back to the default.
    if (r.ScreenWidth <= 0 || r.ScreenWidth > 16384) r.ScreenWidth = 800;
    if (r.ScreenHeight <= 0 || r.ScreenHeight > 16384) r.ScreenHeight = 600;
    r.GameTitle = ReadStr(t, "GameTitle");
    r.FormCaption = ReadStr(t, "FormCaption");
    {
        // CodeKey has no 32-bit check: it keeps only the low 24 bits of whatever parses. For
        // example, "$1000001" becomes 1 and -1 becomes 16777215.
        const auto v = t.Int("CodeKey");
        r.CodeKey = static_cast<int32_t>((v ? *v : 46203) & 0xFFFFFF);
    }
    ReadInt(t, "MinimizeSystemStop", r.MinimizeSystemStop, 0);
    r.FormCloseEventLabel = ReadStr(t, "FormCloseEventLabel");
    ReadInt(t, "ThumWidth", r.ThumWidth, 128);
    ReadInt(t, "ThumHeight", r.ThumHeight, 96);
    for (int i = 0; i < 16; ++i) {
        // "path,name" with blanks dropped and "//" ending the text.
        const std::string v = ReadStr(t, Indexed("DLLObject[%d]", i));
        std::string fields[2];
        int f = 0;
        // Steps a whole character at a time, so a byte inside a two-byte Shift-JIS character is
        // never taken for a blank, slash or comma.
        for (size_t k = 0; k < v.size(); k = NextCharPos(v, k)) {
            const size_t n = CharLen(v, k);
            const char c = v[k];
            if (n == 1 && (c == ' ' || c == '\t')) continue;
            if (n == 1 && c == '/' && k + 1 < v.size() && v[k + 1] == '/') break;
            if (n == 1 && c == ',') {
                // A second comma ends the text and f never passes 1. For example, "a b,c,d" gives
                // path "ab" and name "c".
                if (++f > 1) break;
                continue;
            }
            fields[f].append(v, k, n);
        }
        // An absent or empty entry leaves both the path and the name empty.
        r.DLLObjectPath[static_cast<size_t>(i)] = fields[0];
        r.DLLObjectName[static_cast<size_t>(i)] = fields[1];
    }
    ReadInt(t, "QuickSaveCount", r.QuickSaveCount, 8);
    ReadBool(t, "ConfigStartupSkip", r.ConfigStartupSkip, false);
    ReadBool(t, "ConfigSoundTab", r.ConfigSoundTab, true);
    ReadBool(t, "ConfigGamePadTab", r.ConfigGamePadTab, true);
    ReadBool(t, "ConfigSpecTab", r.ConfigSpecTab, true);
    ReadBool(t, "ConfigOptionTab", r.ConfigOptionTab, true);
    ReadBool(t, "ConfigMovie", r.ConfigMovie, true);
    ReadBool(t, "ConfigCRC", r.ConfigCRC, true);
    ReadBool(t, "ConfigSurfaceMemory", r.ConfigSurfaceMemory, true);
    ReadBool(t, "ConfigForceWindowMode", r.ConfigForceWindowMode, false);
    ReadInt(t, "MulBGMVolume", r.MulBGMVolume, 256);
    ReadInt(t, "MulVOICEVolume", r.MulVOICEVolume, 256);
    ReadInt(t, "MulSEVolume", r.MulSEVolume, 256);
}

// Like the system load, every field listed here is reset, to its per-key default when the key is
// absent.
void LoadUserSettings(TSystemData& r, std::string_view text) {
    const TSettingsText t(text);
    ReadInt(t, "FullScreen", r.FullScreen, 0);
    ReadInt(t, "ColorMode", r.ColorMode, 1);
    ReadInt(t, "FPSLimit", r.FPSLimit, 40);
    ReadInt(t, "Interlace", r.Interlace, 0);
    ReadInt(t, "StreamLength", r.StreamLength, 131072);
    ReadInt(t, "CacheSize", r.CacheSize, 0);
    ReadInt(t, "UseGamePad", r.UseGamePad, 0);
    ReadInt(t, "MovieDecoder", r.MovieDecoder, 1);
    ReadInt(t, "CRCCheck", r.CRCCheck, 1);
    ReadInt(t, "SurfaceMemory", r.SurfaceMemory, 0);
    ReadInt(t, "TaskTrayMode", r.TaskTrayMode, 0);
    ReadInt(t, "ForceDirectSoundMode", r.ForceDirectSoundMode, 0);
    for (int i = 0; i < 8; ++i) {
        auto& f = r.Font[static_cast<size_t>(i)];
        ReadInt(t, Indexed("Font[%d].AA", i), f.AA, 1);
        ReadInt(t, Indexed("Font[%d].Style", i), f.Style, 0);
        ReadInt(t, Indexed("Font[%d].StyleColor", i), f.StyleColor, 0);
        f.Name = ReadStr(t, Indexed("Font[%d].Name", i));
        // "none" is how SaveUserSettingsFile writes an empty name, so it reads back as empty.
        if (EqualsNoCase(f.Name, "none")) f.Name.clear();
    }
    ReadInt(t, "BGMVolume", r.BGMVolume, 255);
    ReadInt(t, "VOICEVolume", r.VOICEVolume, 255);
    ReadInt(t, "SEVolume", r.SEVolume, 255);
    ReadInt(t, "BGMMute", r.BGMMute, 0);
    ReadInt(t, "VOICEMute", r.VOICEMute, 0);
    ReadInt(t, "SEMute", r.SEMute, 0);
    ReadInt(t, "MessageSpeed", r.MessageSpeed, 20);
    ReadInt(t, "MessageAlpha", r.MessageAlpha, 255);
    ReadInt(t, "AutoPlayWaitTime", r.AutoPlayWaitTime, 100);
    ReadInt(t, "AutoPlayClickTime", r.AutoPlayClickTime, 3000);
    ReadInt(t, "TextScale", r.TextScale, 100);
    // For example, 50 becomes 75 and 300 becomes 200.
    r.TextScale = std::clamp(r.TextScale, 75, 200);
    ReadInt(t, "SelfVoicing", r.SelfVoicing, 0);
    // Any non-zero value is stored as 1.
    r.SelfVoicing = r.SelfVoicing != 0 ? 1 : 0;
    for (int i = 0; i < 32; ++i) {
        ReadInt(t, Indexed("ActorVolume[%d]", i), r.ActorVolume[static_cast<size_t>(i)], 255);
        ReadInt(t, Indexed("ActorMute[%d]", i), r.ActorMute[static_cast<size_t>(i)], 0);
    }
}

// A missing or unreadable file leaves rec as it is; no defaults are applied then.
void LoadUserSettingsFile(TSystemData& rec, const std::string& hostPath) {
    std::string text;
    if (ReadWholeFile(hostPath, text)) LoadUserSettings(rec, text);
}

bool SaveUserSettingsFile(const TSystemData& r, const std::string& hostPath) {
    std::string old;
    const bool had = ReadWholeFile(hostPath, old);
    // Starting from the old lines keeps foreign keys and non-entry lines in place. Keys new to the
    // file are appended in the order set below.
    TSettingsText t(had ? old : std::string());
    auto setInt = [&](std::string_view key, int64_t v) { t.Set(key, std::to_string(v)); };
    setInt("FullScreen", r.FullScreen);
    setInt("SurfaceMemory", r.SurfaceMemory);
    setInt("ColorMode", r.ColorMode);
    setInt("UseGamePad", r.UseGamePad);
    setInt("FPSLimit", r.FPSLimit);
    setInt("StreamLength", r.StreamLength);
    setInt("Interlace", r.Interlace);
    setInt("CacheSize", r.CacheSize);
    setInt("MovieDecoder", r.MovieDecoder);
    setInt("CRCCheck", r.CRCCheck);
    setInt("TaskTrayMode", r.TaskTrayMode);
    setInt("ForceDirectSoundMode", r.ForceDirectSoundMode);
    for (int i = 0; i < 8; ++i) {
        const auto& f = r.Font[static_cast<size_t>(i)];
        // An empty name is written as "none", which the load turns back into empty.
        t.Set(Indexed("Font[%d].Name", i), f.Name.empty() ? std::string("none") : f.Name);
        setInt(Indexed("Font[%d].Style", i), f.Style);
        setInt(Indexed("Font[%d].AA", i), f.AA);
        char buf[16];
        // Only the low 24 bits are written, as "$" and six hex digits; for example, 0x12FF0000
        // becomes "$FF0000".
        std::snprintf(buf, sizeof buf, "$%06X", static_cast<unsigned>(f.StyleColor) & 0xFFFFFFu);
        t.Set(Indexed("Font[%d].StyleColor", i), buf);
    }
    setInt("BGMVolume", r.BGMVolume);
    setInt("VOICEVolume", r.VOICEVolume);
    setInt("SEVolume", r.SEVolume);
    setInt("BGMMute", r.BGMMute);
    setInt("VOICEMute", r.VOICEMute);
    setInt("SEMute", r.SEMute);
    setInt("MessageSpeed", r.MessageSpeed);
    setInt("MessageAlpha", r.MessageAlpha);
    setInt("AutoPlayWaitTime", r.AutoPlayWaitTime);
    setInt("AutoPlayClickTime", r.AutoPlayClickTime);
    // Values equal to the load defaults are removed rather than written. This keeps the file free
    // of them, and the load restores the same value.
    if (r.TextScale == 100) t.Remove("TextScale");
    else setInt("TextScale", r.TextScale);
    if (r.SelfVoicing == 0) t.Remove("SelfVoicing");
    else setInt("SelfVoicing", 1);
    for (int i = 0; i < 32; ++i) {
        const std::string vk = Indexed("ActorVolume[%d]", i), mk = Indexed("ActorMute[%d]", i);
        // A volume of 255 and a mute of 0 are the load defaults, so those keys are left out.
        if (r.ActorVolume[static_cast<size_t>(i)] == 255) t.Remove(vk);
        else setInt(vk, r.ActorVolume[static_cast<size_t>(i)]);
        if (r.ActorMute[static_cast<size_t>(i)] == 0) t.Remove(mk);
        else setInt(mk, r.ActorMute[static_cast<size_t>(i)]);
    }
    const std::string text = t.Text();
    // The copy always holds what the file held before this save (errors
    // ignored: the main file is what matters). A file, or a copy, that
    // already holds its text is left alone: start-up and shutdown save every
    // run, and each write costs a flush to the disk.
    if (had) {
        std::string copy;
        // The copy is rewritten only when it is missing or differs from the old text, and its
        // result is ignored.
        if (!ReadWholeFile(hostPath + ".bak", copy) || copy != old) AtomicWriteFile(hostPath + ".bak", old);
    }
    // An unchanged file counts as a successful save without any write.
    if (had && text == old) return true;
    return AtomicWriteFile(hostPath, text);
}

void LoadActorTable(TSystemData& r, std::string_view text) {
    const TSettingsText t(text);
    // All 32 lists are replaced, including actors with no "act[i]" key.
    for (int i = 0; i < 32; ++i)
        r.ActorList[static_cast<size_t>(i)] = SplitFields(",", ReadStr(t, Indexed("act[%d]", i)), true, 0, true);
}

// For each of the 8 slots, reads up to 32 entries into parallel lists. Kind "0" marks a family
// taken from installed, and kind "1" marks a name given in the file. Empty entries add nothing.
void LoadFontTable(TSystemData& r, std::string_view text, const std::vector<TFontFamily>& installed) {
    const TSettingsText t(text);
    for (int i = 0; i < 8; ++i) {
        auto& names = r.FontNames[static_cast<size_t>(i)];
        auto& kinds = r.FontKinds[static_cast<size_t>(i)];
        names.clear();
        kinds.clear();
        for (int j = 0; j < 32; ++j) {
            char key[48];
            std::snprintf(key, sizeof key, "font[%d].list[%d]", i, j);
            std::string v = ReadStr(t, key);
            // The file-name part: the text after the last backslash.
            size_t cut = 0;
            // A backslash counts only as a single-byte character, since a Shift-JIS second byte
            // can equal it. For example, "dir\face" gives "face".
            for (size_t k = 0; k < v.size(); k = NextCharPos(v, k))
                if (CharLen(v, k) == 1 && v[k] == '\\') cut = k + 1;
            v = v.substr(cut);
            const bool all = EqualsNoCase(v, "system"), fix = EqualsNoCase(v, "system_fix"),
                       pro = EqualsNoCase(v, "system_pro");
            if (all || fix || pro) {
                // A keyword adds families in installed's order: all of them, only fixed-pitch
                // ones, or only proportional ones.
                for (const TFontFamily& f : installed)
                    if (all || (fix && f.fixedPitch) || (pro && !f.fixedPitch)) {
                        names.push_back(f.name);
                        kinds.emplace_back("0");
                    }
            } else if (!v.empty()) {
                names.push_back(v);
                kinds.emplace_back("1");
            }
        }
    }
}

void ApplyFontSettings(TSystemData& r, IFontSlots& slots, IGameFiles& files) {
    const std::string defaultFace = Sj("ＭＳ ゴシック");
    for (int i = 0; i < 8; ++i) {
        auto& slot = r.Font[static_cast<size_t>(i)];
        const auto& names = r.FontNames[static_cast<size_t>(i)];
        const auto& kinds = r.FontKinds[static_cast<size_t>(i)];
        // The trimmed name is stored back into the slot.
        std::string name(Trim(slot.Name));
        slot.Name = name;
        // A slot with an empty list always uses the default face, whatever its name.
        if (names.empty()) {
            name = defaultFace;
        } else if (std::none_of(names.begin(), names.end(),
                                [&](const std::string& n) { return EqualsNoCase(n, name); })) {
            // A name missing from the list falls back to the list's first entry when that came
            // from the file, else to the default face. For example, a list built only from
            // "system" gives the default face.
            name = (!kinds.empty() && kinds[0] == "1") ? names[0] : defaultFace;
        }
        // A new name first tries the game's "NAME.of" and "@NAME.of"; if either opens, the bitmap
        // font is loaded and the outline setup is skipped. If neither opens, or the name is
        // unchanged and the slot holds an outline font, the outline font is set again with the
        // current style.
        if (!EqualsNoCase(name, slots.SlotFontName(i))) {
            auto h = files.OpenGameFile("system\\font\\" + name + ".of");
            auto v = files.OpenGameFile("system\\font\\@" + name + ".of");
            if (h || v) {
                slots.LoadBitmapFont(i, name, h.get(), v.get());
                continue;
            }
        } else if (slots.SlotIsBitmapFont(i)) {
            continue;
        }
        // AA 0, 1 and 2 map to 1, 2 and 4; any other value maps to 2.
        const int aa = slot.AA == 0 ? 1 : slot.AA == 1 ? 2 : slot.AA == 2 ? 4 : 2;
        // Style bit 1 sets weight 3 on every layer.
        const int32_t weight = (slot.Style & 1) ? 3 : 0;
        const uint32_t styleRgb = static_cast<uint32_t>(slot.StyleColor) & 0xFFFFFFu;
        TFontDecoration d;
        // Layer 15 is the glyph itself, opaque white, at no offset.
        d.layers[15] = {0xFFFFFFFFu, 0, 0, 0, weight};
        // Style bit 2 adds layer 0: the style colour at alpha 0x66, offset by 2 to the right and 2
        // down.
        if (slot.Style & 2) d.layers[0] = {styleRgb | 0x66000000u, 2, 2, 1, weight};
        const uint32_t outline = styleRgb | 0xFF000000u;
        // Style bit 4 puts opaque style-colour copies one pixel left, right, down and up in layers
        // 2 to 5.
        if (slot.Style & 4) {
            const int off[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
            for (int k = 0; k < 4; ++k)
                d.layers[static_cast<size_t>(2 + k)] = {outline, off[k][0], off[k][1], 1, weight};
        }
        // Style bit 8 moves layers 2 to 5 out to two pixels and adds the four diagonals at one
        // pixel in layers 6 to 9. With bit 4 also set, these replace bit 4's layers.
        if (slot.Style & 8) {
            const int off[4][2] = {{-2, 0}, {2, 0}, {0, 2}, {0, -2}};
            const int diag[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
            for (int k = 0; k < 4; ++k) {
                d.layers[static_cast<size_t>(2 + k)] = {outline, off[k][0], off[k][1], 1, weight};
                d.layers[static_cast<size_t>(6 + k)] = {outline, diag[k][0], diag[k][1], 1, weight};
            }
        }
        slots.SetSystemFont(i, name, 0, false, aa, d);
    }
}

void TMessageTable::Load(std::string_view text) { lines_ = TNameValueText(text); }

std::string TMessageTable::Text(std::string_view key) const { return lines_.Get(key); }

}  // namespace zel
