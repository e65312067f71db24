// The installed layout: cmake --install into a fresh prefix gives a zel that
// plays the bundled demo from there, with the player's settings and saves in
// $XDG_DATA_HOME/zel/demo and nothing written into the prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

TEST(Install, InstalledZelPlaysTheDemoWithSavesInTheDataFolder) {
    const fs::path work = WorkFolder("install");
    const fs::path prefix = work / "prefix", xdg = work / "xdg", home = work / "home";
    fs::create_directories(home);
    const fs::path build = fs::path(ZEL_DEMO_DIR).parent_path().parent_path();
    ASSERT_EQ(Shell("cmake --install '" + build.string() + "' --prefix '" + prefix.string() + "' >'" +
                    (work / "install.txt").string() + "' 2>&1"),
              0);
    for (const char* file : {"bin/zel", "bin/zelpack", "bin/zelanim", "share/zel/demo/GameData/data0.pack",
                             "share/zel/fontconfig/zel-fonts.conf", "share/applications/zel.desktop",
                             "share/icons/hicolor/scalable/apps/zel.svg"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    std::string desktop;
    zel::ReadWholeFile((prefix / "share/applications/zel.desktop").string(), desktop);
    EXPECT_NE(desktop.find("\nExec=zel"), std::string::npos);
    EXPECT_NE(desktop.find("\nIcon=zel\n"), std::string::npos);

    // The whole play-through, started from the prefix without a game root,
    // as a player starts it from the desktop entry.
    const fs::path out = work / "out.txt", err = work / "err.txt";
    const int status =
        Shell("cd '" + work.string() + "' && XDG_DATA_HOME='" + xdg.string() + "' HOME='" + home.string() + "' '" +
              (prefix / "bin/zel").string() +
              "' --headless --step 20 --frames 1800 --input '" ZEL_SOURCE_DIR "/tests/e2e/demo_playthrough.txt' >'" +
              out.string() + "' 2>'" + err.string() + "'");
    std::string errText;
    zel::ReadWholeFile(err.string(), errText);
    EXPECT_EQ(status, 0) << errText;
    const fs::path data = xdg / "zel" / "demo";
    EXPECT_TRUE(fs::exists(data / "SaveData" / "SaveData0.svd"));
    EXPECT_TRUE(fs::exists(data / "SaveData" / "SystemData.dat"));
    EXPECT_TRUE(fs::exists(data / "GameData" / "System" / "config.txt"));
    // The installed game itself is left as installed.
    EXPECT_FALSE(fs::exists(prefix / "share/zel/demo/SaveData"));
    EXPECT_FALSE(fs::exists(prefix / "share/zel/demo/GameData/System/config.txt"));
    EXPECT_FALSE(fs::exists(prefix / "share/zel/demo/ERRORLOG.txt"));
    fs::remove_all(work);
}

}  // namespace
