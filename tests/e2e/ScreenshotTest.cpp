// zel --headless --screenshot: the presented frame as an opaque PNG, taken
// after the frame named; bad arguments and frames never reached are errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

using namespace zel;
namespace fs = std::filesystem;

namespace {

// Runs zel through the shell from CWD, so relative screenshot names resolve there. Stderr goes to
// a file named by this process id and is read back into ERR when ERR is given. Stdout is dropped.
// The result is the status that e2e::Shell reports.
int RunZelIn(const fs::path& cwd, const std::string& args, std::string* err) {
    const fs::path errFile = fs::temp_directory_path() / ("zel_shot_err_" + std::to_string(::getpid()));
    const std::string cmd =
        "cd '" + cwd.string() + "' && " + std::string(ZEL_BIN) + " " + args + " 2>" + errFile.string() + " >/dev/null";
    const int status = e2e::Shell(cmd);
    if (err) ReadWholeFile(errFile.string(), *err);
    fs::remove(errFile);
    return status;
}

// Packs a minimal 320 x 240 game whose start-up script only holds labels. A pack failure is
// recorded as a test failure, but the root is still returned.
fs::path MakeGame(const std::string& tag) {
    const fs::path root = e2e::WorkFolder("shot_" + tag);
    std::string err;
    EXPECT_TRUE(
        e2e::PackTexts(root,
                       {{"system\\etc\\game.dat", "ScreenWidth=320\r\nScreenHeight=240\r\nConfigStartupSkip=TRUE\r\n"},
                        {"system\\etc\\message.txt", "OK=OK\r\n"},
                        {"startup.s", "@@reset\r\n@@top\r\n"}},
                       &err))
        << err;
    return root;
}

TEST(Screenshot, WritesAnOpaquePngOfTheScreenSize) {
    const fs::path root = MakeGame("ok");
    // A folder apart from the game root, so a screenshot found here can only have been named
    // relative to the working directory.
    const fs::path here = fs::temp_directory_path() / ("zel_shot_cwd_" + std::to_string(::getpid()));
    fs::create_directories(here);
    std::string err;
    // Relative names are taken from where zel was started, not the game root.
    const int status =
        RunZelIn(here, "--headless --frames 3 --screenshot 0:first.png --screenshot 3:last.png " + root.string(), &err);
    EXPECT_EQ(status, 0) << err;
    for (const char* name : {"first.png", "last.png"}) {
        // Signature, then the IHDR chunk: width, height, depth, colour type.
        std::string png;
        ASSERT_TRUE(ReadWholeFile((here / name).string(), png)) << name << ": " << err;
        // 33 bytes are the 8-byte signature plus the whole IHDR chunk (4 length, 4 type, 13 data,
        // 4 CRC), which covers every index read below.
        ASSERT_GT(png.size(), 33u);
        // Byte 0 of the signature is not ASCII, so only the three letters after it are compared.
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        // PNG integers are big-endian; width starts at 16 and height at 20, after the signature
        // and the chunk's length and type.
        auto u32 = [&](size_t at) {
            return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                   uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
        };
        EXPECT_EQ(u32(16), 320u);
        EXPECT_EQ(u32(20), 240u);
        // Bit depth 8 per channel.
        EXPECT_EQ(png[24], 8);
        EXPECT_EQ(png[25], 2) << "RGB without alpha: the frame is opaque";
    }
    fs::remove_all(here);
    fs::remove_all(root);
}

TEST(Screenshot, BadArgumentsAndMissedFrames) {
    const fs::path root = MakeGame("bad");
    std::string err;
    // A name with no colon, a frame that is not a number, an empty frame, an empty name, a
    // negative frame, and frame 9 of a 3-frame run must each give status 2.
    for (const char* arg : {"nocolon.png", "x:a.png", ":a.png", "1:", "-1:a.png", "9:a.png"}) {
        EXPECT_EQ(
            RunZelIn(root, "--headless --frames 3 --screenshot '" + std::string(arg) + "' " + root.string(), &err), 2)
            << arg;
        EXPECT_NE(err.find("--screenshot"), std::string::npos) << arg << ": " << err;
    }
    // A folder that cannot be written: the run finishes and reports it.
    EXPECT_EQ(RunZelIn(root, "--headless --frames 2 --screenshot 1:/nonexistent-dir/a.png " + root.string(), &err), 1);
    EXPECT_NE(err.find("cannot write the screenshot"), std::string::npos) << err;
    fs::remove_all(root);
}

}  // namespace
