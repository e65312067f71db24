// The "show" words against the engine's video player on a video made here
// (64 x 48, 10 frames a second, one second), and without a player.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "FakeCommandContext.h"
#include "base/Sjis.h"
#include "media/VideoPlayer.h"
#include "media/VideoWriter.h"
#include "platform/Clock.h"
#include "scriptdata/MovieCommands.h"
#include "scriptdata/ObjectCommands.h"

namespace fs = std::filesystem;

namespace zel {
namespace {

class MovieWords : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("zel_moviewords_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "GameData" / "movie");
        std::string why;
        ASSERT_TRUE(WriteVideoFile((root_ / "GameData" / "movie" / "clip.avi").string(), TVideoPlan{}, &why)) << why;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs one word on an object of the kind; false when the kind has no such word.
    bool Run(TObjectCommandRegistry& reg, std::initializer_list<std::string> fields) {
        c_.Set(fields);
        // The registry lookup is dereferenced unchecked, so every test must register the movie
        // words before calling Run.
        return (*reg.Find(kKindMovie))(c_, "mv");
    }

    fs::path root_;
    test::TFakeCommandContext c_;
    TFixedStepClock clock_;
};

TEST_F(MovieWords, DriveThePlayerAndAnswerItsState) {
    // The fixed-step clock and synchronous mode let the one-second clip's length be checked
    // without real waiting.
    TVideoPlayerHost host;
    host.clock = &clock_;
    host.gameRoot = root_.string();
    host.synchronous = true;
    TZelDirectShowPlayer player(host);
    TObjectCommandRegistry reg;
    RegisterMovieCommands(reg, &player);

    // Before any load the player answers a 200 x 200 size and volume 255, the values a load and
    // "i" return to.
    ASSERT_TRUE(Run(reg, {"?ss"}));
    EXPECT_EQ(c_.ints[0], 200);
    EXPECT_EQ(c_.ints[1], 200);
    ASSERT_TRUE(Run(reg, {"?v"}));
    EXPECT_EQ(c_.ints[0], 255);

    // The window's place is kept by a load; its size and volume are not.
    ASSERT_TRUE(Run(reg, {"pp", "7", "8"}));
    ASSERT_TRUE(Run(reg, {"v", "9"}));
    ASSERT_TRUE(Run(reg, {"l", "\"clip.avi\""}));
    EXPECT_TRUE(c_.errors.empty());
    // A successful load holds two frames exactly once and reports nothing.
    EXPECT_EQ(c_.holds, 1);
    ASSERT_TRUE(Run(reg, {"?pp"}));
    EXPECT_EQ(c_.ints[0], 7);
    EXPECT_EQ(c_.ints[1], 8);
    ASSERT_TRUE(Run(reg, {"?v"}));
    EXPECT_EQ(c_.ints[0], 255);
    ASSERT_TRUE(Run(reg, {"?l"}));
    EXPECT_EQ(c_.strs[0], "clip.avi");
    for (const char* word : {"tt", "?tt"}) {
        ASSERT_TRUE(Run(reg, {word}));
        // The clip is one second long, so both words answer about 1000, within 100.
        EXPECT_NEAR(c_.ints[0], 1000, 100) << word;
    }
    ASSERT_TRUE(Run(reg, {"?ss"}));
    EXPECT_EQ(c_.ints[0], 64);
    EXPECT_EQ(c_.ints[1], 48);
    // "tt" is no query word: it writes its answer without clearing the rest.
    ASSERT_TRUE(Run(reg, {"tt"}));
    // ints[1] still holds the 48 left by the "?ss" just before.
    EXPECT_EQ(c_.ints[1], 48);

    const struct {
        const char* value;
        int32_t stored;
    } volumes[] = {{"-5", 0}, {"128", 128}, {"300", 255}};
    for (const auto& v : volumes) {
        ASSERT_TRUE(Run(reg, {"v", v.value}));
        ASSERT_TRUE(Run(reg, {"?v"}));
        EXPECT_EQ(c_.ints[0], v.stored) << v.value;
    }
    ASSERT_TRUE(Run(reg, {"pp", "3", "4"}));
    ASSERT_TRUE(Run(reg, {"ss", "32", "24"}));
    ASSERT_TRUE(Run(reg, {"?pp"}));
    EXPECT_EQ(c_.ints[0], 3);
    EXPECT_EQ(c_.ints[1], 4);
    ASSERT_TRUE(Run(reg, {"?ss"}));
    EXPECT_EQ(c_.ints[0], 32);
    EXPECT_EQ(c_.ints[1], 24);

    // Play holds frames a second time, and "?p" reads 1 while playing.
    ASSERT_TRUE(Run(reg, {"p"}));
    EXPECT_EQ(c_.holds, 2);
    ASSERT_TRUE(Run(reg, {"?p"}));
    EXPECT_EQ(c_.ints[0], 1);
    ASSERT_TRUE(Run(reg, {"s"}));
    EXPECT_EQ(c_.holds, 2) << "a pause holds nothing";
    ASSERT_TRUE(Run(reg, {"?p"}));
    EXPECT_EQ(c_.ints[0], 0);
    // A seek to 500 is read back unchanged by "?sk".
    ASSERT_TRUE(Run(reg, {"sk", "500"}));
    ASSERT_TRUE(Run(reg, {"?sk"}));
    EXPECT_EQ(c_.ints[0], 500);

    // "i" holds a third time and returns the player to its pre-load answers: empty name, 200 size,
    // volume 255, position 0.
    ASSERT_TRUE(Run(reg, {"i"}));
    EXPECT_EQ(c_.holds, 3);
    ASSERT_TRUE(Run(reg, {"?l"}));
    EXPECT_EQ(c_.strs[0], "");
    ASSERT_TRUE(Run(reg, {"?ss"}));
    EXPECT_EQ(c_.ints[0], 200);
    ASSERT_TRUE(Run(reg, {"?v"}));
    EXPECT_EQ(c_.ints[0], 255);
    ASSERT_TRUE(Run(reg, {"?pp"}));
    EXPECT_EQ(c_.ints[0], 0);
    // An unknown word returns false, leaving the message to the caller, and no word in this test
    // reported an error.
    EXPECT_FALSE(Run(reg, {"zz"}));
    EXPECT_TRUE(c_.errors.empty());
}

TEST_F(MovieWords, AFailedLoadIsReportedWithItsName) {
    TVideoPlayerHost host;
    host.gameRoot = root_.string();
    TZelDirectShowPlayer player(host);
    // The same load is tried against a player without a clock and against a registration with no
    // player at all.
    TZelDirectShowPlayer* players[] = {&player, nullptr};
    for (TZelDirectShowPlayer* p : players) {
        SCOPED_TRACE(p ? "a player" : "no player");
        TObjectCommandRegistry reg;
        RegisterMovieCommands(reg, p);
        c_.errors.clear();
        c_.holds = 0;
        ASSERT_TRUE(Run(reg, {"l", "\"none.avi\""}));
        ASSERT_EQ(c_.errors.size(), 1u);
        // The message is the fixed Shift-JIS prefix followed by the file name as given.
        EXPECT_EQ(c_.errors[0], Sj("\\l:ムービーファイルのロードに失敗：") + "none.avi");
        EXPECT_EQ(c_.holds, 1);
        for (const char* word : {"?p", "?sk", "tt"}) {
            ASSERT_TRUE(Run(reg, {word}));
            EXPECT_EQ(c_.ints[0], 0) << word;
        }
        // After the failed load, every other word is still accepted, and none adds a second error.
        for (const char* word : {"p", "s", "i", "v", "sk", "pp", "ss"}) EXPECT_TRUE(Run(reg, {word, "1", "1"}));
        EXPECT_EQ(c_.errors.size(), 1u);
    }
}

}  // namespace
}  // namespace zel
