// The general commands: the command words that work without a scoped object.
#include <algorithm>

#include "base/ErrorLog.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "ext/TextServices.h"
#include "script/ZelScriptFormat.h"
#include "script/ZelScriptLib.h"

namespace zel {

namespace {

// 1-based byte position of the first occurrence, compared in lower case; 0 when absent.
int32_t BytePos(std::string_view needle, std::string_view text) {
    // An empty needle returns 0 before any search. Both texts are lowered with AsciiLower so the
    // search ignores ASCII case only, and the 0-based find index is shifted to 1-based: needle "B"
    // in "abc" is found at 1, which gives 2.
    if (needle.empty()) return 0;
    const size_t at = AsciiLower(text).find(AsciiLower(needle));
    return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
}

// count bytes from the 1-based byte position start (below 1 counts as 1).
std::string ByteCopy(std::string_view text, int32_t start, int32_t count) {
    // The start position is widened to int64 before subtracting 1, so a start of INT32_MIN cannot
    // overflow, and any start below 1 reads from the first byte. For example, "abcdef" with start
    // 3 and count 2 gives from 2 and the result "cd". substr shortens a count that runs past the
    // end.
    const int64_t from = std::max<int64_t>(start, 1) - 1;
    if (count <= 0 || from >= static_cast<int64_t>(text.size())) return {};
    return std::string(text.substr(static_cast<size_t>(from), static_cast<size_t>(count)));
}

// The raw text between a leading "{" and its matching "}" (nested braces
// kept); without a match, everything after the brace.
std::string BracedText(std::string_view field) {
    // The field must start with "{", as PatternField checks, so that brace brings depth to 1 and
    // its partner brings it back to 0. For example, "{a{b}c}d" yields "a{b}c".
    int depth = 0;
    for (size_t i = 0; i < field.size(); i += CharLen(field, i)) {
        // A two-byte character is stepped over whole, so a trail byte that happens to equal a
        // brace byte never changes the depth.
        if (CharLen(field, i) == 2) continue;
        if (field[i] == '{') ++depth;
        else if (field[i] == '}' && --depth == 0) return std::string(field.substr(1, i - 1));
    }
    return std::string(field.substr(1));
}

}  // namespace

// The field is evaluated as an expression, and only the integer part of the result is kept.
int32_t TZelScript::IntArg(std::string_view field) { return Evaluate(field).IntValue; }

std::string TZelScript::StrArg(std::string_view field) { return Evaluate(field).Text; }

// Returns false only for a code that is not a general command, so the caller can try other command
// tables. f[0] is the command word, and the cases index f[1] to f[3] directly, so f must already
// hold that many fields.
bool TZelScript::GeneralCommand(int32_t code, const std::vector<std::string>& f) {
    // Both helpers clear every result slot first, so no value from an earlier command lingers next
    // to the new one.
    auto stringResult = [&](std::string_view text) {
        ClearResults();
        SetResultStr(text);
    };
    auto intResult = [&](int32_t v) {
        ClearResults();
        SetResultInt(v);
    };
    switch (code) {
        case Cmd("upc"): stringResult(AsciiUpper(StrArg(f[1]))); return true;
        case Cmd("lowc"): stringResult(AsciiLower(StrArg(f[1]))); return true;
        case Cmd("trim"): stringResult(TrimBlanks(StrArg(f[1]))); return true;
        case Cmd("hanc"): stringResult(ToHalfWidth(StrArg(f[1]))); return true;
        case Cmd("zenc"): stringResult(ToFullWidth(StrArg(f[1]))); return true;
        // len counts with CharCount, while hlen takes the byte size clamped to INT32_MAX.
        case Cmd("len"): intResult(CharCount(StrArg(f[1]))); return true;
        case Cmd("hlen"):
            intResult(static_cast<int32_t>(std::min<size_t>(StrArg(f[1]).size(), INT32_MAX)));
            return true;
        case Cmd("pos"): {
            // Each argument is evaluated into a local in its own statement, which fixes the
            // left-to-right order of side effects. As direct call arguments, their order would be
            // unspecified. The same pattern holds in the cases below.
            const std::string needle = StrArg(f[1]);
            intResult(CharPos(AsciiLower(needle), AsciiLower(StrArg(f[2]))));
            return true;
        }
        case Cmd("hpos"): {
            const std::string needle = StrArg(f[1]);
            intResult(BytePos(needle, StrArg(f[2])));
            return true;
        }
        case Cmd("cpy"):
        case Cmd("copy"): {
            const std::string text = StrArg(f[1]);
            const int32_t start = IntArg(f[2]);
            stringResult(CharCopy(text, start, IntArg(f[3])));
            return true;
        }
        case Cmd("hcpy"): {
            const std::string text = StrArg(f[1]);
            const int32_t start = IntArg(f[2]);
            stringResult(ByteCopy(text, start, IntArg(f[3])));
            return true;
        }
        case Cmd("rep"): {
            const std::string text = StrArg(f[1]);
            const std::string old = StrArg(f[2]);
            stringResult(ReplaceNoCase(text, old, StrArg(f[3])));
            return true;
        }
        case Cmd("div"): {
            const std::string sep = StrArg(f[1]);
            const std::string text = StrArg(f[2]);
            // Blank pieces are dropped only when the third field evaluates to exactly 1.
            const bool dropBlanks = IntArg(f[3]) == 1;
            const std::vector<std::string> parts = SplitFields(sep, text, dropBlanks, 0, true);
            ClearResults();
            SetResultInt(static_cast<int32_t>(parts.size()));
            // The integer result is the full piece count, but only the first 16 pieces are stored.
            // For example, 20 pieces give 20, with strings in slots 0 to 15.
            for (size_t i = 0; i < parts.size() && i < 16; ++i) SetResultStr(parts[i], static_cast<int32_t>(i));
            return true;
        }
        case Cmd("fmt"): Format(f); return true;
        case Cmd("bmat"):
        case Cmd("bspl"):
        case Cmd("bsub"):
        case Cmd("btra"): RegExpCommand(code, f); return true;
        case Cmd("cal"):
            // Every non-empty field is evaluated for its side effects alone. A failure is reported
            // with the field text, and the remaining fields are still evaluated.
            for (size_t i = 1; i < f.size(); ++i) {
                if (f[i].empty()) continue;
                if (Evaluate(f[i]).Kind == rkError) ReportError(Sj("計算に失敗しました：") + f[i]);
            }
            return true;
        case Cmd("var"): Declare(scLocal, f); return true;
        case Cmd("gvar"): Declare(scGlobal, f); return true;
        case Cmd("svar"): Declare(scSystem, f); return true;
        case Cmd("del"):
        case Cmd("init"): {
            // del and init act on the target script's variables at that script's level, not on
            // this script's.
            TZelScript& t = TargetScript();
            for (size_t i = 1; i < f.size(); ++i) {
                if (f[i].empty()) continue;
                if (code == Cmd("del")) t.calc_.Undeclare(f[i], t.Level());
                else t.calc_.ResetVariable(f[i], t.Level());
            }
            return true;
        }
        case Cmd("vexs"): {
            TZelScript& t = TargetScript();
            // The field is passed as raw text and is not evaluated; the result is the scope code
            // that FindScope reports.
            intResult(t.calc_.FindScope(f[1], t.Level()).Scope);
            return true;
        }
        case Cmd("fobj"): {
            // The field is evaluated here; its text names the object, looked
            // up as one operand in the target script. An object value is
            // that object already.
            TZelScript& t = TargetScript();
            TReturnValue v = Evaluate(f[1]);
            if (v.Kind != rkObject) v = t.calc_.EvaluateToken(v.Text, t.Level());
            ClearResults();
            // ResultObj is written only for an object value. For any other value the results are
            // just cleared.
            if (v.Kind == rkObject) calc_.GlobalStore().WriteObjectName("ResultObj", 0, v.Text);
            return true;
        }
        case Cmd("fexs"): {
            const std::string name = StrArg(f[1]);
            // An empty name gives 0 without a lookup.
            intResult(!name.empty() && !TargetScript().objects_->ResolvePath(name, false).empty() ? 1 : 0);
            return true;
        }
        case Cmd("lexs"): {
            const std::string label = LabelArgument(f[1]);
            intResult(!label.empty() && TargetScript().reader_.FindLabel(label) >= 0 ? 1 : 0);
            return true;
        }
        case Cmd("swap"): Swap(f); return true;
        case Cmd("vget"): {
            // vget evaluates in the parent, or in itself when there is no parent, and assigns to
            // its own variable. vset does the reverse: it evaluates locally first, then assigns in
            // the parent.
            TZelScript& from = parent_ ? *parent_ : *this;
            const TReturnValue v = from.Evaluate(f[2]);
            calc_.Assign(f[1], Level(), v);
            return true;
        }
        case Cmd("vset"): {
            const TReturnValue v = Evaluate(f[2]);
            TZelScript& to = parent_ ? *parent_ : *this;
            to.calc_.Assign(f[1], to.Level(), v);
            return true;
        }
        case Cmd("scp"): Scope(f); return true;
        case Cmd("srct"): state_.scriptTarget = IntArg(f[1]); return true;
        case Cmd("thrd"): {
            // Values of n other than 0 and 1 leave the request unchanged, but requestArgument is
            // overwritten in every case.
            const int32_t n = IntArg(f[1]);
            state_.requestArgument = LabelArgument(f[2]);
            if (n == 0) state_.request = ScriptRequest::SystemScriptEnd;
            else if (n == 1) state_.request = ScriptRequest::Custom;
            return true;
        }
        case Cmd("msg"): Routine().waitState = wsMessage; return true;
        case Cmd("clk"): ClickWait(f); return true;
        case Cmd("btn"): {
            const int32_t t = IntArg(f[1]);
            TScriptRoutine& r = Routine();
            // A time of 0 is stored as -1.
            r.waitTime = t == 0 ? -1 : t;
            r.waitState = wsButton;
            return true;
        }
        case Cmd("wait"): {
            // ResultClkInt is reset before waiting. A time of 0 or below still overwrites waitTime
            // but sets no wait state.
            calc_.GlobalStore().WriteInteger("ResultClkInt", 0, 0);
            TScriptRoutine& r = Routine();
            r.waitTime = IntArg(f[1]);
            if (r.waitTime > 0) r.waitState = wsWait;
            return true;
        }
        case Cmd("time"): {
            calc_.GlobalStore().WriteInteger("ResultClkInt", 0, 0);
            const int32_t t = IntArg(f[1]);
            const std::string label = LabelArgument(f[3]);
            TScriptRoutine& r = Routine();
            r.waitTime = t;
            r.jumpLabel = label;
            r.waitState = wsTime;
            return true;
        }
        case Cmd("sndt"): {
            calc_.GlobalStore().WriteInteger("ResultClkInt", 0, 0);
            // The channel is capped only from above, at kLastStreamChannel. The position is kept
            // in waitTime.
            const int32_t channel = std::min(IntArg(f[1]), kLastStreamChannel);
            const int32_t position = IntArg(f[2]);
            const std::string label = LabelArgument(f[3]);
            TScriptRoutine& r = Routine();
            r.soundChannel = channel;
            r.waitTime = position;
            r.jumpLabel = label;
            r.waitState = wsSoundTime;
            return true;
        }
        case Cmd("wav"): {
            const int32_t channel = IntArg(f[1]);
            TScriptRoutine& r = Routine();
            r.soundChannel = channel;
            r.waitState = wsWave;
            return true;
        }
        case Cmd("stop"): StopWait(f); return true;
        case Cmd("play"):
            // Only the newest routine in a stop or stop-ending state is switched. With none
            // present, nothing happens.
            if (TScriptRoutine* r = TopWaitingRoutine()) r->waitState = wsStopEnding;
            return true;
        case Cmd("draw"):
            // holdFrames is set to 2 unless noWait is on.
            if (!state_.noWait) state_.holdFrames = 2;
            return true;
        case Cmd("ddlg"):
        case Cmd("dbrk"):
        // These words are accepted but do nothing, so they still count as handled.
        case Cmd("dout"): return true;
        default: return false;
    }
}

// f[1] is the type word and f[2] onward are names. The type is lowered, so "INT" and "int" behave
// alike.
void TZelScript::Declare(int scopeCode, const std::vector<std::string>& f) {
    TZelScript& t = TargetScript();
    const int32_t level = t.Level();
    const std::string type = AsciiLower(f[1]);
    auto each = [&](std::string_view typeName, bool isReference, int16_t access, uint8_t kind) {
        bool any = false;
        for (size_t i = 2; i < f.size(); ++i) {
            if (f[i].empty()) continue;
            // Declare is called before the "|| any", so every name is declared even after one has
            // succeeded. The lambda is true if any declaration succeeded.
            any = t.calc_.Declare(f[i], typeName, isReference, access, scopeCode, kind, level) || any;
        }
        return any;
    };
    if (type == "int" && each("int", false, 255, rkInteger)) return;
    // A failed "int" declaration falls back to "str". If that also fails, the last line declares
    // the names with type "int", access 253 and object kind.
    if ((type == "int" || type == "str") && each("str", false, 255, rkString)) return;
    if (type == "obj" && each("obj", true, 255, rkObject)) return;
    each(type, false, 253, rkObject);
}

void TZelScript::Scope(const std::vector<std::string>& f) {
    auto& names = Routine().scopedObjects;
    // Every slot is cleared first, so slots past the last field given end up empty.
    for (auto& n : names) n.clear();
    for (size_t i = 1; i < f.size(); ++i) {
        if (f[i].empty()) continue;
        // Field i fills slot i-1. A field past kScopedObjectCount is reported and stops the loop,
        // keeping the slots already filled.
        if (i > static_cast<size_t>(kScopedObjectCount)) {
            ReportError(Sj("\\scp：スコープできるオブジェクトは16個までです：") + f[i]);
            return;
        }
        TReturnValue v = Evaluate(f[i]);
        // Strings are accepted as object names. Any other kind is reported, its slot stays empty,
        // and the loop goes on.
        if (v.Kind == rkObject || v.Kind == rkString) names[i - 1] = std::move(v.Text);
        else ReportError(Sj("オブジェクト型以外の変数はスコープ出来ません：") + f[i]);
    }
}

void TZelScript::Swap(const std::vector<std::string>& f) {
    const int32_t level = Level();
    // Each operand is read as a single token, and both values are captured before either
    // assignment, so the second assignment still sees the original first value.
    const TReturnValue a = calc_.EvaluateToken(f[1], level);
    const TReturnValue b = calc_.EvaluateToken(f[2], level);
    // An operand without a value has been reported by the evaluator; beside
    // one that has a value it is also of another kind. Two without a value
    // are of the same kind and exchange nothing.
    if (a.Kind != b.Kind) {
        ReportError(Sj("型が異なります:") + f[1]);
        return;
    }
    if (a.Kind == rkInteger || a.Kind == rkString) {
        calc_.Assign(f[1], level, b);
        calc_.Assign(f[2], level, a);
    } else if (a.Kind == rkObject) {
        if (!objects_->Swap(a.Text, b.Text))
            ReportError(Sj("オブジェクトのスワップに失敗しました:") + f[1] + "/" + f[2]);
    }
}

void TZelScript::Format(const std::vector<std::string>& f) {
    std::string out;
    // Fields come in format/value pairs starting at f[1]. An empty format field skips its pair
    // without evaluating the value, and a trailing format without a value formats a cleared value.
    for (size_t i = 1; i < f.size(); i += 2) {
        if (f[i].empty()) continue;
        const std::string format = StrArg(f[i]);
        const TReturnValue value = i + 1 < f.size() ? Evaluate(f[i + 1]) : TReturnValue::Cleared();
        FormatScriptValue(format, value, out);
    }
    ClearResults();
    SetResultStr(out);
}

std::string TZelScript::PatternField(std::string_view field) {
    // A braced pattern is taken as raw text and never evaluated. Any other pattern field is
    // evaluated as an expression.
    if (!field.empty() && field[0] == '{') return BracedText(field);
    return StrArg(field);
}

void TZelScript::RegExpCommand(int32_t code, const std::vector<std::string>& f) {
    // Pattern and text are evaluated before the engine check, so their side effects happen even
    // when the command then fails. In that case the results are not cleared.
    const std::string pattern = PatternField(f[1]);
    const std::string text = StrArg(f[2]);
    if (!regexp_) {
        ReportError(f[0] + ": regular expressions are not available");
        return;
    }
    ClearResults();
    if (code == Cmd("bsub")) {
        SetResultStr(regexp_->Substitute(pattern, text));
    } else if (code == Cmd("btra")) {
        SetResultStr(regexp_->Transliterate(pattern, text));
    } else {
        // bmat and bspl both reach Match. The count is clamped to INT32_MAX, and only the first 16
        // items are stored.
        const std::vector<std::string> found = regexp_->Match(pattern, text);
        SetResultInt(static_cast<int32_t>(std::min<size_t>(found.size(), INT32_MAX)));
        for (size_t i = 0; i < found.size() && i < 16; ++i) SetResultStr(found[i], static_cast<int32_t>(i));
    }
}

void TZelScript::ClickWait(const std::vector<std::string>& f) {
    calc_.GlobalStore().WriteInteger("ResultClkInt", 0, 0);
    const int32_t t = IntArg(f[1]);
    const int32_t credit = f[2].empty() ? 0 : IntArg(f[2]);
    TScriptRoutine& r = Routine();
    r.waitState = wsClick;
    r.waitTime = t;
    // A time of 0 waits with -1 and adds the auto-play click time to autoPlayDelay. The sum is
    // computed in int64 and clamped to 0..INT32_MAX.
    if (t == 0) {
        r.waitTime = -1;
        const int32_t add = services_.autoPlayClickTime ? services_.autoPlayClickTime() : 0;
        state_.autoPlayDelay =
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{state_.autoPlayDelay} + add, 0, INT32_MAX));
    }
    // Without a third field the credit equals waitTime after that substitution. For example, clk 0
    // gives -1 for both.
    r.creditTime = f[2].empty() ? r.waitTime : credit;
}

TScriptRoutine* TZelScript::TopWaitingRoutine() {
    // The scan starts at the highest index, so the newest matching routine wins.
    for (int32_t i = thread_.Count() - 1; i >= 0; --i) {
        TScriptRoutine* r = thread_.Get(i);
        if (r->waitState == wsStopEnding || r->waitState == wsStop) return r;
    }
    return nullptr;
}

void TZelScript::StopWait(const std::vector<std::string>& f) {
    // Without a label, a pending play is turned back into a plain stop.
    if (f[1].empty()) {
        // Withdraws a pending \play.
        if (TScriptRoutine* r = TopWaitingRoutine()) r->waitState = wsStop;
        return;
    }
    const std::string label = LabelArgument(f[1]);
    const int32_t t = IntArg(f[2]);
    const int32_t credit = f[3].empty() ? 0 : IntArg(f[3]);
    TScriptRoutine& r = Routine();
    r.waitRoutineLabel = label;
    // A time of 0 becomes -1. The credit defaults to that stored time when the third field is
    // empty.
    r.waitTime = t == 0 ? -1 : t;
    r.creditTime = f[3].empty() ? r.waitTime : credit;
    r.waitState = wsStop;
}

}  // namespace zel
