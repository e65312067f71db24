// The special folders follow the XDG settings of the user (the user-dirs
// file, the base-directory variables, the home folder), and the memory
// clipboard holds what was put on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/DesktopServices.h"

namespace zel {
namespace {

// Sets an environment variable for one test and puts the old value back.
class TEnvVar {
public:
    TEnvVar(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        had_ = std::getenv(name) != nullptr;
        setenv(name, value.c_str(), 1);
    }
    ~TEnvVar() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(SpecialFolders, FollowTheUserDirsAndTheBaseDirectories) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "zel-special-folders";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "cfg");
    std::ofstream(home / "cfg" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                      "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"
                                                      "XDG_MUSIC_DIR=\"/srv/music\"\n";
    TEnvVar h("HOME", home.string());
    TEnvVar c("XDG_CONFIG_HOME", (home / "cfg").string());
    TEnvVar d("XDG_DATA_HOME", "relative/is/ignored");
    TEnvVar k("XDG_CACHE_HOME", "/var/cache/me/");
    struct Case {
        int32_t n;
        std::string path;
    };
    const Case cases[] = {
        {5, (home / "Papers").string()},  // from the user-dirs file
        {13, "/srv/music"},
        {0, (home / "Desktop").string()},  // not named there: the usual folder
        {26, (home / "cfg").string()},
        {28, (home / ".local/share").string()},  // a relative setting is not used
        {32, "/var/cache/me"},
        {40, home.string()},
    };
    for (const Case& x : cases) EXPECT_EQ(SpecialFolderPath(x.n).value_or("?"), x.path) << x.n;
    EXPECT_FALSE(SpecialFolderPath(9999).has_value());
    EXPECT_FALSE(SpecialFolderPath(-1).has_value());
    std::filesystem::remove_all(home);
}

TEST(MemoryClipboard, HoldsTextOncePut) {
    TMemoryClipboard clip;
    EXPECT_FALSE(clip.Text().has_value());
    EXPECT_TRUE(clip.SetText(""));
    EXPECT_EQ(clip.Text().value_or("?"), "");
    clip.SetText("\xE8\xA1\xA8");
    EXPECT_EQ(clip.Text().value_or("?"), "\xE8\xA1\xA8");
}

}  // namespace
}  // namespace zel
