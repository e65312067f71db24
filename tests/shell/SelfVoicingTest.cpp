// Self-voicing without speech-dispatcher, and the player's settings for it
// and for the text scale.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/AtomicFile.h"
#include "shell/SelfVoicing.h"
#include "shell/SystemConfigLib.h"

using namespace zel;
namespace fs = std::filesystem;

// Each Page goes to the file as one line, with a newline inside the page turned into a space.
// Standard error is captured across both pages to see the speech warning.
TEST(SelfVoicing, WritesPagesAndGoesOnSilentlyWithoutSpeechDispatcher) {
    const fs::path file = fs::temp_directory_path() / ("zel_voicing_" + std::to_string(::getpid()) + ".txt");
    TSelfVoicing v;
    ASSERT_TRUE(v.WriteTo(file.string(), nullptr));
    v.SetSpeakAloud(true);
    testing::internal::CaptureStderr();
    v.Page("はじめまして\nHello");
    v.Page("二ページ目");
    const std::string err = testing::internal::GetCapturedStderr();
    std::string text;
    ASSERT_TRUE(ReadWholeFile(file.string(), text));
    EXPECT_EQ(text, "はじめまして Hello\n二ページ目\n");
    // Without the library the game says so once and plays on.
    void* lib = ::dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        EXPECT_EQ(err.find("cannot be read aloud"), err.rfind("cannot be read aloud")) << err;
        EXPECT_NE(err.find("cannot be read aloud"), std::string::npos) << err;
    } else {
        ::dlclose(lib);
    }
    fs::remove(file);
}

// Empty text gives the defaults 100 and 0. TextScale is clamped to 75..200, so 20 gives 75 and 999
// gives 200. SelfVoicing 7 reads as 1. Text that does not parse, like "abc", keeps the default.
TEST(SelfVoicing, SettingsAreReadHeldToTheirRangeAndWrittenOnlyWhenSet) {
    struct Case {
        const char* text;
        int32_t scale, voicing;
    };
    const Case cases[] = {
        {"", 100, 0},
        {"TextScale=150\r\nSelfVoicing=1\r\n", 150, 1},
        {"TextScale=20\r\nSelfVoicing=7\r\n", 75, 1},
        {"TextScale=999\r\n", 200, 0},
        {"TextScale=abc\r\n", 100, 0},
    };
    for (const Case& c : cases) {
        TSystemData r;
        LoadUserSettings(r, c.text);
        EXPECT_EQ(r.TextScale, c.scale) << c.text;
        EXPECT_EQ(r.SelfVoicing, c.voicing) << c.text;
    }
    // The file starts with both keys set, so the save of a fresh TSystemData shows that keys at
    // their defaults are removed, not written.
    const fs::path file = fs::temp_directory_path() / ("zel_voicing_cfg_" + std::to_string(::getpid()) + ".txt");
    ASSERT_TRUE(AtomicWriteFile(file.string(), "TextScale=150\r\nSelfVoicing=1\r\n"));
    TSystemData r;
    ASSERT_TRUE(SaveUserSettingsFile(r, file.string()));  // back to the defaults: the keys go
    std::string text;
    ASSERT_TRUE(ReadWholeFile(file.string(), text));
    EXPECT_EQ(text.find("TextScale"), std::string::npos) << text;
    EXPECT_EQ(text.find("SelfVoicing"), std::string::npos) << text;
    r.TextScale = 125;
    r.SelfVoicing = 1;
    ASSERT_TRUE(SaveUserSettingsFile(r, file.string()));
    ASSERT_TRUE(ReadWholeFile(file.string(), text));
    EXPECT_NE(text.find("TextScale=125\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SelfVoicing=1\r\n"), std::string::npos) << text;
    fs::remove(file);
    // Each save leaves a ".bak" copy beside the file, so that is removed as well.
    fs::remove(file.string() + ".bak");
}
