/*
 * Handles the words of the string-list, math, path and file objects and the replacement-rule words
 * a caller hands on. The list handler finds its object's TStringListPayload by name and edits its
 * lines in place; math words compute one integer into the Result values; path words edit the
 * manager's search paths; a file object's payload wraps a TFileIOLib and saves and restores its
 * state with the object. RegisterDataCommands binds each handler to its kind and registers the
 * file kind only when storage is given.
 */
#include "scriptdata/DataCommands.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "base/MemStream.h"
#include "base/MiscMath.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "scriptdata/HeldPayload.h"
#include "scriptdata/ObjectCommands.h"
#include "scriptdata/ZelReturnValue.h"
#include "scriptdata/ZelValueStore.h"
#include "scriptdata/uZelObjectData.h"
#include "scriptdata/uZelObjectManager.h"
#include "storage/GameFiles.h"
#include "storage/ZelFileIO.h"

namespace zel {

namespace {

// ---- list ----

// The name part of a line (before its first "="); a line without one has no name.
std::string_view NamePart(std::string_view line) {
    // "a=b=c" has the name "a"; "=x" and a line without "=" both give an empty name.
    const size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

// The first line whose name matches without regard to case, or -1; lines without "=" never match.
int32_t IndexOfName(const std::vector<std::string>& lines, std::string_view name) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t eq = lines[i].find('=');
        if (eq != std::string::npos && EqualsNoCase(std::string_view(lines[i]).substr(0, eq), name))
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool InList(const std::vector<std::string>& lines, int32_t i) {
    // A negative index fails before the cast, so the size comparison never sees a wrapped value.
    return i >= 0 && static_cast<size_t>(i) < lines.size();
}

void OutOfRange(ICommandContext& c, const char* word) {
    // The message shows field 1 as the script wrote it, not the parsed index.
    c.ReportError(Sj(word) + Sj(":範囲外の行にアクセスしました：") + std::string(c.Field(1)));
}

// A list's line answers with the 64-bit reading of its text, low 32 bits; a
// file's value or line with the ordinary integer reading of a value.
void AnswerLine(ICommandContext& c, const std::string& text, bool listReading = true) {
    c.ClearResults();
    c.SetResultStr(text);
    // With the list reading "4294967297" answers 1: LineInt keeps the low 32 bits of the 64-bit
    // value.
    c.SetResultInt(listReading ? LineInt(text) : TextToInt(text));
}

// Case-blind text order, equal lines keeping their order. The folded keys
// are made once: byte order of the folded texts is CompareNoCase's order.
void SortNoCase(std::vector<std::string>& lines) {
    std::vector<std::string> keys;
    keys.reserve(lines.size());
    // Keys are lowered once, not on each comparison; the stable sort on indices then keeps lines
    // with equal keys in their first order before they are moved out.
    for (const std::string& line : lines) keys.push_back(AsciiLower(line));
    std::vector<uint32_t> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    std::vector<std::string> sorted;
    sorted.reserve(lines.size());
    for (uint32_t i : order) sorted.push_back(std::move(lines[i]));
    lines = std::move(sorted);
}

bool ListWord(ICommandContext& c, std::vector<std::string>& lines, TZelObjectManager& objects, IGameFiles* files) {
    switch (c.Code()) {
        case Cmd("a"): lines.push_back(c.StrArg(1)); return true;
        case Cmd("aa"): {
            const int32_t i = c.IntArg(1);
            // Before line i; an index outside the list does nothing.
            if (InList(lines, i)) lines.insert(lines.begin() + i, c.StrArg(2));
            return true;
        }
        case Cmd("ad"): {
            const std::string sep = c.StrArg(1), text = c.StrArg(2);
            // Fields 3 and 4 switch the split's options on only when they equal 1; each piece
            // becomes a line at the end.
            for (std::string& piece : SplitFields(sep, text, c.IntArg(3) == 1, 0, c.IntArg(4) == 1))
                lines.push_back(std::move(piece));
            return true;
        }
        case Cmd("s"): {
            const int32_t i = c.IntArg(1);
            // An index outside the list reports an error and leaves the list as it was.
            if (!InList(lines, i)) OutOfRange(c, "\\s");
            else lines[static_cast<size_t>(i)] = c.StrArg(2);
            return true;
        }
        case Cmd("v"): {
            const std::string name = c.StrArg(1), value = c.StrArg(2);
            const int32_t i = IndexOfName(lines, name);
            // An empty value deletes the first line with that name; otherwise the line is
            // rewritten or appended with the name as given, so the stored case follows the latest
            // call.
            if (value.empty()) {
                if (i >= 0) lines.erase(lines.begin() + i);
            } else if (i >= 0) {
                lines[static_cast<size_t>(i)] = name + "=" + value;
            } else {
                lines.push_back(name + "=" + value);
            }
            return true;
        }
        case Cmd("c"): {
            // As many lines as an array may have elements, at most.
            const int32_t n = std::max(c.IntArg(1), 0);
            // A negative count becomes 0 and empties the list; a count above the limit reports an
            // error and leaves the list as it was.
            if (n > kMaxArrayElements) c.ReportError("\\c:" + std::to_string(n));
            else lines.resize(static_cast<size_t>(n));
            return true;
        }
        case Cmd("d"):
            // On an empty list "d" does nothing.
            if (!lines.empty()) lines.pop_back();
            return true;
        case Cmd("dd"): {
            const int32_t i = c.IntArg(1);
            if (InList(lines, i)) lines.erase(lines.begin() + i);
            return true;
        }
        case Cmd("i"): lines.clear(); return true;
        case Cmd("sw"): {
            const int32_t a = c.IntArg(1), b = c.IntArg(2);
            if (InList(lines, a) && InList(lines, b))
                std::swap(lines[static_cast<size_t>(a)], lines[static_cast<size_t>(b)]);
            return true;
        }
        case Cmd("sort"): SortNoCase(lines); return true;
        case Cmd("l"): {
            const std::string given = c.StrArg(1);
            std::vector<std::string> read;
            // Read into a separate vector, so a failed read leaves the lines as they were; without
            // files or with an empty name the error is reported.
            if (files && !given.empty() && ReadGameTextLines(*files, c.FoundFile(given), read)) lines = std::move(read);
            else c.ReportError(Sj("\\l:ファイルの読み込みに失敗：") + given);
            return true;
        }
        case Cmd("stf"): WriteGameTextLines(c.StrArg(1), lines); return true;
        case Cmd("asn"): {
            TZelObjectDataCustom* o = objects.Find(c.StrArg(1));
            if (!o) {
                c.ReportError(Sj("\\asn:オブジェクトが存在しません：") + std::string(c.Field(1)));
                return true;
            }
            auto* other = dynamic_cast<TStringListPayload*>(o->Payload());
            // The object must be of the list kind and hold a list payload; either failure is
            // reported and nothing changes.
            if (o->TypeNo != kKindStringList || !other) {
                c.ReportError(Sj("\\asn:異なるオブジェクトはAssignできません：") + std::string(c.Field(1)));
                return true;
            }
            // A list assigned to itself is left alone, found by comparing the addresses of the
            // line vectors.
            if (&other->List.Lines() != &lines) lines = other->List.Items();
            return true;
        }
        case Cmd("txt"): {
            const std::string sep = c.StrArg(1);
            std::string text;
            for (size_t i = 0; i < lines.size(); ++i) {
                if (i > 0) text += sep;
                text += lines[i];
            }
            c.ClearResults();
            c.SetResultStr(text);
            return true;
        }
        // The count is capped at INT32_MAX.
        case Cmd("?c"): c.AnswerInts({static_cast<int32_t>(std::min<size_t>(lines.size(), INT32_MAX))}); return true;
        case Cmd("?s"): {
            const int32_t i = c.IntArg(1);
            if (!InList(lines, i)) {
                // Results are cleared first, so an out-of-range query leaves no old answer behind.
                c.ClearResults();
                OutOfRange(c, "\\?s");
            } else {
                AnswerLine(c, lines[static_cast<size_t>(i)]);
            }
            return true;
        }
        case Cmd("?n"): {
            const int32_t i = c.IntArg(1);
            c.ClearResults();
            if (!InList(lines, i)) OutOfRange(c, "\\?n");
            else c.SetResultStr(NamePart(lines[static_cast<size_t>(i)]));
            return true;
        }
        case Cmd("?v"): {
            const int32_t i = IndexOfName(lines, c.StrArg(1));
            const std::string& line = i >= 0 ? lines[static_cast<size_t>(i)] : std::string();
            // The value is the text after the first "="; a missing name answers empty text and
            // integer 0.
            AnswerLine(c, i >= 0 ? line.substr(line.find('=') + 1) : std::string());
            return true;
        }
        case Cmd("idx"): {
            const std::string text = c.StrArg(1);
            int32_t found = -1;
            for (size_t i = 0; i < lines.size(); ++i)
                if (EqualsNoCase(lines[i], text)) {
                    found = static_cast<int32_t>(i);
                    break;
                }
            c.AnswerInts({found});
            return true;
        }
        case Cmd("idxn"): c.AnswerInts({IndexOfName(lines, c.StrArg(1))}); return true;
        default: return false;
    }
}

// ---- math ----

// Round half to even, saturated to 32 bits; not a number gives 0.
int32_t RoundSat(double v) {
    // nearbyint follows the current rounding mode, half to even by default: 2.5 gives 2, 3.5 gives
    // 4; pow(2, 40) saturates to INT32_MAX.
    if (std::isnan(v)) return 0;
    v = std::nearbyint(v);
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Keeps the low 32 bits: 0x100000005 gives 5, and the absolute value 2147483648 of INT32_MIN wraps
// back to INT32_MIN.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

bool MathWord(ICommandContext& c) {
    int32_t r = 0;
    switch (c.Code()) {
        case Cmd("rnd"): {
            if (c.FieldEmpty(1)) {
                // Without a field the draw uses 16777215 as its bound.
                r = Random(16777215);
            } else {
                // Every draw moves the table on, whatever n is (0 answers 0).
                r = Random(c.IntArg(1));
            }
            break;
        }
        case Cmd("abs"): r = Wrap32(std::llabs(int64_t{c.IntArg(1)})); break;
        case Cmd("sqr"): {
            const int64_t a = c.IntArg(1);
            // The square is taken in 64 bits and then wrapped, so 65536 squared gives 0.
            r = Wrap32(a * a);
            break;
        }
        case Cmd("sqrt"): r = RoundSat(std::sqrt(static_cast<double>(c.IntArg(1)))); break;
        case Cmd("pow"): {
            // Computed in doubles: pow(2, -1) is 0.5, which rounds to 0.
            const double a = c.IntArg(1), b = c.IntArg(2);
            r = RoundSat(std::pow(a, b));
            break;
        }
        case Cmd("min"):
        case Cmd("max"): {
            const bool min = c.Code() == Cmd("min");
            bool any = false;
            // Fields that are not written take no part.
            for (size_t i = 1; i < c.FieldCount(); ++i) {
                if (c.FieldEmpty(i)) continue;
                const int32_t v = c.IntArg(i);
                if (!any || (min ? v < r : v > r)) r = v;
                any = true;
            }
            break;
        }
        // The angle is in thousandths of a radian and so is the result: sin of 1571 answers about
        // 1000.
        case Cmd("sin"): r = RoundSat(1000.0 * SinF(static_cast<float>(c.IntArg(1)) / 1000.0f)); break;
        case Cmd("cos"): r = RoundSat(1000.0 * CosF(static_cast<float>(c.IntArg(1)) / 1000.0f)); break;
        case Cmd("tan"): r = RoundSat(1000.0 * std::tan(static_cast<double>(c.IntArg(1)) / 1000.0)); break;
        case Cmd("atan"): r = RoundSat(1000.0 * AngleRadians(c.IntArg(1), c.IntArg(2))); break;
        default: return false;
    }
    c.AnswerInts({r});
    return true;
}

// ---- path ----

bool PathWord(ICommandContext& c, TZelPath& paths) {
    switch (c.Code()) {
        case Cmd("a"): paths.AddItem(c.StrArg(1)); return true;
        case Cmd("d"): paths.RemoveItem(c.StrArg(1)); return true;
        case Cmd("i"): paths.Clear(); return true;
        // Only 1 locks; any other value unlocks.
        case Cmd("lk"): paths.Locked = c.IntArg(1) == 1; return true;
        case Cmd("?lk"): c.AnswerInts({paths.Locked ? 1 : 0}); return true;
        default: return false;
    }
}

// ---- file ----

class TFileObjectPayload final : public IObjectPayload {
public:
    explicit TFileObjectPayload(IGameStorage& storage) : file(storage) {}
    void Reset() override { file.Clear(); }
    std::string DescribeState() const override { return "file " + file.FileName(); }
    // The file's state travels with the object in a save; both directions always report success.
    bool SaveToStream(TMemoryStream& stream) const override {
        file.SaveState(stream);
        return true;
    }
    bool LoadFromStream(TMemoryStream& stream) override {
        file.RestoreState(stream);
        return true;
    }

    TFileIOLib file;
};

bool FileWord(ICommandContext& c, TFileIOLib& file) {
    switch (c.Code()) {
        case Cmd("l"): {
            const std::string given = c.StrArg(1);
            // An empty name is reported without trying a load.
            if (given.empty() || !file.Load(c.FoundFile(given)))
                c.ReportError(Sj("\\l:ファイルの読み込みに失敗：") + given);
            return true;
        }
        case Cmd("i"): file.Clear(); return true;
        case Cmd("c"): c.AnswerInts({static_cast<int32_t>(std::min<size_t>(file.LineCount(), INT32_MAX))}); return true;
        case Cmd("g"): {
            const std::string value = file.Value(c.StrArg(1));
            AnswerLine(c, value, false);
            return true;
        }
        case Cmd("gl"): {
            const int32_t n = c.IntArg(1);
            // A negative line number answers empty text; file lines use the ordinary integer
            // reading.
            AnswerLine(c, n >= 0 ? file.Line(static_cast<size_t>(n)) : std::string(), false);
            return true;
        }
        case Cmd("?l"):
            c.ClearResults();
            c.SetResultStr(file.FileName());
            return true;
        default: return false;
    }
}

}  // namespace

// Leading spaces and tabs are skipped; text that is not a 64-bit literal gives 0, and a larger
// value keeps its low 32 bits.
int32_t LineInt(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    int64_t v = 0;
    if (!ParseInt64Literal(text, v)) return 0;
    return Wrap32(v);
}

// The callback supplies the pattern and replacement texts, so the caller decides how fields 1 and
// 2 are read.
bool ReplacementRuleWord(ICommandContext& c, const std::function<std::string(size_t)>& text) {
    ICommandTarget& target = c.TargetScript();
    switch (c.Code()) {
        case Cmd("a"): {
            const std::string pattern = text(1), replacement = text(2);
            target.AddReplacement(pattern, replacement, c.IntArg(3));
            return true;
        }
        case Cmd("d"): target.RemoveReplacement(text(1)); return true;
        case Cmd("i"): target.ResetReplacements(); return true;
        // The lock is inverted: 0 enables the rules and any other value disables them; "?lk"
        // answers 1 while they are disabled.
        case Cmd("lk"): target.SetReplacementEnabled(c.IntArg(1) == 0); return true;
        case Cmd("?lk"): c.AnswerInts({target.ReplacementEnabled() ? 0 : 1}); return true;
        default: return false;
    }
}

void RegisterDataCommands(TZelObjectManager& objects, IGameFiles* files, IGameStorage* storage) {
    objects.Handlers().Register(kKindStringList, [&objects, files](ICommandContext& c, std::string_view name) {
        // The object is looked up by name on every word; one without a list payload takes none of
        // the list words.
        TZelObjectDataCustom* o = objects.Find(name);
        auto* list = o ? dynamic_cast<TStringListPayload*>(o->Payload()) : nullptr;
        return list && ListWord(c, list->List.Lines(), objects, files);
    });
    objects.Handlers().Register(kKindMath, [](ICommandContext& c, std::string_view) { return MathWord(c); });
    objects.Handlers().Register(
        kKindPath, [&objects](ICommandContext& c, std::string_view) { return PathWord(c, objects.Paths()); });
    // Without storage the file kind is never registered, so its words are not taken.
    if (!storage) return;
    RegisterPayloadKind<TFileObjectPayload>(
        objects, kKindFile, [storage] { return std::make_unique<TFileObjectPayload>(*storage); },
        [](ICommandContext& c, TFileObjectPayload& p) { return FileWord(c, p.file); });
}

}  // namespace zel
