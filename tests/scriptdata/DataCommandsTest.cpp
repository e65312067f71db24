// The list, math, path and rep words against a manager of the test's own and
// the shared fake context: one table of list cases, one of maths answers.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "FakeCommandContext.h"
#include "base/MiscMath.h"
#include "base/Sjis.h"
#include "scriptdata/DataCommands.h"
#include "scriptdata/MessageCommands.h"
#include "scriptdata/uZelObjectData.h"
#include "scriptdata/uZelObjectManager.h"

namespace zel {
namespace {

using test::TFakeCommandContext;
using Lines = std::vector<std::string>;
using Command = std::vector<std::string>;

constexpr int32_t kUnset = -7;  // what the fake's ResultInt holds until a word writes it

// Each test gets a fresh manager holding the list objects "L" and "other" and the math object "m".
// It also gets a fake context that Run fills before it dispatches a word.
class DataWords : public ::testing::Test {
protected:
    TZelObjectManager mgr;
    // Collects the ints, strs, errors and target-script changes that the checks read back. Tests
    // assign a new one to clear results between cases.
    TFakeCommandContext c;

    void SetUp() override {
        // The text-line words go into the same handler table after the data words. The rep test at
        // the end relies on this when "et" is still accepted.
        RegisterDataCommands(mgr, nullptr, nullptr);
        RegisterTextLineWords(mgr.Handlers(), {});
        // "other" is the source list for the asn rows. An ASSERT in SetUp stops the test before
        // its body if any Add fails.
        for (const char* name : {"L", "other"}) ASSERT_TRUE(mgr.Add(mgr.CreateObject("list", name)));
        ASSERT_TRUE(mgr.Add(mgr.CreateObject("math", "m")));
    }
    // Casts the payload without checking its kind, so it is only called with the names created as
    // "list" objects.
    Lines& ListOf(const char* name) {
        return static_cast<TStringListPayload*>(mgr.Find(name)->Payload())->List.Lines();
    }
    // Runs one command on the named object; false when its kind does not take the word.
    bool Run(const std::string& object, const Command& cmd, uint8_t kind) {
        // Pads to nine fields so a handler can read any field up to the ninth and find unwritten
        // ones empty. The min and max rows rely on empty fields taking no part.
        c.fields = cmd;
        while (c.fields.size() < 9) c.fields.emplace_back();
        c.cmd.Code = Cmd(c.fields[0]);
        c.cmd.Fields = &c.fields;
        // A kind with no handler gives false. Otherwise the handler's own answer says whether it
        // took the word, as "nope" on math shows.
        const TObjectCommandHandler* h = mgr.Handlers().Find(kind);
        return h && (*h)(c, object);
    }
};

// Each row starts L and other afresh, runs its commands in order on L, then checks L's lines, the
// first integer and string results, and the error list.
TEST_F(DataWords, ListTable) {
    struct Case {
        const char* what;
        Lines start;
        std::vector<Command> cmds;
        Lines want;
        int32_t int0 = kUnset;
        // Default for rows whose commands write no string result, compared like kUnset.
        std::string str0 = "?";
        // The one message expected, compared after Sj converts it; empty means no message at all.
        std::string error;
    } cases[] = {
        {"append keeps duplicates", {"x"}, {{"a", "\"x\""}, {"a", "\"X\""}}, {"x", "x", "X"}},
        {"aa 0 goes first", {"a", "b"}, {{"aa", "0", "\"first\""}}, {"first", "a", "b"}},
        {"aa at the count does nothing", {"a"}, {{"aa", "1", "\"z\""}}, {"a"}},
        {"aa outside does nothing", {"a"}, {{"aa", "2", "\"z\""}, {"aa", "-1", "\"z\""}}, {"a"}},
        {"c,3 on an empty list", {}, {{"c", "3"}}, {"", "", ""}},
        {"c,0 empties", {"a", "b"}, {{"c", "0"}}, {}},
        {"c with a negative count empties", {"a", "b"}, {{"c", "-4"}}, {}},
        {"c cuts from the end", {"a", "b", "c"}, {{"c", "1"}}, {"a"}},
        {"txt joins", {"a", "b", "c"}, {{"txt", "\",\""}}, {"a", "b", "c"}, 0, "a,b,c"},
        {"txt of nothing", {}, {{"txt", "\",\""}}, {}, 0, ""},
        {"v replaces the first of the name", {"a=1", "k=2", "k=3"}, {{"v", "\"K\"", "\"9\""}}, {"a=1", "K=9", "k=3"}},
        {"v adds an absent name", {"a=1"}, {{"v", "\"new\"", "\"1\""}}, {"a=1", "new=1"}},
        {"v with an empty value removes", {"a=1", "k=2", "k=3"}, {{"v", "\"k\"", "\"\""}}, {"a=1", "k=3"}},
        {"v empty of an absent name", {"a=1"}, {{"v", "\"zz\"", "\"\""}}, {"a=1"}},
        {"idx without regard to case", {"apple", "Banana"}, {{"idx", "\"BANANA\""}}, {"apple", "Banana"}, 1, ""},
        {"idx of none", {"apple"}, {{"idx", "\"pear\""}}, {"apple"}, -1, ""},
        {"idxn", {"x", "Size=3", "size=4"}, {{"idxn", "\"size\""}}, {"x", "Size=3", "size=4"}, 1, ""},
        {"dd inside", {"a", "b"}, {{"dd", "0"}}, {"b"}},
        {"dd out of range does nothing", {"a", "b"}, {{"dd", "2"}, {"dd", "-1"}}, {"a", "b"}},
        {"d of an empty list", {}, {{"d"}}, {}},
        {"sw", {"a", "b"}, {{"sw", "0", "1"}}, {"b", "a"}},
        {"sw outside is ignored", {"a", "b"}, {{"sw", "0", "5"}, {"sw", "-1", "0"}}, {"a", "b"}},
        {"sort without regard to case, stable", {"b", "A", "a", "C"}, {{"sort"}}, {"A", "a", "b", "C"}},
        // The second byte of a double-byte character is no letter: "\x83\x41" sorts before "\x83\x61".
        {"sort leaves double-byte characters whole",
         {"\x83\x61", "z", "\x83\x41"},
         {{"sort"}},
         {"z", "\x83\x41", "\x83\x61"}},
        {"ad drops blanks", {}, {{"ad", "\",\"", "\"x, y,,z\"", "1", "0"}}, {"x", "y", "", "z"}},
        {"s outside", {"a"}, {{"s", "5", "\"x\""}}, {"a"}, kUnset, "?", "\\s:範囲外の行にアクセスしました：5"},
        {"s inside", {"a"}, {{"s", "0", "\"x\""}}, {"x"}},
        {"?s reads the 64-bit number", {"a", "4294967297"}, {{"?s", "1"}}, {"a", "4294967297"}, 1, "4294967297"},
        {"?s of a hexadecimal line", {"$10"}, {{"?s", "0"}}, {"$10"}, 16, "$10"},
        {"?s outside", {}, {{"?s", "0"}}, {}, 0, "", "\\?s:範囲外の行にアクセスしました：0"},
        {"?n", {"key=v"}, {{"?n", "0"}}, {"key=v"}, 0, "key"},
        {"?v", {"a=1", "b=42"}, {{"?v", "\"B\""}}, {"a=1", "b=42"}, 42, "42"},
        {"?c", {"a", "b"}, {{"?c"}}, {"a", "b"}, 2, ""},
        {"asn copies another list", {"a"}, {{"asn", "\"other\""}}, {"o1", "o2"}},
        {"asn of an unknown name",
         {"a"},
         {{"asn", "\"none\""}},
         {"a"},
         kUnset,
         "?",
         "\\asn:オブジェクトが存在しません：\"none\""},
        {"asn of another kind",
         {"a"},
         {{"asn", "\"m\""}},
         {"a"},
         kUnset,
         "?",
         "\\asn:異なるオブジェクトはAssignできません：\"m\""},
    };
    for (const Case& k : cases) {
        ListOf("L") = k.start;
        // Restored every row because asn copies this list into L.
        ListOf("other") = {"o1", "o2"};
        c = TFakeCommandContext();
        // Every command must be accepted even when it only reports an error, as in the
        // out-of-range s row.
        for (const Command& cmd : k.cmds) EXPECT_TRUE(Run("L", cmd, kKindStringList)) << k.what;
        EXPECT_EQ(ListOf("L"), k.want) << k.what;
        EXPECT_EQ(c.ints[0], k.int0) << k.what;
        EXPECT_EQ(c.strs[0], k.str0) << k.what;
        if (k.error.empty()) EXPECT_TRUE(c.errors.empty()) << k.what;
        else EXPECT_EQ(c.errors, std::vector<std::string>{Sj(k.error)}) << k.what;
    }
}

TEST_F(DataWords, MathTable) {
    struct Case {
        Command cmd;
        // A 32-bit result: pow saturates while abs and sqr wrap. For example, 46341 squared is
        // 2147488281, which less 2^32 gives -2147479015.
        int32_t want;
    } cases[] = {
        {{"pow", "2", "10"}, 1024},
        {{"pow", "10", "20"}, INT32_MAX},  // saturates
        {{"pow", "-10", "21"}, INT32_MIN},
        {{"pow", "0", "-1"}, INT32_MAX},  // infinity
        {{"pow", "2", "-1"}, 0},          // 0.5 rounds to even
        {{"pow", "3", "0"}, 1},
        {{"sqrt", "10"}, 3},
        {{"sqrt", "-4"}, 0},  // not a number
        {{"sqrt", "2147483647"}, 46341},
        {{"min", "5", "3", "9"}, 3},
        {{"max", "5", "3", "9"}, 9},
        {{"min", "5", "", "-2"}, -2},  // fields not written take no part
        {{"max", "-5", "", "-2"}, -2},
        {{"max"}, 0},
        {{"rnd", "0"}, 0},
        {{"rnd", "1"}, 0},
        {{"abs", "-5"}, 5},
        {{"abs", "-2147483648"}, INT32_MIN},  // wraps as 32-bit
        {{"sqr", "-3"}, 9},
        {{"sqr", "65536"}, 0},
        {{"sqr", "46341"}, -2147479015},
        {{"sin", "1571"}, 1000},
        {{"sin", "3142"}, 0},
        {{"cos", "0"}, 1000},
        {{"cos", "3142"}, -1000},
        {{"cos", "-1571"}, 0},
        {{"tan", "0"}, 0},
        {{"tan", "785"}, 999},
        {{"tan", "-785"}, -999},
        {{"atan", "0", "0"}, 0},        // no angle: 0
        {{"atan", "1000", "0"}, 6283},  // the positive x axis is a full turn in the angle table
        {{"atan", "0", "1000"}, 1571},
        {{"atan", "-1000", "0"}, 3142},
        {{"atan", "-2147483648", "-2147483648"}, 3927},  // 64-bit: no overflow of the negated minimum
    };
    for (const Case& k : cases) {
        // A fresh context per row, so ints[0] can only hold this row's result.
        c = TFakeCommandContext();
        EXPECT_TRUE(Run("m", k.cmd, kKindMath)) << k.cmd[0];
        // The first argument is guarded because rows such as {"max"} have a single field.
        EXPECT_EQ(c.ints[0], k.want) << k.cmd[0] << "," << (k.cmd.size() > 1 ? k.cmd[1] : "");
    }
    // The context is not reset here, so each check reads the latest draw; 200 rounds make an
    // occasional out-of-range value likely to show.
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(Run("m", {"rnd"}, kKindMath));
        EXPECT_GE(c.ints[0], 0);
        EXPECT_LT(c.ints[0], 16777215);
        EXPECT_TRUE(Run("m", {"rnd", "6"}, kKindMath));
        EXPECT_GE(c.ints[0], 0);
        EXPECT_LT(c.ints[0], 6);
    }
    // Every draw moves the table on, an n of 0 or below too; a negative n
    // draws around 0.
    ResetRandomTable();
    // Records the third value after a reset, following draws with n of 0 and -5. The rnd word run
    // from the same reset must land on it at 189, which shows that non-positive draws advance the
    // table too.
    Random(0);
    Random(-5);
    const int32_t third = Random(1000);
    ResetRandomTable();
    for (const char* n : {"0", "-5", "1000"}) EXPECT_TRUE(Run("m", {"rnd", n}, kKindMath));
    EXPECT_EQ(c.ints[0], third);
    // With n = -5 the draws fall within -2 to 2, centred on 0.
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(Run("m", {"rnd", "-5"}, kKindMath));
        EXPECT_GE(c.ints[0], -2);
        EXPECT_LE(c.ints[0], 2);
    }
    EXPECT_FALSE(Run("m", {"nope"}, kKindMath));
}

// Paths are kept in the manager's shared list, not in an object named "p". Duplicates are judged
// after the trailing backslash is added and without regard to case, so the first spelling stays.
TEST_F(DataWords, PathAddsBackslashAndDropsDuplicatesWithoutRegardToCase) {
    for (const Command& cmd :
         std::vector<Command>{{"a", "\"cg\""}, {"a", "\"CG\\\""}, {"a", "\"bg\\\""}, {"a", "\"BG\""}})
        EXPECT_TRUE(Run("p", cmd, kKindPath));
    // "CG\" repeats "cg" once "cg" gains its backslash, and "BG" repeats "bg\", so only two
    // entries remain.
    EXPECT_EQ(mgr.Paths().Items(), (Lines{"cg\\", "bg\\"}));
    EXPECT_TRUE(Run("p", {"d", "\"CG\""}, kKindPath));
    EXPECT_EQ(mgr.Paths().Items(), (Lines{"bg\\"}));
    // lk sets the lock flag that ?lk then reports in ints[0].
    EXPECT_TRUE(Run("p", {"lk", "1"}, kKindPath));
    EXPECT_TRUE(Run("p", {"?lk"}, kKindPath));
    EXPECT_EQ(c.ints[0], 1);
    // i empties the list and also clears the lock, as the next two checks show.
    EXPECT_TRUE(Run("p", {"i"}, kKindPath));
    EXPECT_TRUE(mgr.Paths().Items().empty());
    EXPECT_FALSE(mgr.Paths().Locked);
}

TEST_F(DataWords, ReplacementRulesReachTheTargetScript) {
    // The braces and quotes are stripped and the three parts are joined with '|' into one rule on
    // the context's target script: {a,b}, "x", 2 become "a,b|x|2".
    EXPECT_TRUE(Run("r", {"a", "{a,b}", "\"x\"", "2"}, 15));
    EXPECT_EQ(c.target.rules, Lines{"a,b|x|2"});
    // lk 1 turns replacement off on the target and lk 0 turns it back on at 222.
    EXPECT_TRUE(Run("r", {"lk", "1"}, 15));
    EXPECT_FALSE(c.target.replacementOn);
    EXPECT_TRUE(Run("r", {"?lk"}, 15));
    EXPECT_EQ(c.ints[0], 1);
    // d removes the rule whose key matches the braced text, leaving none.
    EXPECT_TRUE(Run("r", {"d", "{a,b}"}, 15));
    EXPECT_TRUE(c.target.rules.empty());
    EXPECT_TRUE(Run("r", {"lk", "0"}, 15));
    EXPECT_TRUE(c.target.replacementOn);
    EXPECT_TRUE(Run("r", {"et", "\"p\""}, 15));  // the text-line words stay where they were
    // An unknown word is still refused after the text-line words were added.
    EXPECT_FALSE(Run("r", {"zz"}, 15));
}

}  // namespace
}  // namespace zel
