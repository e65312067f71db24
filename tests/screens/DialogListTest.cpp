// The text viewer over a list object: an accepted edit replaces the lines as
// the player left them, equal lines included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "screens/DialogCommands.h"
#include "screens/DialogModel.h"
#include "scriptdata/FakeCommandContext.h"
#include "scriptdata/uZelObjectData.h"
#include "scriptdata/uZelObjectManager.h"

namespace zel {
namespace {

class TEditingHost final : public IDialogHost {
public:
    std::string edited;
    std::vector<std::string> captions;  // the title each dialog was shown with
    TTextViewRequest lastView;
    void Message(const std::string&, const std::string&) override { captions.push_back(Title()); }
    int TextInput(const TTextInputRequest& r, std::string&) override {
        captions.push_back(r.caption);
        return 1;
    }
    int Confirm(const std::string&, const std::string&, const std::string&) override { return 1; }
    int ConfirmClose(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return 1;
    }
    int TextView(const TTextViewRequest& r, std::string& text) override {
        lastView = r;
        captions.push_back(ApplyCaption(r.caption, Title()));
        text = edited;
        return 1;
    }
};

TEST(DialogList, AnAcceptedEditKeepsEqualLines) {
    TZelObjectManager mgr;
    ASSERT_TRUE(mgr.Add(mgr.CreateObject("list", "L")));
    auto& lines = static_cast<TStringListPayload*>(mgr.Find("L")->Payload())->List.Lines();
    lines = {"one"};
    TEditingHost host;
    host.edited = "a\r\na\r\nb";
    RegisterStandardDialogWords(mgr.Handlers(), &mgr, &host);
    test::TFakeCommandContext c;
    c.Set({"sl", "\"L\"", "\"t\"", "\"\"", "\"\"", "\"OK\"", "\"\"", "1"});
    ASSERT_TRUE((*mgr.Handlers().Find(33))(c, "d"));
    EXPECT_EQ(c.ints[0], 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "a", "b"}));
}

// A dialog command does not fail: a name that is no list (or no object)
// shows nothing and answers as a cancelled viewer, with no error to stop the game.
TEST(DialogList, ANameThatIsNoListAnswersAsCancelled) {
    TZelObjectManager mgr;
    ASSERT_TRUE(mgr.Add(mgr.CreateObject("file", "S")));
    TEditingHost host;
    host.edited = "changed";
    RegisterStandardDialogWords(mgr.Handlers(), &mgr, &host);
    for (const char* name : {"\"S\"", "\"nothing\""}) {
        test::TFakeCommandContext c;
        c.Set({"sl", name, "\"t\"", "\"\"", "\"\"", "\"OK\""});
        ASSERT_TRUE((*mgr.Handlers().Find(33))(c, "d")) << name;
        EXPECT_EQ(c.ints[0], 0) << name;
        EXPECT_TRUE(c.errors.empty()) << name;
    }
}

// A dialog's title takes the application title for "%%%app" (once), the
// viewer its least size; the application title comes back afterwards.
TEST(DialogList, TitlesTakeTheApplicationTitleAndTheViewerItsSize) {
    TZelObjectManager mgr;
    ASSERT_TRUE(mgr.Add(mgr.CreateObject("list", "L")));
    TEditingHost host;
    host.SetTitle("Game");
    RegisterStandardDialogWords(mgr.Handlers(), &mgr, &host);
    auto run = [&mgr](std::initializer_list<std::string> line) {
        test::TFakeCommandContext c;
        c.Set(line);
        EXPECT_TRUE((*mgr.Handlers().Find(33))(c, "d")) << *line.begin();
    };
    run({"d1", "\"hello\"", "\"Note - %%%app\"", "\"OK\""});
    run({"t", "\"x\"", "\"Name (%%%APP)\"", "\"\"", "\"OK\""});
    run({"sl", "\"L\"", "\"View of %%%app\"", "\"\"", "\"\"", "\"OK\"", "\"\"", "0", "640", "400"});
    run({"d1", "\"hello\"", "\"\"", "\"OK\""});
    EXPECT_EQ(host.captions, (std::vector<std::string>{"Note - Game", "Name (Game)", "View of Game", "Game"}));
    EXPECT_EQ(host.lastView.width, 640);
    EXPECT_EQ(host.lastView.height, 400);
    EXPECT_EQ(host.Title(), "Game");
}

}  // namespace
}  // namespace zel
