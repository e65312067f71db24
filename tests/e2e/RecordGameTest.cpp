// zel --record: the player's input written in the --input format; replaying
// the recording gives the same play-through.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "E2eSupport.h"

using namespace zel::e2e;
namespace fs = std::filesystem;

namespace {

// Plays a test game with an input script while recording, then plays the
// recording; both runs' dumps and the recording are returned.
struct Twice {
    RunResult first, replay;
    std::string recording;
};

Twice RecordAndReplay(const std::string& game, const fs::path& work, const std::string& input, int frames) {
    Twice t;
    const fs::path rec = work / "recorded.txt";
    t.first = RunGame(game, work,
                      {.frames = frames, .step = 100, .input = input, .extra = "--record '" + rec.string() + "'"});
    zel::ReadWholeFile(rec.string(), t.recording);
    t.replay = RunGame(game, work, {.frames = frames, .step = 100, .input = rec.string()});
    return t;
}

// A dump without the lines of the named variables (values that differ from
// run to run: a fresh identifier, the machine's uptime).
std::string Without(const std::string& dump, std::initializer_list<const char*> names) {
    std::string out;
    for (size_t at = 0; at < dump.size();) {
        const size_t end = std::min(dump.find('\n', at), dump.size());
        const std::string line = dump.substr(at, end - at + 1);
        bool drop = false;
        for (const char* n : names) drop |= line.rfind("2\t" + std::string(n) + "\t", 0) == 0;
        if (!drop) out += line;
        at = end + 1;
    }
    return out;
}

}  // namespace

TEST(RecordGame, KeysButtonsAndMovesReplayToTheSameDump) {
    const fs::path work = WorkFolder("record_input");
    const Twice t = RecordAndReplay("input", work, GameFile("input", "play.txt"), 20);
    ASSERT_EQ(t.first.status, 0) << t.first.err;
    // A click is a move and the left button down in its frame, up in the next;
    // a key is its code down and up; moves within a frame come down to the last.
    for (const char* line : {"\n6 move 100 80\n6 down left\n7 up left\n", "\n12 keydown 13\n13 keyup 13\n",
                             "\n15 move 10 10\n15 down left\n16 move 50 10\n16 up left\n"})
        EXPECT_NE(t.recording.find(line), std::string::npos) << line << t.recording;
    EXPECT_EQ(t.recording.rfind("# zel --record", 0), 0u) << t.recording;
    EXPECT_EQ(t.replay.status, 0) << t.replay.err;
    EXPECT_EQ(t.replay.dump, t.first.dump);
    EXPECT_NE(t.first.dump.find("2\tclickFrame\tint\t1\t7\n"), std::string::npos) << t.first.dump;
    fs::remove_all(work);
}

TEST(RecordGame, DialogAnswersAndTextsAreRecorded) {
    const fs::path work = WorkFolder("record_dialogs");
    const Twice t = RecordAndReplay("utilities", work, GameFile("utilities", "play.txt"), 5);
    ASSERT_EQ(t.first.status, 0) << t.first.err;
    // The question answered no, and the text the dialog took (the refused
    // attempts never reached the game).
    EXPECT_NE(t.recording.find(" answer 0\n"), std::string::npos) << t.recording;
    EXPECT_NE(t.recording.find(" text 表表\n"), std::string::npos) << t.recording;
    EXPECT_EQ(t.recording.find("text a{"), std::string::npos) << t.recording;
    EXPECT_EQ(t.replay.status, 0) << t.replay.err;
    EXPECT_EQ(Without(t.replay.dump, {"ident", "boot"}), Without(t.first.dump, {"ident", "boot"}));
    EXPECT_NE(t.first.dump.find("2\ttypedname\tstr\t1\t"), std::string::npos);
    fs::remove_all(work);
}

TEST(RecordGame, TheDemoPlayThroughRecordedReplaysTheSameStory) {
    ASSERT_TRUE(fs::exists(fs::path(ZEL_DEMO_DIR) / "GameData" / "data0.pack")) << "the demo game is not packed";
    const fs::path work = WorkFolder("record_demo");
    const fs::path rec = work / "recorded.txt";
    // Each run in a fresh copy: the demo counts its plays in a file beside itself.
    auto run = [&](const std::string& tag, const std::string& input, const std::string& extra) {
        fs::remove_all(work / tag);
        fs::create_directories(work / tag);
        fs::copy(fs::path(ZEL_DEMO_DIR), work / tag / "demo", fs::copy_options::recursive);
        return RunPacked(work / tag / "demo", work / tag, {.frames = 1800, .step = 20, .input = input, .extra = extra});
    };
    const RunResult first =
        run("first", ZEL_SOURCE_DIR "/tests/e2e/demo_playthrough.txt", "--record '" + rec.string() + "'");
    ASSERT_EQ(first.status, 0) << first.err;
    const RunResult replay = run("replay", rec.string(), "");
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.dump, first.dump);
    EXPECT_NE(first.dump.find("\tloops\tint\t1\t"), std::string::npos);
    fs::remove_all(work);
}
