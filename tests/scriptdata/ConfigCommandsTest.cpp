// The cfg words and the sys words for save texts, version, caption and title,
// against a settings record and a script host of the test's own.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "FakeCommandContext.h"
#include "scriptdata/ConfigCommands.h"
#include "scriptdata/SystemCommands.h"

namespace zel {
namespace {

// Settings record the cfg words read and write. Setting returns a pointer into the map the
// defaults flag picks, or nullptr for a key the constructor never seeded, so only those twenty
// keys exist.
class TSettings final : public IConfigHost {
public:
    std::map<std::string, int32_t> live, shipped;
    std::array<std::string, 8> names, defaultNames;
    std::array<std::array<int32_t, 3>, 8> values{}, defaultValues{};
    std::array<int32_t, 32> volume{}, mute{}, defaultVolume{}, defaultMute{};
    std::array<std::string, 3> texts;
    // Both maps start every key at 0; only BGMVolume differs (live 200, shipped 255), so a query
    // of the current value and one of the default give different answers.
    TSettings() {
        for (const char* k : {"FullScreen", "ColorMode",    "FPSLimit",     "Interlace",        "StreamLength",
                              "CacheSize",  "MovieDecoder", "CRCCheck",     "SurfaceMemory",    "TaskTrayMode",
                              "BGMVolume",  "VOICEVolume",  "SEVolume",     "BGMMute",          "VOICEMute",
                              "SEMute",     "MessageSpeed", "MessageAlpha", "AutoPlayWaitTime", "AutoPlayClickTime"})
            live[k] = shipped[k] = 0;
        live["BGMVolume"] = 200;
        shipped["BGMVolume"] = 255;
        // All 32 speaker volumes start at 255, live and default; the mute arrays stay zero from
        // their value-initialisation.
        volume.fill(255);
        defaultVolume.fill(255);
    }
    int32_t* Setting(std::string_view key, bool defaults) override {
        auto& m = defaults ? shipped : live;
        const auto it = m.find(std::string(key));
        return it == m.end() ? nullptr : &it->second;
    }
    // Slots index std::array with operator[], so callers must keep to 0..7; the "fn2 8" case
    // expects the word to report an error for slot 8 before it gets here.
    std::string& FontName(int slot, bool defaults) override { return (defaults ? defaultNames : names)[size_t(slot)]; }
    int32_t& FontValue(int slot, int which, bool defaults) override {
        return (defaults ? defaultValues : values)[size_t(slot)][size_t(which)];
    }
    // Only "Aoi" (0) and "Ren" (1) are known speakers; any other name gives -1, which the "?cvm"
    // case with "Nobody" uses to reach the error report.
    int Speaker(std::string_view name) const override { return name == "Aoi" ? 0 : name == "Ren" ? 1 : -1; }
    int32_t& SpeakerVolume(int s, bool defaults) override { return (defaults ? defaultVolume : volume)[size_t(s)]; }
    int32_t& SpeakerMute(int s, bool defaults) override { return (defaults ? defaultMute : mute)[size_t(s)]; }
    std::string& Text(int which) override { return texts[size_t(which)]; }
};

// Records effects instead of performing them: requests collects every SetRequest call and
// invalidated counts InvalidateCells calls, so tests check side effects by reading fields.
class THost final : public ISystemObjectHost {
public:
    TSettings* settings = nullptr;
    uint32_t lock = 0, customKeys = 0, customChecked = 0, layers[2] = {};
    int32_t segments = 0, autoDelay = 0, playMode = 0;
    uint8_t sceneSkip = 0;
    std::string sceneLabel, layouts[4], saveTexts[4];
    std::vector<std::pair<int32_t, std::string>> requests;
    int invalidated = 0;
    uint32_t& LockWord() override { return lock; }
    uint32_t& CustomKeyMask() override { return customKeys; }
    uint32_t& CustomCheckedMask() override { return customChecked; }
    uint32_t& LayerMask(int which) override { return layers[which]; }
    int32_t& SegmentsPerFrame() override { return segments; }
    int32_t& AutoPlayDelay() override { return autoDelay; }
    uint8_t& SceneSkip() override { return sceneSkip; }
    std::string& SceneLabel() override { return sceneLabel; }
    std::string& LayoutName(int slot) override { return layouts[slot]; }
    std::string& SaveText(int i) override { return saveTexts[i]; }
    int32_t PlayMode() const override { return playMode; }
    void SetPlayModeWord(int32_t mode) override { playMode = mode; }
    bool NoWait() const override { return false; }
    // Appending rather than overwriting means the vector's size is the number of requests a word
    // made.
    void SetRequest(int32_t request, std::string_view argument) override { requests.emplace_back(request, argument); }
    TImageLib* SystemLayer(bool) override { return nullptr; }
    IConfigHost* Config() override { return settings; }
    void InvalidateCells() override { ++invalidated; }
};

// Takes the command text and error list from the fake context but keeps its own result slots. They
// start at -7 and "?", so a slot no word wrote differs from one ClearResults zeroed.
class TContext final : public ICommandContext {
public:
    test::TFakeCommandContext inner;
    THost* host = nullptr;
    std::vector<int32_t> ints = std::vector<int32_t>(8, -7);
    std::vector<std::string> strs = std::vector<std::string>(8, "?");
    const TScriptCommand& Command() const override { return inner.Command(); }
    TReturnValue Evaluate(std::string_view t) override { return inner.Evaluate(t); }
    // "dvb" relies on this zeroing ints[1]; "dfs" leaving a planted 42 shows that word does not
    // clear.
    void ClearResults() override {
        std::fill(ints.begin(), ints.end(), 0);
        for (auto& s : strs) s.clear();
    }
    // at() throws for an index outside the eight slots.
    void SetResultInt(int32_t v, int32_t i) override { ints.at(size_t(i)) = v; }
    void SetResultStr(std::string_view t, int32_t i) override { strs.at(size_t(i)) = t; }
    void SkipTimeOnce() override {}
    std::string ResolvePath(std::string_view name, bool) override { return std::string(name); }
    void ReportError(std::string_view t) override { inner.errors.emplace_back(t); }
    ICommandTarget& TargetScript() override { return inner.target; }
    ISystemObjectHost* SystemHost() override { return host; }
};

// The constructor registers the system words, then links host to settings and the context to host;
// Config() returns settings, so the link must exist before any cfg word runs.
struct ConfigWords : testing::Test {
    TObjectCommandRegistry registry;
    TSettings settings;
    THost host;
    TContext c;
    ConfigWords() {
        RegisterSystemCommands(registry, nullptr);
        host.settings = &settings;
        c.host = &host;
    }
    // Find's result is dereferenced unchecked, so the kind must be registered. Cfg uses kind 28
    // and Sys kind 1, and the name argument is always empty.
    bool Run(uint8_t kind, std::initializer_list<std::string> fields) {
        c.inner.Set(fields);
        return (*registry.Find(kind))(c, "");
    }
    bool Cfg(std::initializer_list<std::string> f) { return Run(28, f); }
    bool Sys(std::initializer_list<std::string> f) { return Run(1, f); }
};

// Each case gives a word, its argument, the key it lands in, the value stored after the word's own
// rule, and whether one apply request follows. "vb 300" stores 255, a change from 200, so one
// request; "cs -1" stores 0, equal to the seeded 0, so none.
TEST_F(ConfigWords, SettersFollowTheirRulesAndAskForApplyOnlyOnAChange) {
    struct Case {
        const char* word;
        const char* arg;
        const char* key;
        int32_t stored;
        bool applies;
    } cases[] = {
        {"fps", "5", "FPSLimit", 10, false},      {"sb", "100", "StreamLength", 8192, false},
        {"vb", "300", "BGMVolume", 255, true},    {"vb", "-5", "BGMVolume", 0, true},
        {"ttm", "9", "TaskTrayMode", 3, false},   {"cs", "-1", "CacheSize", 0, false},  // 0 already: no change
        {"md", "7", "MovieDecoder", 1, false},    {"fs", "2", "FullScreen", 1, true},
        {"ma", "999", "MessageAlpha", 255, true}, {"ms", "-3", "MessageSpeed", -3, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.word) + "," + k.arg);
        host.requests.clear();
        ASSERT_TRUE(Cfg({k.word, k.arg}));
        EXPECT_EQ(settings.live[k.key], k.stored);
        EXPECT_EQ(host.requests.size(), k.applies ? 1u : 0u);
        if (k.applies) {
            // The request code an applying setter sends is expected to be 6.
            EXPECT_EQ(host.requests[0].first, 6);
        }
        // The same value again changes nothing and asks for nothing.
        host.requests.clear();
        ASSERT_TRUE(Cfg({k.word, k.arg}));
        EXPECT_TRUE(host.requests.empty());
    }
    // The cases end with "vb -5", leaving BGMVolume at 0; "dvb" then reports the shipped 255 and
    // clears the other slots.
    ASSERT_TRUE(Cfg({"?vb"}));
    EXPECT_EQ(c.ints[0], 0);
    ASSERT_TRUE(Cfg({"dvb"}));
    EXPECT_EQ(c.ints[0], 255);
    EXPECT_EQ(c.ints[1], 0);  // cleared
    c.ints[1] = 42;
    ASSERT_TRUE(Cfg({"dfs"}));
    EXPECT_EQ(c.ints[1], 42);  // "dfs" alone leaves the rest
    // "il 1" invalidates once.
    ASSERT_TRUE(Cfg({"il", "1"}));
    EXPECT_EQ(host.invalidated, 1);
    EXPECT_FALSE(Cfg({"nosuch"}));
}

TEST_F(ConfigWords, FontsAndSpeakers) {
    // The empty middle field stores an empty name, and the three names together make a single
    // request.
    ASSERT_TRUE(Cfg({"fn", "\"A\"", "", "\"C\""}));
    EXPECT_EQ(settings.names[0], "A");
    EXPECT_EQ(settings.names[1], "");
    EXPECT_EQ(settings.names[2], "C");
    EXPECT_EQ(host.requests.size(), 1u);
    // "fsc2" masks the colour to its low 24 bits, so -1 becomes 0xFFFFFF in slot 3.
    ASSERT_TRUE(Cfg({"fsc2", "3", "-1"}));
    EXPECT_EQ(settings.values[3][2], 0xFFFFFF);
    // The eight-font form keeps the colour as given.
    ASSERT_TRUE(Cfg({"fsc", "", "-1"}));
    EXPECT_EQ(settings.values[1][2], -1);
    // Slot 8 is past the eight slots; the error text is compared byte for byte, beginning with the
    // word and ending with ":8".
    ASSERT_TRUE(Cfg({"fn2", "8", "\"x\""}));
    ASSERT_EQ(c.inner.errors.size(), 1u);
    EXPECT_EQ(c.inner.errors[0],
              "\\fn2:\x8e\x77\x92\xe8\x82\xb3\x82\xea\x82\xbd\x94\xd4\x8d\x86\x82\xcc\x83\x74\x83\x48"
              "\x83\x93\x83\x67\x82\xcd\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x81\x42:8");
    ASSERT_TRUE(Cfg({"?fn"}));
    EXPECT_EQ(c.strs[0], "A");
    EXPECT_EQ(c.strs[2], "C");
    // Speaker volume is clamped to 0..255 (300 gives 255, -4 gives 0); a mute of 5 is stored as 1.
    ASSERT_TRUE(Cfg({"cvv", "\"Ren\"", "300"}));
    EXPECT_EQ(settings.volume[1], 255);
    ASSERT_TRUE(Cfg({"cvv", "\"Ren\"", "-4"}));
    EXPECT_EQ(settings.volume[1], 0);
    ASSERT_TRUE(Cfg({"cvm", "\"Aoi\"", "5"}));
    EXPECT_EQ(settings.mute[0], 1);
    ASSERT_TRUE(Cfg({"?cvv", "\"Ren\""}));
    EXPECT_EQ(c.ints[0], 0);
    // The unknown speaker adds a second error whose first bytes are the word and a lead byte.
    ASSERT_TRUE(Cfg({"?cvm", "\"Nobody\""}));
    ASSERT_EQ(c.inner.errors.size(), 2u);
    EXPECT_EQ(c.inner.errors[1].substr(0, 6), "\\?cvm\x81");
}

// "n" puts its first argument in save text 0 and its second in 1 and leaves 2 empty. Bracketed
// codes, nested ones included, are removed: "a[b[c]d]e" gives "ae".
TEST_F(ConfigWords, SaveTextsLoseTheirCodesAndKeepWholeCharacters) {
    struct Case {
        std::string given, stored;
    } cases[] = {
        {"[c,$ff0000]Chapter 1", "Chapter 1"},
        {"a[b[c]d]e", "ae"},
        {"a]b[c", "a]b"},                                           // a "]" without its "[" is text
        {"\x95\x5B[x]\x83\x5D", "\x95\x5B\x83\x5D"},                // trail bytes 5B and 5D are no brackets
        {std::string(62, 'x') + "\x82\xa0", std::string(62, 'x')},  // a character across byte 63 stays out
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(Sys({"n", "\"" + k.given + "\"", "\"two\""}));
        EXPECT_EQ(host.saveTexts[0], k.stored) << k.given;
        EXPECT_EQ(host.saveTexts[1], "two");
        EXPECT_EQ(host.saveTexts[2], "");
    }
    ASSERT_TRUE(Sys({"?n"}));
    EXPECT_EQ(c.strs[1], "two");
    ASSERT_TRUE(Sys({"v", "\"1.2\""}));
    ASSERT_TRUE(Sys({"?v"}));
    EXPECT_EQ(c.strs[0], "1.2");
    // The caption is stored verbatim in settings text 1, percent signs included.
    ASSERT_TRUE(Sys({"fc", "\"%%%fps fps\""}));
    EXPECT_EQ(settings.texts[1], "%%%fps fps");
    // Raw-empty defaults of the mask words; an explicit 0 is 0.
    ASSERT_TRUE(Sys({"lk"}));
    EXPECT_EQ(host.lock, 0x0FFFFFFFu);
    ASSERT_TRUE(Sys({"lk", "0"}));
    EXPECT_EQ(host.lock, 0u);
    ASSERT_TRUE(Sys({"in"}));
    EXPECT_EQ(host.layers[0], 0xFFFFFFu);
}

}  // namespace
}  // namespace zel
