/*
 * Handles the configuration object's words over IConfigHost: a table of setting words, the font
 * words and the per-speaker voice words. The registered handler reaches the host through the
 * script's system host and tries the three groups in that order, so a script with no system host
 * or no config host takes none of them. Setters shape their value by the table's rule, and a
 * change to a setting marked to apply posts the apply-all request; an unchanged value posts
 * nothing.
 */
#include "scriptdata/ConfigCommands.h"

#include <algorithm>
#include <array>
#include <climits>

#include "base/Sjis.h"
#include "scriptdata/ObjectCommands.h"
#include "scriptdata/SystemCommands.h"

namespace zel {

namespace {

constexpr uint8_t kKindConfig = 28;
// The request number handed to the system host's SetRequest.
constexpr int32_t kApplyConfig = 6;

// How a setter takes its value.
enum class TRule : uint8_t { AsGiven, Flag, AtLeast10, AtLeast8192, NotNegative, Upto3, Byte };

// word is the setter stem, key the IConfigHost key it reads and writes, applies whether a change
// posts the apply request.
struct TSettingWord {
    const char* word;
    const char* key;
    TRule rule;
    bool applies;
    bool dropsCells = false;  // Interlace: the screen's cached cells are stale
};

// The only list of setting words: the handler and ConfigCommandWords both build the "?" and "d"
// forms from these stems.
constexpr TSettingWord kSettings[] = {
    {"fs", "FullScreen", TRule::Flag, true},
    {"cm", "ColorMode", TRule::Flag, true},
    {"fps", "FPSLimit", TRule::AtLeast10, false},
    {"il", "Interlace", TRule::Flag, true, true},
    {"sb", "StreamLength", TRule::AtLeast8192, false},
    {"cs", "CacheSize", TRule::NotNegative, true},
    {"md", "MovieDecoder", TRule::Flag, false},
    {"crc", "CRCCheck", TRule::Flag, true},
    {"sm", "SurfaceMemory", TRule::Flag, false},
    {"ttm", "TaskTrayMode", TRule::Upto3, false},
    {"vb", "BGMVolume", TRule::Byte, true},
    {"vv", "VOICEVolume", TRule::Byte, true},
    {"vs", "SEVolume", TRule::Byte, true},
    {"vbm", "BGMMute", TRule::Flag, true},
    {"vvm", "VOICEMute", TRule::Flag, true},
    {"vsm", "SEMute", TRule::Flag, true},
    {"ms", "MessageSpeed", TRule::AsGiven, false},
    {"ma", "MessageAlpha", TRule::Byte, true},
    {"mtw", "AutoPlayWaitTime", TRule::AsGiven, false},
    {"mcw", "AutoPlayClickTime", TRule::AsGiven, false},
};

// For example Byte turns 300 into 255 and -5 into 0, AtLeast10 turns 5 into 10, Flag turns 7 into
// 1; the last return is reached only by a value outside the enum.
int32_t Ruled(TRule rule, int32_t v) {
    switch (rule) {
        case TRule::AsGiven: return v;
        case TRule::Flag: return v != 0 ? 1 : 0;
        case TRule::AtLeast10: return std::max(v, 10);
        case TRule::AtLeast8192: return std::max(v, 8192);
        case TRule::NotNegative: return std::max(v, 0);
        case TRule::Upto3: return std::clamp(v, 0, 3);
        case TRule::Byte: return std::clamp(v, 0, 255);
    }
    return v;
}

void RequestApply(ICommandContext& c) {
    // Without a system host the new value stays stored but nothing asks for it to be applied.
    if (ISystemObjectHost* h = c.SystemHost()) h->SetRequest(kApplyConfig, {});
}

// The setter, "?" and "d" words of the table; true when the word was one.
bool SettingCommand(ICommandContext& c, IConfigHost& host) {
    // Each entry is tested for its setter word, then its query and default forms, before the next
    // entry is tried.
    for (const TSettingWord& s : kSettings) {
        const int32_t code = c.Code();
        if (code == Cmd(s.word)) {
            int32_t* value = host.Setting(s.key, false);
            // A key the host does not hold returns false, so the word falls through to the font
            // and speaker handlers.
            if (!value) return false;
            const int32_t v = Ruled(s.rule, c.IntArg(1));
            // An unchanged value returns before the cells are dropped or the apply request is
            // posted.
            if (v == *value) return true;
            *value = v;
            if (s.dropsCells)
                if (ISystemObjectHost* h = c.SystemHost()) h->InvalidateCells();
            if (s.applies) RequestApply(c);
            return true;
        }
        const std::string word = s.word;
        const bool query = code == Cmd("?" + word), defaults = code == Cmd("d" + word);
        if (!query && !defaults) continue;
        // defaults picks the game's shipped value instead of the run's.
        const int32_t* value = host.Setting(s.key, defaults);
        if (!value) return false;
        // "dfs" alone leaves the other Result values as they were.
        if (code == Cmd("dfs")) c.SetResultInt(*value);
        else c.AnswerInts({*value});
        return true;
    }
    return false;
}

// The font words: "fn", "faa", "fst", "fsc" for all eight, "...2" for one,
// their queries and defaults.
bool FontCommand(ICommandContext& c, IConfigHost& host) {
    const int32_t code = c.Code();
    // Maps a word to its FontValue index: "faa" 0, "fst" 1, anything else 2; "fn" never reaches
    // it.
    auto which = [](std::string_view w) { return w == "faa" ? 0 : w == "fst" ? 1 : 2; };
    for (std::string_view w : {"fn", "faa", "fst", "fsc"}) {
        const std::string word(w);
        if (code == Cmd(word)) {
            bool changed = false;
            for (int i = 0; i < 8; ++i) {
                // Fields 1 to 8 stand for slots 0 to 7; an empty field leaves its slot alone.
                if (c.FieldEmpty(size_t(i) + 1)) continue;  // kept
                if (w == "fn") {
                    std::string name = c.StrArg(size_t(i) + 1);
                    std::string& slot = host.FontName(i, false);
                    // The comma expression stores the new name and marks the change in one step.
                    if (name != slot) slot = std::move(name), changed = true;
                } else {
                    // Kept as given; only the one-font form masks the colour.
                    const int32_t v = c.IntArg(size_t(i) + 1);
                    int32_t& slot = host.FontValue(i, which(w), false);
                    if (v != slot) slot = v, changed = true;
                }
            }
            // The request is posted only when at least one slot took a different value.
            if (changed) RequestApply(c);
            return true;
        }
        if (code == Cmd(word + "2")) {
            const int32_t n = c.IntArg(1);
            // A slot outside 0..7 reports the error and changes nothing.
            if (n < 0 || n > 7) {
                c.ReportError("\\" + word + "2" + Sj(":指定された番号のフォントは存在しません。:") + std::to_string(n));
                return true;
            }
            if (w == "fn") host.FontName(n, false) = c.StrArg(2);
            else host.FontValue(n, which(w), false) = w == "fsc" ? c.IntArg(2) & 0xFFFFFF : c.IntArg(2);
            RequestApply(c);
            return true;
        }
        const bool query = code == Cmd("?" + word), defaults = code == Cmd("d" + word);
        if (!query && !defaults) continue;
        // The query and default forms fill Result slots 0 to 7, names as texts and the rest as
        // integers.
        c.ClearResults();
        for (int i = 0; i < 8; ++i) {
            if (w == "fn") c.SetResultStr(host.FontName(i, defaults), i);
            else c.SetResultInt(host.FontValue(i, which(w), defaults), i);
        }
        return true;
    }
    return false;
}

// The per-speaker voice words.
bool SpeakerCommand(ICommandContext& c, IConfigHost& host) {
    const int32_t code = c.Code();
    for (std::string_view w : {"cvv", "cvm"}) {
        const std::string word(w);
        const bool set = code == Cmd(word), query = code == Cmd("?" + word), defaults = code == Cmd("d" + word);
        if (!set && !query && !defaults) continue;
        const std::string name = c.StrArg(1);
        // All three forms look the speaker up by the name in field 1; an unknown name reports the
        // error with the form that was used.
        const int speaker = host.Speaker(name);
        if (speaker < 0) {
            const std::string shown = set ? word : query ? "?" + word : "d" + word;
            c.ReportError("\\" + shown + Sj("：指定された名前が登録されていません：") + name);
            return true;
        }
        int32_t& value = w == "cvv" ? host.SpeakerVolume(speaker, defaults) : host.SpeakerMute(speaker, defaults);
        // Volume is clamped to 0..255 and mute becomes 0 or 1; these setters store without posting
        // the apply request.
        if (set) value = w == "cvv" ? std::clamp(c.IntArg(2), 0, 255) : (c.IntArg(2) != 0 ? 1 : 0);
        else c.AnswerInts({value});
        return true;
    }
    return false;
}

}  // namespace

void RegisterConfigCommands(TObjectCommandRegistry& registry) {
    // The object's name is not used: every configuration object reaches the same host.
    registry.Register(kKindConfig, [](ICommandContext& c, std::string_view) {
        ISystemObjectHost* h = c.SystemHost();
        IConfigHost* host = h ? h->Config() : nullptr;
        return host && (SettingCommand(c, *host) || FontCommand(c, *host) || SpeakerCommand(c, *host));
    });
}

// Each stem gives its bare, "?" and "d" forms, and each font stem its "2" form as well: 60 setting
// words, 16 font words and 6 speaker words.
std::vector<std::string> ConfigCommandWords() {
    std::vector<std::string> words;
    auto forms = [&words](const std::string& w) {
        for (const char* head : {"", "?", "d"}) words.push_back(head + w);
    };
    for (const TSettingWord& s : kSettings) forms(s.word);
    for (const char* w : {"fn", "faa", "fst", "fsc"}) {
        forms(w);
        words.push_back(std::string(w) + "2");
    }
    for (const char* w : {"cvv", "cvm"}) forms(w);
    return words;
}

}  // namespace zel
