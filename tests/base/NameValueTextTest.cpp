// The one reader of name=value texts: settings, layouts, the message table.
#include <gtest/gtest.h>

#include "base/NameValueText.h"

using namespace zel;

TEST(NameValueText, NamesFoldCaseAndTheFirstEntryCounts) {
    const TNameValueText t(
        " ButtonCount = $10\r\nbuttoncount=3\nno entry here\rCaption= Save\xE3\x81\x82 Now \nbtn[2].X=1\nbtn[0].X=1\n");
    EXPECT_EQ(t.Int("BUTTONCOUNT", -1), 16);
    EXPECT_EQ(t.Get("caption"), " Save\xE3\x81\x82 Now ");  // values stay as written
    EXPECT_EQ(t.Get("missing"), "");
    EXPECT_EQ(t.Int("missing", 7), 7);
    EXPECT_EQ(t.Int("caption", 7), 7);  // not a number
    EXPECT_EQ(t.IndexBound("btn[", 64), 3);
    EXPECT_EQ(t.IndexBound("btn[", 2), 1);
    EXPECT_EQ(t.Entries().size(), 5u);
}

TEST(NameValueText, LayoutValuesAreTrimmedAndLowerCasedOnRequest) {
    const TNameValueText t("Action = Save:My\x83\x41Label \n", true);
    EXPECT_EQ(t.Get("action"), "save:my\x83\x41label");  // the double-byte ア is not folded
}

TEST(NameValueText, SplitNameValueKeepsTheValueAfterTheFirstEquals) {
    const auto e = SplitNameValue("  Key =a=b ");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->first, "Key");
    EXPECT_EQ(e->second, "a=b ");
    EXPECT_FALSE(SplitNameValue("no equals"));
}
