// zel --watch SRC: a script changed in the source folder while the game runs
// is read again; the game stays where it was with its variables, and a
// script that no longer reads is not taken.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

using namespace zel::e2e;
namespace fs = std::filesystem;

namespace {

// Waits up to 30 s for text to appear in a file.
bool WaitFor(const fs::path& file, const std::string& text) {
    for (int i = 0; i < 300; ++i) {
        std::string s;
        if (zel::ReadWholeFile(file.string(), s) && s.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(WatchGame, AChangedScriptIsReadAgainWhereTheGameStands) {
    const fs::path work = WorkFolder("watch");
    const fs::path src = work / "src", root = work / "game";
    fs::copy(GameSource("watch"), src, fs::copy_options::recursive);
    ASSERT_TRUE(PackGame(src, root));
    const fs::path err = work / "err.txt", dump = work / "dump.txt", pid = work / "pid";
    // Long enough to outlast the test; a quit signal ends it as a close does.
    ASSERT_EQ(Shell("(" + std::string(ZEL_BIN) + " --headless --frames 100000000 --step 100 --watch '" + src.string() +
                    "' --dump-vars '" + dump.string() + "' '" + root.string() + "' >/dev/null 2>'" + err.string() +
                    "' & echo $! >'" + pid.string() + "')"),
              0);
    // The game is ended however the test ends.
    struct Ender {
        fs::path pid;
        ~Ender() {
            std::string id;
            if (zel::ReadWholeFile(pid.string(), id)) Shell("kill -TERM " + id + " 2>/dev/null");
        }
    } ender{pid};
    std::string script;
    ASSERT_TRUE(zel::ReadWholeFile((src / "StartUp.s").string(), script));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    // A character Shift-JIS cannot hold: the old script goes on.
    ASSERT_TRUE(zel::AtomicWriteFile((src / "StartUp.s").string(), Replaced(script, "value=1", "value=1 // 😀")));
    EXPECT_TRUE(WaitFor(err,
                        "zel: --watch: StartUp.s does not read, the game keeps the old one: line 9 has a "
                        "character without a Shift-JIS form"));
    // A label the game stands under, gone: not taken either.
    ASSERT_TRUE(zel::AtomicWriteFile((src / "StartUp.s").string(), Replaced(script, "@@loop\n", "@@round\n")));
    EXPECT_TRUE(WaitFor(err, "which the new text does not have"));
    // The new value is taken where the game stands.
    ASSERT_TRUE(zel::AtomicWriteFile((src / "StartUp.s").string(), Replaced(script, "value=1", "value=2")));
    EXPECT_TRUE(WaitFor(err, "zel: --watch: StartUp.s read again; the game goes on at @@loop line"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::string id;
    ASSERT_TRUE(zel::ReadWholeFile(pid.string(), id));
    Shell("kill -TERM " + id);
    ASSERT_TRUE(WaitFor(dump, "\tvalue\t"));
    std::string d;
    zel::ReadWholeFile(dump.string(), d);
    EXPECT_EQ(DumpValue(d, "value"), "2") << d;
    // The rounds counted before the change were kept.
    EXPECT_GT(std::stoi("0" + DumpValue(d, "rounds")), 10) << d;
    std::string e;
    zel::ReadWholeFile(err.string(), e);
    EXPECT_EQ(e.find("[ERROR]"), std::string::npos) << e;
    fs::remove_all(work);
}
