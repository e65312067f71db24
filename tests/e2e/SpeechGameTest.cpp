// Self-voicing: each finished page of the script's message windows is what
// would be spoken; --speech-out writes those pages, one a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"

using namespace zel::e2e;
namespace fs = std::filesystem;

TEST(SpeechGame, EachFinishedPageIsSpokenOnce) {
    const fs::path work = WorkFolder("speech_pages");
    const fs::path spoken = work / "spoken.txt";
    // Twelve characters fill the page, which waits for the click of frame
    // 20; the three left make the second page.
    const RunResult r = RunGame("messages", work,
                                {.frames = 40,
                                 .input = GameFile("messages", "play.txt"),
                                 .extra = "--speech-out '" + spoken.string() + "' --speak"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text;
    ASSERT_TRUE(zel::ReadWholeFile(spoken.string(), text));
    EXPECT_EQ(text, "あいうえおかきくけこさし\nすせそ\n");
    // A headless run never speaks aloud, so it never looks for speech-dispatcher.
    EXPECT_EQ(r.err.find("read aloud"), std::string::npos) << r.err;
    fs::remove_all(work);
}

TEST(SpeechGame, TheDemoSpeaksTheSpeakerThenTheLineWithoutRubyReadings) {
    ASSERT_TRUE(fs::exists(fs::path(ZEL_DEMO_DIR) / "GameData" / "data0.pack")) << "the demo game is not packed";
    const fs::path work = WorkFolder("speech_demo");
    fs::copy(fs::path(ZEL_DEMO_DIR), work / "demo", fs::copy_options::recursive);
    const fs::path spoken = work / "spoken.txt";
    const RunResult r = RunPacked(work / "demo", work,
                                  {.frames = 320,
                                   .step = 20,
                                   .input = ZEL_SOURCE_DIR "/tests/e2e/demo_playthrough.txt",
                                   .extra = "--speech-out '" + spoken.string() + "'"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text;
    ASSERT_TRUE(zel::ReadWholeFile(spoken.string(), text));
    const std::string first =
        "Aoi\n「今日はいい天気だね。」空の青さが、丘の上のずっと向こうまで、どこまでも続いているみたい。\n";
    EXPECT_NE(text.find(first), std::string::npos) << text;
    EXPECT_EQ(text.find("きょう"), std::string::npos) << text;
    fs::remove_all(work);
}

TEST(SpeechGame, TheSpokenPagesFileMustBeWritable) {
    const fs::path work = WorkFolder("speech_bad");
    const RunResult r = RunGame("messages", work, {.frames = 2, .extra = "--speech-out /nonexistent-dir/x.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write the spoken pages to /nonexistent-dir/x.txt"), std::string::npos) << r.err;
    fs::remove_all(work);
}
