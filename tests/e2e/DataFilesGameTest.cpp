// The data kinds in a running game: a list written as a name=value file and
// read back by a file object and another list, a list sorted without regard
// to case, and a table of maths answers with their hazards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"

using namespace zel::e2e;

namespace {

TEST(DataFilesGame, WritesReadsBackSortsAndComputes) {
    const auto work = WorkFolder("datafiles");
    const RunResult r = RunGame("datafiles", work, {.frames = 10, .step = 100});
    // The game ends on a file that is not there: an error, reported with its name.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("\\l:ファイルの読み込みに失敗：nothing.txt"), std::string::npos) << r.err;
    struct Value {
        const char* name;
        const char* want;
    } values[] = {
        // The file: the second "volume" replaced the first, "plays" removed.
        {"vol", "90"},
        {"name", "Alice"},
        {"lines", "2"},
        {"backcount", "2"},
        {"backtext", "name=Alice;volume=90"},
        {"sorted", "Apple,apple,banana,pear"},
        {"idxb", "2"},
        {"swapped", "Apple"},
        {"swappedvol", "90"},
        {"viapathcount", "4"},
        {"replk", "1"},
        {"restoredvol", "90"},
        {"mpow", "1024"},
        {"msqrt", "3"},
        {"mmin", "3"},
        {"mmax", "9"},
        {"mrnd0", "0"},
        {"mrndneg", "0"},
        {"mrnd3", "309"},  // the table's third entry: the draws of 0 and -5 moved it on
        {"listbig", "-1294967296"},
        {"fbig", "0"},
        {"fhex", "0"},
        {"loadint", "1"},
        {"loadstr", ""},  // the result the save held was cleared by the load's answer
        {"mabs", "-2147483648"},
        {"msqr", "0"},
        {"msqrtneg", "0"},
        {"mpowbig", "2147483647"},
        {"msin", "1000"},
        {"mcos", "1000"},
        {"mtan", "999"},
        {"matan", "1571"},
        {"matan0", "0"},
    };
    for (const Value& v : values) EXPECT_EQ(DumpValue(r.dump, v.name), v.want) << v.name;
    std::string text;
    ASSERT_TRUE(zel::ReadWholeFile((work / "game" / "save" / "opts.txt").string(), text));
    EXPECT_EQ(text, "name=Alice\r\nvolume=90\r\n");
    ASSERT_TRUE(zel::ReadWholeFile((work / "game" / "save" / "表" / "list.txt").string(), text));
    EXPECT_EQ(text, "Apple\r\napple\r\nbanana\r\npear\r\n");
    std::filesystem::remove_all(work);
}

}  // namespace
