// The utility and clipboard words against a fake command context: the
// file-name parts (Shift-JIS aware), the name encoding over every byte value,
// the megabyte answers of "info", the clipboard's line handling and the
// consent asked before anything is opened.
#include <gtest/gtest.h>

#include <string>

#include "FakeCommandContext.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "scriptdata/UtilityCommands.h"
#include "scriptdata/uZelObjectData.h"
#include "scriptdata/uZelObjectManager.h"

namespace zel {
namespace {

using test::TFakeCommandContext;

TEST(UtilityWords, FileNamePartsFindTheLastRealBackslash) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* ext;
        const char* changed;  // the extension replaced by ".x"
    };
    // ソ is 83 5C and 表 is 95 5C: their second byte is no separator.
    const Case cases[] = {
        {"dir\\file.txt", "file.txt", "dir\\", ".txt", "dir\\file.x"},
        {"dir.d\\file", "file", "dir.d\\", "", "dir.d\\file.x"},
        {"a\\b\\c.tar.gz", "c.tar.gz", "a\\b\\", ".gz", "a\\b\\c.tar.x"},
        {"\x83\x5C.txt", "\x83\x5C.txt", "", ".txt", "\x83\x5C.x"},
        {"\x95\x5C\\\x83\x5C", "\x83\x5C", "\x95\x5C\\", "", "\x95\x5C\\\x83\x5C.x"},
        {"noext", "noext", "", "", "noext.x"},
        {"folder\\", "", "folder\\", "", "folder\\.x"},
        {"", "", "", "", ".x"},
        {"\x83", "\x83", "", "", "\x83.x"},  // a lead byte at the end is read no further
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(ChangeFileExt(c.path, ".x"), c.changed) << c.path;
    }
}

class UtilityWordsTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterUtilityCommands(objects, services); }
    void Reregister() { RegisterUtilityCommands(objects, services); }
    // Runs one word on a "misc" (or other kind's) object.
    void Run(const char* kind, std::initializer_list<std::string> fields) {
        if (!objects.Find(kind)) objects.Add(objects.CreateObject(kind, kind));
        c.Set(fields);
        ASSERT_TRUE(objects.ObjectCommand(c, kind));
    }
    TZelObjectManager objects;
    TUtilityServices services;
    TFakeCommandContext c;
};

TEST_F(UtilityWordsTest, CodeRoundTripsEveryByteValue) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // The fake's string arguments are quoted texts; the result goes back as given.
    Run("misc", {"code", "\"" + all + "\"", "0"});
    const std::string hex = c.strs[0];
    ASSERT_EQ(hex.size(), 512u);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    Run("misc", {"code", "\"" + hex + "\"", "1"});
    EXPECT_EQ(c.strs[0], all);  // NUL included
    Run("misc", {"code", "\"abc\"", "0"});
    Run("misc", {"code", "\"" + c.strs[0] + "\"", "1"});
    EXPECT_EQ(c.strs[0], "abc");
}

TEST_F(UtilityWordsTest, CodeDecodesOddLengthsAndNonDigitsWithinTheText) {
    Run("misc", {"code", "\"abc\"", "0"});
    const std::string hex = c.strs[0];
    // A final odd digit is left out; a non-digit reads as 0.
    Run("misc", {"code", "\"" + hex + "7\"", "1"});
    EXPECT_EQ(c.strs[0], "abc");
    Run("misc", {"code", "\"zz\"", "1"});
    EXPECT_EQ(c.strs[0].size(), 1u);
    Run("misc", {"code", "\"7\"", "1"});
    EXPECT_EQ(c.strs[0], "");
}

TEST_F(UtilityWordsTest, CrcIdAndUptime) {
    Run("misc", {"crc", "\"abc\""});
    EXPECT_EQ(c.strs[0], "11ED");
    Run("misc", {"crc", "\"\""});
    EXPECT_EQ(c.strs[0], "0000");
    Run("misc", {"id"});
    const std::string a = c.strs[0];
    Run("misc", {"id"});
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, c.strs[0]);
    EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    Run("misc", {"tgt"});
    EXPECT_NE(c.ints[0], 0);
}

TEST(UtilityWords, InfoGivesSizesInWholeMegabytes) {
    struct Case {
        const char* key;
        const char* answer;
        const char* result;
    };
    const Case cases[] = {
        {"MEM,TotalMemory", "17179869184", "16384"},  // beyond 32 bits
        {"mem,availmemory", "1048575", "0"},          // rounded down
        {"DRIVE,Avail,C", "5368709120", "5120"},
        {"DRIVE,Total,C", " 2097152 ", "2"},
        {"CPU,Name", "17179869184", "17179869184"},  // not a size: as answered
        {"MEM,TotalMemory", "", ""},                 // no answer stays empty
        {"MEM,TotalMemory", "lots", "lots"},
    };
    for (const Case& k : cases) EXPECT_EQ(SystemInfoAnswer(k.key, k.answer), k.result) << k.key;
}

TEST_F(UtilityWordsTest, InfoAsksTheSystemInformation) {
    std::string asked;
    services.systemInfo = [&asked](std::string_view q) {
        asked = q;
        return std::string("8589934592");
    };
    Reregister();
    Run("misc", {"info", "\"MEM,AvailMemory\""});
    EXPECT_EQ(asked, "MEM,AvailMemory");
    EXPECT_EQ(c.strs[0], "8192");
}

TEST_F(UtilityWordsTest, ExctOpensOnlyWhatThePlayerAgreedTo) {
    TScriptedDialogHost dialogs;
    std::vector<std::string> opened;
    services.dialogs = &dialogs;
    services.open = [&opened](const std::string& t) {
        opened.push_back(t);
        return true;
    };
    Reregister();
    dialogs.QueueAnswer(0);
    Run("misc", {"exct", "\"https://example.org/\"", "\"\""});
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_NE(dialogs.History()[0].text.find("https://example.org/"), std::string::npos);
    dialogs.QueueAnswer(1);
    Run("misc", {"exct", "\"https://example.org/\"", "\"\""});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/");
    // A path outside the game root is never offered.
    Run("misc", {"exct", "\"..\\\\etc\\\\passwd\"", "\"\""});
    Run("misc", {"exct", "\"/bin/sh\"", "\"\""});
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(dialogs.History().size(), 2u);
}

TEST_F(UtilityWordsTest, PtofReportsAMissingGameFile) {
    Run("misc", {"ptof", "\"nothing.txt\"", "\"out.txt\""});
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_EQ(c.errors[0],
              "\\fout:\x8E\x77\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9"
              "\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1");
}

TEST_F(UtilityWordsTest, ClipboardTextAndListLines) {
    TMemoryClipboard clipboard;
    services.clipboard = &clipboard;
    Reregister();
    Run("clip", {"gt"});
    EXPECT_EQ(c.ints[0], 0);
    // 表 in Shift-JIS goes out as UTF-8 and comes back.
    Run("clip", {"ct", "\"\x95\x5C\""});
    EXPECT_EQ(clipboard.Text().value_or(""), "\xE8\xA1\xA8");
    Run("clip", {"gt"});
    EXPECT_EQ(c.ints[0], 1);  // text, never 2
    Run("clip", {"pt"});
    EXPECT_EQ(c.strs[0], "\x95\x5C");
    // Lines come back split at CR LF, LF and a lone CR; a character
    // Shift-JIS cannot hold becomes "?".
    clipboard.SetText("one\r\ntwo\nthree\rfour \xF0\x9F\x98\x80");
    objects.Add(objects.CreateObject("list", "ls"));
    Run("clip", {"pl", "\"ls\""});
    auto* list = dynamic_cast<TStringListPayload*>(objects.Find("ls")->Payload());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->List.Items(), (std::vector<std::string>{"one", "two", "three", "four ?"}));
    Run("clip", {"cl", "\"ls\""});
    EXPECT_EQ(clipboard.Text().value_or(""), "one\r\ntwo\r\nthree\r\nfour ?");
    Run("clip", {"cb", "\"pic.png\""});
    Run("clip", {"gt"});
    EXPECT_EQ(c.ints[0], 1);
}

TEST_F(UtilityWordsTest, NetworkKindAcceptsEveryWord) {
    Run("tcp", {"connect", "\"example.org\"", "80"});
    Run("tcp", {"zz"});
    EXPECT_TRUE(c.errors.empty());
}

}  // namespace
}  // namespace zel
