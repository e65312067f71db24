// The sample plug-in (examples/plugin) in a headless game: with the player's
// consent given by --allow-plugins, objects of its class take commands and
// hand results back; without consent the game runs on without it and says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "E2eSupport.h"
#include "base/Sjis.h"

namespace fs = std::filesystem;

using namespace zel::e2e;

namespace {

// Packs tests/games/plugin, puts the sample plug-in in its DLL folder and
// runs it with the consent store inside the work folder.
RunResult PlayPlugin(const std::string& tag, const std::string& extra) {
    const fs::path work = WorkFolder("plugin_" + tag);
    const fs::path root = work / "game";
    EXPECT_TRUE(PackGame(GameSource("plugin"), root));
    fs::create_directories(root / "DLL");
    fs::copy_file(ZEL_SAMPLE_PLUGIN, root / "DLL" / "counter.so");
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    return RunPacked(root, work, {.frames = 20, .step = 50, .extra = extra});
}

TEST(PluginGame, ObjectsOfThePluginClassTakeCommandsAndGiveResults) {
    const RunResult r = PlayPlugin("allowed", "--allow-plugins");
    // The one error is the word the class does not know, named with its object.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("(counter).\\bogus,1"), std::string::npos) << r.err;
    struct Case {
        const char* var;
        std::string want;
    } cases[] = {
        {"added", "8"},           // \set then \add: result 2 with integer 0
        {"addtext", "count 8"},   // and text 0
        {"kept", "8"},            // result 1 leaves the Result variables alone
        {"hello", "hello, Aoi"},  // a text argument kept by the plug-in
        {"px", "50"},             // two steps of a four-step move to (100, 40)
        {"py", "20"},
        {"e0", "0"},  // the block sent back: integer j to ResultInt[j]
        {"e1", "1"},
        {"e2", "0"},
        {"e7", "7"},
        {"s0", "0"},  // an integer argument also travels as its text
        {"s1", "1"},
        {"s2", "two"},
        {"s7", "7"},
        {"listadd", "2"},  // the plug-in's word "list" wins over the built-in one
    };
    for (const Case& c : cases) EXPECT_EQ(DumpValue(r.dump, c.var), c.want) << c.var << "\n" << r.err;
    // 300 bytes of double-byte characters arrive as 127 whole characters;
    // after one single-byte character, 255 bytes still end on a whole one.
    std::string a127;
    for (int i = 0; i < 127; ++i) a127 += zel::Sj("あ");
    EXPECT_EQ(DumpValue(r.dump, "cut254"), a127);
    EXPECT_EQ(DumpValue(r.dump, "cut255"), "a" + a127);
}

TEST(PluginGame, RefusedPluginsLeaveTheGameRunningAndAreNamedOnce) {
    const RunResult r = PlayPlugin("refused", "");
    // The objects exist and take every word without effect, so no error.
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string notice = "plug-ins (DLL/counter.so) are not allowed";
    const size_t at = r.err.find(notice);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(notice, at + 1), std::string::npos) << "said more than once:\n" << r.err;
    EXPECT_EQ(DumpValue(r.dump, "added"), "0");
    EXPECT_EQ(DumpValue(r.dump, "hello"), "");
}

}  // namespace

namespace {

// An allowed plug-in that is no library stops the start-up with a message
// naming its path, as the Windows engine's set-up failure did.
TEST(PluginGame, AnAllowedPluginThatDoesNotLoadStopsTheStartUp) {
    const fs::path work = WorkFolder("plugin_broken");
    const fs::path root = work / "game";
    ASSERT_TRUE(PackGame(GameSource("plugin"), root));
    fs::create_directories(root / "DLL");
    std::ofstream(root / "DLL" / "counter.so") << "not a library";
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    const RunResult r = RunPacked(root, work, {.frames = 5, .step = 50, .extra = "--allow-plugins"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("Not Found ObjectDLL"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("DLL/counter.so)"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(PluginGame, ALoadedGameMakesItsPluginObjectsAfresh) {
    const fs::path work = WorkFolder("plugin_save");
    const fs::path root = work / "game";
    ASSERT_TRUE(PackGame(GameSource("pluginsave"), root));
    fs::create_directories(root / "DLL");
    fs::copy_file(ZEL_SAMPLE_PLUGIN, root / "DLL" / "counter.so");
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    const RunResult r = RunPacked(root, work, {.frames = 30, .step = 50, .extra = "--allow-plugins"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "loaded"), "1");
    EXPECT_EQ(DumpValue(r.dump, "beforesave"), "6");
    EXPECT_EQ(DumpValue(r.dump, "afterload"), "1");
    // Every object the plug-in made was destroyed before it was finalised.
    EXPECT_EQ(r.err.find("were not destroyed"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(PluginGame, PluginPathsOutsideTheDllFolderAreRefused) {
    const fs::path work = WorkFolder("plugin_path");
    const fs::path root = work / "game";
    ASSERT_TRUE(PackGame(GameSource("pluginpath"), root));
    // The file the first setting points at exists beside the game root.
    fs::create_directories(work / "DLL");
    fs::copy_file(ZEL_SAMPLE_PLUGIN, work / "DLL" / "counter.so");
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    const RunResult r = RunPacked(root, work, {.frames = 5, .step = 50, .extra = "--allow-plugins"});
    EXPECT_EQ(r.status, 0) << r.err;  // the game starts without them
    EXPECT_EQ(DumpValue(r.dump, "started"), "1");
    EXPECT_NE(r.err.find("DLLObject: ..\\DLL\\counter.dll"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("DLLObject: /tmp/counter.so"), std::string::npos) << r.err;
}

}  // namespace
