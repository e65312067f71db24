/*
 * Exercises the script call-state model: a thread is a stack of routines, each routine a stack of
 * blocks, and all three can be cleared, saved to a stream and loaded back. Several tests read the
 * engine's global error list and flag, so the fixture empties both before each test. BuildNested
 * fills a three-routine thread with non-default values, and Bytes saves any model object so that
 * two objects, or one object before and after a failed load, are compared by their saved form.
 * Routines and blocks are indexed from the bottom, and Top is the last one pushed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ScriptTestSupport.h"
#include "base/ErrorLog.h"
#include "base/MemStream.h"
#include "script/ZelScriptModel.h"

using namespace zel;
using zeltest::S;

namespace {

class ScriptModel : public ::testing::Test {
protected:
    void SetUp() override {
        ClearErrors();
        SetErrorFlag(false);
    }
};

std::string Bytes(const TScriptDataInterface& d) {
    TMemoryStream s;
    d.SaveToStream(s);
    return s.ToString();
}

// A thread with three routines: the caller's positions in the base blocks,
// open blocks of several kinds and every routine field set.
void BuildNested(TScriptThread& t) {
    // Reset leaves one routine holding one base block, so the loop adds routines 1 and 2 for three
    // in all; routine 2's base block, for example, gets scene2.s, @@Caller2, lineOffset 20 and
    // column 2, which the round-trip test reads back.
    t.Reset();
    for (int r = 1; r < 3; ++r) {
        TScriptRoutine* routine = t.NewChild();
        TScriptBlock* base = routine->NewChild();
        base->kind = bkBase;
        base->file = "scene" + std::to_string(r) + ".s";
        base->label = "@@Caller" + std::to_string(r);
        base->lineOffset = 10 * r;
        base->column = r;
    }
    TScriptRoutine* top = t.Top();
    // The top routine gets one block of each listed kind above its base block, four in all. A
    // negative lineOffset and column 0x7FFFFFFF put a sign bit and the largest int32 into the
    // record, and each value names its kind and slot, so the bkIfSkip block at index 2 holds
    // "v3_7" in slot 7 and swapped blocks would show.
    for (uint8_t kind : {bkForRun, bkIfSkip, bkCaseRun}) {
        TScriptBlock* b = top->NewChild();
        b->kind = kind;
        b->file = "main.s";
        b->label = S("@@ループ");
        b->lineOffset = -3;
        b->column = 0x7FFFFFFF;
        for (int v = 0; v < kBlockValueCount; ++v) b->values[v] = "v" + std::to_string(kind) + "_" + std::to_string(v);
    }
    for (int i = 0; i < kScopedObjectCount; ++i) top->scopedObjects[i] = "obj" + std::to_string(i);
    top->waitState = 7;
    top->waitTime = 1234;
    top->creditTime = -5;
    top->jumpLabel = "@@skip";
    top->soundChannel = 3;
    top->waitRoutineLabel = "@@tick";
    top->waitArgument = S("引数\\ソ");
    t.Get(1)->scopedObjects[0] = "msg";
    t.Get(1)->waitState = 1;
}

}  // namespace

TEST_F(ScriptModel, ResetThreadHasOneRoutineWithOneBaseBlock) {
    TScriptThread t;
    t.Reset();
    ASSERT_EQ(t.Count(), 1);
    ASSERT_EQ(t.Top()->Count(), 1);
    EXPECT_EQ(t.Top()->Top()->kind, bkBase);
    EXPECT_FALSE(t.Top()->InSkippedRegion());
    EXPECT_FALSE(ErrorFlag());
}

TEST_F(ScriptModel, SkippingKinds) {
    // Indexed by block kind. Kinds past the table, 12 and 255, count as not skipping rather than
    // being rejected.
    const bool skipping[] = {false, true, false, true, true, false, true, true, true, false, true, false};
    for (int kind = 0; kind < 12; ++kind)
        EXPECT_EQ(IsSkippingBlockKind(static_cast<uint8_t>(kind)), skipping[kind]) << kind;
    EXPECT_FALSE(IsSkippingBlockKind(12));
    EXPECT_FALSE(IsSkippingBlockKind(255));

    // Any skipping block, at any depth, puts the routine in a skipped region.
    TScriptRoutine r;
    // The skipping block sits below the top one, and the top has kind 200, outside the table, so
    // InSkippedRegion must look past the top block; deleting index 1 removes the only skipping
    // block.
    r.NewChild()->kind = bkBase;
    r.NewChild()->kind = bkIfSkip;
    r.NewChild()->kind = bkIfRun;
    r.NewChild()->kind = 200;
    EXPECT_TRUE(r.InSkippedRegion());
    r.Delete(1);
    EXPECT_FALSE(r.InSkippedRegion());
}

TEST_F(ScriptModel, ListOperations) {
    TScriptThread t;
    EXPECT_FALSE(t.Pop());
    EXPECT_FALSE(t.PopTo(0));
    EXPECT_EQ(t.Top(), nullptr);
    EXPECT_EQ(t.Get(0), nullptr);

    t.Reset();
    t.NewChild()->NewChild()->kind = bkBase;
    t.NewChild()->NewChild()->kind = bkBase;
    TScriptRoutine* bottom = t.Get(0);
    bottom->NewChild()->kind = bkIfRun;
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.Get(3), nullptr);
    EXPECT_EQ(t.Get(-1), nullptr);

    // Out-of-range levels pop nothing.
    EXPECT_FALSE(t.PopTo(3));
    EXPECT_FALSE(t.PopTo(-1));
    EXPECT_EQ(t.Count(), 3);
    // PopTo(0) leaves routine 0 alone with its blocks.
    EXPECT_TRUE(t.PopTo(0));
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Get(0), bottom);
    EXPECT_EQ(bottom->Count(), 2);
    EXPECT_EQ(bottom->Top()->kind, bkIfRun);

    // Delete takes a block index: with two blocks index 2 is out of range, while deleting index 0
    // removes the base block and shifts bkIfRun down, where it is still Top.
    EXPECT_FALSE(bottom->Delete(2));
    EXPECT_TRUE(bottom->Delete(0));
    EXPECT_EQ(bottom->Top()->kind, bkIfRun);
    EXPECT_TRUE(t.Pop());
    EXPECT_FALSE(t.Pop());
}

TEST_F(ScriptModel, FindBlockAndCallerSearchFromTheTop) {
    TScriptRoutine r;
    for (uint8_t kind : {bkBase, bkForRun, bkIfRun, bkForRun, bkIfRun}) r.NewChild()->kind = kind;
    EXPECT_EQ(r.FindBlockByKind(bkForRun), 3);
    EXPECT_EQ(r.FindBlockByKind(bkBase), 0);
    EXPECT_EQ(r.FindBlockByKind(bkCaseRun), -1);

    TScriptThread t;
    // Routine 0's base block is @@scene and routines 1 to 4 go above it, routine 3 with no blocks.
    // The lookup ignores case and returns the topmost match: "@@Scene" matches routines 1 and 4
    // and gives 4; after the Pop it gives 1, reached before routine 0, which matches too.
    t.Reset();
    t.Get(0)->Top()->label = "@@scene";
    for (const char* caller : {"@@SCENE", "@@other", "", "@@scene"}) {
        TScriptRoutine* routine = t.NewChild();
        if (*caller) routine->NewChild()->label = caller;  // the "" routine has no blocks
    }
    EXPECT_EQ(t.FindRoutineByCallerLabel("@@Scene"), 4);
    t.Pop();
    EXPECT_EQ(t.FindRoutineByCallerLabel("@@scene"), 1);  // passes the routine without blocks
    EXPECT_EQ(t.FindRoutineByCallerLabel("@@other"), 2);
    EXPECT_EQ(t.FindRoutineByCallerLabel("@@none"), -1);
    EXPECT_EQ(t.FindRoutineByCallerLabel(""), -1);
}

TEST_F(ScriptModel, StackLimitsReportOncePerOverflowAndKeepTheElement) {
    struct Case {
        bool routines;
        const char* message;
    } cases[] = {
        {true, "サブルーチンスタックが限界値を超えました。"},
        {false, "ブロックスタックが限界値を超えました。"},
    };
    for (const Case& c : cases) {
        ClearErrors();
        SetErrorFlag(false);
        TScriptThread t;
        TScriptRoutine r;
        auto push = [&] { return c.routines ? static_cast<void*>(t.NewChild()) : static_cast<void*>(r.NewChild()); };
        // The first 1024 pushes log nothing. The 1025th is still created and kept, so the count
        // reaches 1025, but it logs exactly one error with the "[ERROR]:" prefix and sets the
        // flag.
        for (int i = 0; i < 1024; ++i) push();
        EXPECT_TRUE(ErrorLines().empty());
        EXPECT_NE(push(), nullptr);  // the 1025th
        EXPECT_EQ(c.routines ? t.Count() : r.Count(), 1025);
        ASSERT_EQ(ErrorLines().size(), 1u);
        EXPECT_EQ(ErrorLines()[0], "[ERROR]:" + S(c.message));
        EXPECT_TRUE(ErrorFlag());
    }
}

TEST_F(ScriptModel, ClearResetsEveryField) {
    TScriptThread t;
    BuildNested(t);
    TScriptRoutine* top = t.Top();
    TScriptBlock* b = top->Get(1);
    // Clear must give the bytes of a default-constructed object, so a field it leaves set shows as
    // a byte difference; a cleared thread has no routines, unlike Reset, which leaves one.
    b->Clear();
    EXPECT_EQ(Bytes(*b), Bytes(TScriptBlock()));
    top->Clear();
    EXPECT_EQ(Bytes(*top), Bytes(TScriptRoutine()));
    t.Clear();
    EXPECT_EQ(t.Count(), 0);
}

TEST_F(ScriptModel, BlockRecordBytes) {
    // Traced from the expected bytes: each string is a two-byte little-endian length and its
    // bytes, the kind one byte (bkForRun is 5), lineOffset and column little-endian int32 (-2 is
    // FE FF FF FF). The first piece, 2+3+1+2+3+4+4+2+3 = 24 bytes, ends with values[0]; values 1
    // to 6 are empty, two zero bytes each, 12 in all; the record ends with values[7].
    TScriptBlock b;
    b.file = "a.s";
    b.kind = bkForRun;
    b.label = "@@x";
    b.lineOffset = -2;
    b.column = 0x01020304;
    b.values[0] = "i<3";
    b.values[7] = "z";
    const std::string expected = std::string(
                                     "\x03\x00"
                                     "a.s"
                                     "\x05"
                                     "\x03\x00"
                                     "@@x"
                                     "\xFE\xFF\xFF\xFF"
                                     "\x04\x03\x02\x01"
                                     "\x03\x00"
                                     "i<3",
                                     24) +
                                 std::string(12, '\0') +
                                 std::string(
                                     "\x01\x00"
                                     "z",
                                     3);
    EXPECT_EQ(Bytes(b), expected);
}

TEST_F(ScriptModel, NestedThreadRoundTrip) {
    TScriptThread t;
    BuildNested(t);
    // Loading replaces the one routine Reset left with the three saved ones; the stream must be
    // read to its end and a second save must match byte for byte, so nothing is dropped or added.
    const std::string saved = Bytes(t);

    TScriptThread loaded;
    loaded.Reset();
    TMemoryStream s(saved);
    ASSERT_TRUE(loaded.LoadFromStream(s));
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(Bytes(loaded), saved);

    ASSERT_EQ(loaded.Count(), 3);
    const TScriptRoutine& top = *loaded.Top();
    ASSERT_EQ(top.Count(), 4);
    EXPECT_EQ(top.Get(0)->label, "@@Caller2");
    EXPECT_EQ(top.Get(0)->lineOffset, 20);
    EXPECT_EQ(top.Get(3)->kind, bkCaseRun);
    EXPECT_EQ(top.Get(3)->label, S("@@ループ"));
    EXPECT_EQ(top.Get(3)->column, 0x7FFFFFFF);
    EXPECT_EQ(top.Get(2)->values[7], "v3_7");
    EXPECT_EQ(top.scopedObjects[15], "obj15");
    EXPECT_EQ(top.waitState, 7);
    EXPECT_EQ(top.waitTime, 1234);
    EXPECT_EQ(top.creditTime, -5);
    EXPECT_EQ(top.jumpLabel, "@@skip");
    EXPECT_EQ(top.soundChannel, 3);
    EXPECT_EQ(top.waitRoutineLabel, "@@tick");
    EXPECT_EQ(top.waitArgument, S("引数\\ソ"));
    EXPECT_EQ(loaded.Get(1)->scopedObjects[0], "msg");
    EXPECT_TRUE(top.InSkippedRegion());
    EXPECT_EQ(loaded.FindRoutineByCallerLabel("@@caller1"), 1);
}

TEST_F(ScriptModel, TruncatedThreadRecordsFailAndLeaveTheThread) {
    TScriptThread source;
    BuildNested(source);
    const std::string saved = Bytes(source);

    TScriptThread t;
    t.Reset();
    t.Top()->Top()->label = "@@keep";
    const std::string before = Bytes(t);
    // Every proper prefix, from zero bytes to one byte short, must be refused and leave the thread
    // exactly as it was, @@keep label included, so no failed load leaves a partly filled thread.
    for (size_t n = 0; n < saved.size(); ++n) {
        TMemoryStream s(std::string_view(saved).substr(0, n));
        ASSERT_FALSE(t.LoadFromStream(s)) << n;
        ASSERT_EQ(Bytes(t), before) << n;
    }
}

TEST_F(ScriptModel, StoredCountsOutsideTheStackLimitsAreRefused) {
    // Routine and block counts of 0 would leave no base block; counts above
    // 1025 cannot come from a running script.
    auto thread = [](int32_t routines, int32_t blocks) {
        TMemoryStream s;
        s.WriteI32(routines);
        for (int32_t r = 0; r < std::clamp(routines, 1, 1026); ++r) {
            s.WriteI32(blocks);
            TScriptBlock b;
            b.kind = bkBase;
            for (int32_t i = 0; i < std::clamp(blocks, 1, 1026); ++i) b.SaveToStream(s);
            for (int i = 0; i < kScopedObjectCount; ++i) WriteLenString(s, "");
            s.WriteU8(0);
            s.WriteI32(0);
            s.WriteI32(0);
            WriteLenString(s, "");
            s.WriteI32(0);
            WriteLenString(s, "");
            WriteLenString(s, "");
        }
        s.Rewind();
        return s;
    };
    struct Case {
        int32_t routines, blocks;
        bool ok;
    } cases[] = {
        {1, 1, true},     {0, 1, false},    {1, 0, false},   {-1, 1, false},  {1, -1, false},
        {1026, 1, false}, {1, 1026, false}, {1025, 1, true}, {1, 1025, true}, {0x7FFFFFFF, 1, false},
    };
    for (const Case& c : cases) {
        ClearErrors();
        TScriptThread t;
        TMemoryStream s = thread(c.routines, c.blocks);
        EXPECT_EQ(t.LoadFromStream(s), c.ok) << c.routines << " " << c.blocks;
        EXPECT_EQ(t.Count(), c.ok ? c.routines : 0);
        // A stack restored at its limit is no overflow.
        if (c.ok) {
            EXPECT_TRUE(ErrorLines().empty()) << c.routines << " " << c.blocks;
        }
    }

    // A routine record on its own is checked the same way.
    TScriptRoutine r;
    r.NewChild()->label = "@@keep";
    TMemoryStream empty;
    empty.WriteI32(0);
    empty.Rewind();
    EXPECT_FALSE(r.LoadFromStream(empty));
    EXPECT_EQ(r.Top()->label, "@@keep");
}
