// A folder that is no game: the engine's message, then on standard error
// what was looked for and where, in the user's language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "E2eSupport.h"

using namespace zel::e2e;
namespace fs = std::filesystem;

namespace {

// Runs zel on root with the locale variables set for the run only.
RunResult RunWithLocale(const fs::path& root, const fs::path& work, const char* lang) {
    const char* saved = std::getenv("LC_ALL");
    const std::string keep = saved ? saved : "";
    ::setenv("LC_ALL", lang, 1);
    RunResult r = RunPacked(root, work, {.frames = 5});
    if (saved) ::setenv("LC_ALL", keep.c_str(), 1);
    else ::unsetenv("LC_ALL");
    return r;
}

const std::string kMessage = "起動に必要なデータがみつからないため起動できません。\n";

}  // namespace

TEST(MissingDataGame, NamesTheFolderAndThePacksInTheUsersLanguage) {
    const fs::path work = WorkFolder("missingdata");
    struct Case {
        fs::path root;
        const char* lang;
        std::string expect;
    };
    fs::create_directories(work / "nodata");
    const Case cases[] = {
        {work / "absent", "C", "zel: the game folder " + (work / "absent").string() + " does not exist.\n"},
        {work / "nodata", "en_US.UTF-8", "has no GameData folder.\n"},
        {work / "absent", "ja_JP.UTF-8", "zel: ゲームフォルダー " + (work / "absent").string() + " がありません。\n"},
        {work / "nodata", "ja_JP.UTF-8", "GameData フォルダーがありません。\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunWithLocale(c.root, work, c.lang);
        EXPECT_EQ(r.status, 2);
        // The first line is the engine's own message, unchanged.
        ASSERT_GE(r.err.size(), kMessage.size()) << r.err;
        EXPECT_EQ(r.err.substr(0, kMessage.size()), kMessage) << r.err;
        const std::string looked = std::string(c.lang[0] == 'j' ? "探したもの: " : "looked for: ") + c.root.string() +
                                   "/GameData/data0.pack … data15.pack\n";
        EXPECT_NE(r.err.find(looked), std::string::npos) << c.lang << "\n" << r.err;
        EXPECT_NE(r.err.find(c.expect), std::string::npos) << c.lang << "\n" << r.err;
    }
    fs::remove_all(work);
}
