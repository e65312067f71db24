// The colour, file and font pickers of the standard dialog object end to
// end: tests/games/pickers calls "c", "o", "s", "f" and "c" again, and the
// headless run answers them from its input's text lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"

using namespace zel::e2e;

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(PickersGame, AColourAFileAndAFontComeBackToTheScript) {
    const auto work = WorkFolder("pickers");
    const RunResult r = RunGame("pickers", work, {.frames = 5, .input = GameFile("pickers", "play.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    struct Case {
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"picked", "1"},
        {"colour", std::to_string(0xff8000)},
        {"colourText", "$ff8000"},
        {"opened", "1"},
        {"saved", "1"},
        {"fonted", "1"},
        {"face", "IPAGothic"},
        {"size", "24"},
        {"bold", "1"},
        {"italic", "0"},
        {"cancelled", "0"},
        {"cancelledText", "$abcdef"},
    };
    for (const Case& c : cases) EXPECT_EQ(DumpValue(r.dump, c.name), c.value) << c.name;
    // Files come back as whole paths with backslashes, started in the game's
    // writable folder: the pack inside its GameData folder, the notes with
    // the default extension added.
    const std::string opened = DumpValue(r.dump, "openedFile"), saved = DumpValue(r.dump, "savedFile");
    EXPECT_TRUE(EndsWith(opened, "\\\\game\\\\GameData\\\\data0.pack")) << opened;
    EXPECT_TRUE(EndsWith(saved, "\\\\game\\\\notes.txt")) << saved;
    EXPECT_EQ(opened.rfind("\\\\", 0), 0u) << opened;  // an absolute path
    // The missing pack was refused with a message before the real one was taken.
    EXPECT_NE(r.err.find("ファイルが見つかりません。"), std::string::npos) << r.err;
    std::filesystem::remove_all(work);
}

// zel --record writes the pickers' choices as the lines that answer them,
// so the recording replays to the same answers.
TEST(PickersGame, ARecordingReplaysThePickersChoices) {
    const auto work = WorkFolder("pickers_record");
    const std::filesystem::path rec = work / "recorded.txt";
    const RunResult first =
        RunGame("pickers", work,
                {.frames = 5, .input = GameFile("pickers", "play.txt"), .extra = "--record '" + rec.string() + "'"});
    ASSERT_EQ(first.status, 0) << first.err;
    std::string recording;
    zel::ReadWholeFile(rec.string(), recording);
    for (const char* line : {"text $ff8000", "text IPAGothic,24,1,0", "answer 0", "data0.pack", "notes.txt"})
        EXPECT_NE(recording.find(line), std::string::npos) << line << "\n" << recording;
    EXPECT_EQ(recording.find("missing.pack"), std::string::npos) << recording;  // refused: not a choice
    const RunResult replay = RunGame("pickers", work, {.frames = 5, .input = rec.string()});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.dump, first.dump);
    EXPECT_EQ(DumpValue(replay.dump, "colourText"), "$ff8000");
    std::filesystem::remove_all(work);
}

}  // namespace
