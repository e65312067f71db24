// The player's settings changed by a script: tests/games/config sets the text
// speed, the music volume, the voice mute and a font through "cfg" and the
// save texts through "sys"; the values read back in the dump, and config.txt
// written at exit holds the settings.
#include <gtest/gtest.h>

#include <string>

#include "E2eSupport.h"

using namespace zel::e2e;

namespace {

TEST(ConfigGame, SettingsChangedByTheScriptReachConfigTxt) {
    const auto work = WorkFolder("configgame");
    const RunResult r = RunGame("config", work, {.frames = 10, .step = 100});
    ASSERT_EQ(r.status, 0) << r.err;
    struct Value {
        const char* name;
        const char* want;
    } values[] = {
        {"loud", "255"}, {"speed", "77"},       {"music", "128"},         {"defmusic", "255"},
        {"mute", "1"},   {"font", "IPAMincho"}, {"title", "Config test"}, {"text0", "Chapter 1: the hill"},
    };
    for (const Value& v : values) EXPECT_EQ(DumpValue(r.dump, v.name), v.want) << v.name;
    std::string config;
    ASSERT_TRUE(zel::ReadWholeFile((work / "game" / "GameData" / "System" / "config.txt").string(), config));
    for (const char* line :
         {"MessageSpeed=77\r\n", "BGMVolume=128\r\n", "VOICEMute=1\r\n", "Font[1].Name=IPAMincho\r\n"})
        EXPECT_NE(config.find(line), std::string::npos) << line << " not in\n" << config;
    std::filesystem::remove_all(work);
}

}  // namespace
