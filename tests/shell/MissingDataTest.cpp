// What start-up says on standard error when a game folder holds no game data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/MissingData.h"

using namespace zel;
namespace fs = std::filesystem;

TEST(MissingData, LocaleChoosesJapaneseByTheFirstVariableSet) {
    struct Case {
        const char *all, *messages, *lang;
        bool japanese;
    };
    const Case cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", true}, {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, nullptr, nullptr, false},      {"", "ja_JP", "en_GB", true},  // an empty variable counts as unset
        {"C", nullptr, "ja_JP", false},                                         // LC_ALL wins over LANG
        {nullptr, "en_US", "ja_JP", false},      {"ja", nullptr, nullptr, true},
        {nullptr, nullptr, "j", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocaleIsJapanese(c.all, c.messages, c.lang), c.japanese)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(MissingData, SaysWhatWasLookedForAndWhatIsThere) {
    // The process id in the folder name keeps parallel runs apart, and remove_all clears anything
    // an earlier run left there, so the first check sees no game folder.
    const fs::path dir = fs::temp_directory_path() / ("zel_missingdata_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // Built from dir so the English and Japanese texts and every later step can be matched against
    // the same expected pack range under game/GameData.
    const std::string wanted = "looked for: " + dir.string() + "/game/GameData/data0.pack … data15.pack\n";

    // With no game folder at all, the English text is exactly two lines, each starting with "zel:
    // ": what was looked for, then that the folder does not exist.
    std::string t = MissingDataDetails((dir / "game").string(), false);
    EXPECT_EQ(t, "zel: " + wanted + "zel: the game folder " + (dir / "game").string() + " does not exist.\n");
    // Japanese names the same place.
    t = MissingDataDetails((dir / "game").string(), true);
    EXPECT_NE(t.find("探したもの: " + dir.string() + "/game/GameData/data0.pack … data15.pack\n"), std::string::npos);
    EXPECT_NE(t.find("ゲームフォルダー " + (dir / "game").string() + " がありません。"), std::string::npos) << t;

    fs::create_directories(dir / "game");
    t = MissingDataDetails((dir / "game").string(), false);
    EXPECT_NE(t.find("has no GameData folder."), std::string::npos) << t;

    // The folder is matched without regard to case, as the engine matches it.
    fs::create_directories(dir / "game" / "gamedata");
    // The trailing slash on "game/" still yields the same looked-for path as the plain "game", so
    // the separator is not doubled.
    t = MissingDataDetails((dir / "game/").string(), false);
    EXPECT_NE(t.find(wanted), std::string::npos) << t;
    EXPECT_NE(t.find("none of data0.pack … data15.pack is in"), std::string::npos) << t;

    // An upper-case DATA3.pack holding junk is found in "gamedata" without regard to case. The
    // message therefore moves from "none of … is in" to naming the file as unreadable or damaged.
    std::ofstream(dir / "game" / "gamedata" / "DATA3.pack") << "not a pack";
    t = MissingDataDetails((dir / "game").string(), false);
    EXPECT_NE(t.find("found DATA3.pack, but one of them cannot be read or is damaged."), std::string::npos) << t;
    fs::remove_all(dir);
}
