// The standard dialog object ("dlgs") end to end: tests/games/dialogs asks a
// three-way question, a plain text input, shows a list object's lines in the
// text viewer and a message, all answered by the headless run's dialog host
// (yes, the typed text, OK), which prints what each dialog showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"

using namespace zel::e2e;

namespace {

TEST(DialogsGame, TheStandardDialogWordsAskAndReturnTheirAnswers) {
    const auto work = WorkFolder("dialogs");
    const RunResult r = RunGame("dialogs", work, {.frames = 5, .input = GameFile("dialogs", "play.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    struct Case {
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"three", "1"},                // the three-way question answered yes
        {"typed", "1"},                // the text input accepted
        {"text", "\x91\xBE\x98\x59"},  // 太郎 in Shift-JIS
        {"viewed", "1"},               // the viewer closed with OK
        {"said", "1"},                 // a message without a second button answers 1
    };
    for (const Case& c : cases) EXPECT_EQ(DumpValue(r.dump, c.name), c.value) << c.name;
    // The viewer showed the list's lines, one a line, after the question.
    const size_t question = r.err.find("Save before leaving?");
    const size_t lines = r.err.find("北の丘\r\nsouth river");
    EXPECT_NE(question, std::string::npos) << r.err;
    EXPECT_NE(lines, std::string::npos) << r.err;
    EXPECT_LT(question, lines);
    std::filesystem::remove_all(work);
}

}  // namespace
