/*
 * Checks a game's scripts without running them and collects findings, each with a file, label,
 * line, column and message. LintAll picks the names ending in ".s" and sorts them
 * case-insensitively. LintFile strips each line with StripScriptLine, keeps a map from stripped to
 * raw bytes for columns, handles include and label lines, and cuts the rest into segments.
 * LintSegment runs the syntax, block, jump-target and scope checks on a per-file TFileState. The
 * extension-object names, the cache of loaded targets and the set of reported findings live in the
 * linter and carry over from file to file.
 */
#include "script/ScriptLint.h"

#include <algorithm>
#include <unordered_set>

#include "base/ErrorLog.h"
#include "base/Errors.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "script/ZelReaderLib.h"
#include "script/ZelScriptLib.h"
#include "scriptdata/ConfigCommands.h"
#include "scriptdata/ObjectCommands.h"
#include "scriptdata/uZelObjectData.h"
#include "storage/GameFiles.h"

namespace zel {

namespace {

// Every command word a handler of the interpreter or of an object kind
// matches (the configuration object's words come from its own table). A word
// added to a handler belongs here too; the linter's tests check that every
// word the sources match is listed.
constexpr std::string_view kCommandWords[] = {
    "pp",   "?pp",  "?a",   "?agc", "?alg", "?ap",  "?as",  "?bc",  "?bg",  "?bsv", "?c",   "?ck",  "?ckc", "?dc",
    "?e",   "?fc",  "?flt", "?in",  "?l",   "?lk",  "?lkc", "?lsk", "?lst", "?m",   "?mb",  "?mc",  "?mm",  "?mv",
    "?n",   "?ns",  "?nsw", "?nt",  "?nv",  "?o",   "?out", "?p",   "?ps",  "?run", "?s",   "?sc",  "?sk",  "?sp",
    "?sr",  "?ss",  "?t",   "?tc",  "?tmp", "?tp",  "?tt",  "?ui",  "?us",  "?v",   "?wh",  "a",    "aa",   "abs",
    "ac",   "ad",   "agc",  "alg",  "ans",  "ap",   "as",   "asn",  "atan", "bc",   "bg",   "bmat", "brk",  "bs",
    "bspl", "bsub", "bsv",  "btn",  "btra", "c",    "cal",  "case", "cb",   "cc",   "cfe",  "ci",   "ck",   "ckc",
    "cl",   "clk",  "cnt",  "code", "copy", "cos",  "cpy",  "crc",  "ct",   "d",    "d1",   "d2",   "d3",   "dbrk",
    "dc",   "dd",   "ddlg", "del",  "dfs",  "div",  "dout", "draw", "ds",   "e",    "ee",   "efe",  "efn",  "else",
    "end",  "eq",   "et",   "exct", "exp",  "f",    "fc",   "fdi",  "fdo",  "fexs", "fi",   "flt",  "fm",   "fmt",
    "fobj", "for",  "fr",   "g",    "gbc",  "gcd",  "gd",   "ge",   "gf",   "gfe",  "gl",   "glpk", "gm",   "go",
    "gp",   "gsc",  "gsf",  "gt",   "gv",   "gvar", "gx",   "gy",   "gz",   "h",    "hanc", "hcpy", "hf",   "hlen",
    "hpos", "i",    "id",   "idx",  "idxn", "if",   "in",   "info", "init", "jmp",  "k",    "kl",   "l",    "len",
    "lexs", "lf",   "lg",   "lk",   "lkc",  "lowc", "ls",   "lsk",  "lst",  "m",    "max",  "mb",   "mc",   "mem",
    "mf",   "mh",   "min",  "mm",   "mp",   "ms",   "msg",  "mv",   "mw",   "n",    "next", "ns",   "nsw",  "nt",
    "o",    "oc",   "opc",  "opr",  "orb",  "orc",  "out",  "p",    "pl",   "play", "pos",  "pow",  "ps",   "pt",
    "ptof", "ql",   "qs",   "r",    "rep",  "ret",  "rnd",  "rr",   "rsr",  "run",  "s",    "sc",   "scp",  "sf",
    "sin",  "sk",   "skp",  "sl",   "smp",  "sndt", "sort", "sp",   "sqr",  "sqrt", "sr",   "srct", "sret", "ss",
    "stf",  "stop", "sub",  "sv",   "svar", "sw",   "swap", "t",    "tan",  "tc",   "tgt",  "then", "thrd", "time",
    "tmp",  "tp",   "trim", "ts",   "tt",   "txt",  "ui",   "upc",  "us",   "v",    "var",  "vexs", "vget", "vset",
    "w",    "wait", "wav",  "wf",   "wv",   "zenc",
};

// Built once, on the first call, from the interpreter's words and the configuration object's
// words, and shared by every later lookup.
const std::unordered_set<int32_t>& KnownCodes() {
    static const std::unordered_set<int32_t> codes = [] {
        std::unordered_set<int32_t> c;
        for (std::string_view w : kCommandWords) c.insert(CommandCode(w));
        for (const std::string& w : ConfigCommandWords()) c.insert(CommandCode(w));
        return c;
    }();
    return codes;
}

bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// The text of a field that is one double-quoted literal, else nothing.
bool QuotedLiteral(std::string_view field, std::string& out) {
    // Example: "@@a" gives @@a. "a"+"b" starts and ends with a quote but holds a single-byte quote
    // inside, so it is an expression and is refused. The walk goes by character, so a two-byte
    // character is never split.
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') return false;
    const std::string_view inner = field.substr(1, field.size() - 2);
    for (size_t i = 0; i < inner.size(); i += CharLen(inner, i))
        if (CharLen(inner, i) == 1 && inner[i] == '"') return false;
    out.assign(inner);
    return true;
}

// A file name written bare ("scene\a.s"): a dot or a backslash and none of
// the characters an expression would hold.
bool BareFileName(std::string_view field) {
    // Example: scene\a.s passes, name fails for lack of a dot or backslash, and a.s+x fails on the
    // plus. Two-byte characters are skipped whole, so only single-byte characters decide.
    bool marked = false;
    for (size_t i = 0; i < field.size(); i += CharLen(field, i)) {
        if (CharLen(field, i) == 2) continue;
        const char c = field[i];
        if (c == '.' || c == '\\') marked = true;
        if (std::string_view("\"()[]{}+-*/%=<>!&|^,' ").find(c) != std::string_view::npos) return false;
    }
    return marked;
}

// "name" of "name[i,j]", lower case.
std::string BaseName(std::string_view ref) {
    // Example: " Obj[1,2] " gives "obj". With no bracket, find returns npos and the whole trimmed
    // name is used.
    ref = TrimBlanks(ref);
    const size_t bracket = ref.find('[');
    return AsciiLower(TrimBlanks(ref.substr(0, bracket)));
}

std::string WordShown(std::string_view word) { return SjisToUtf8(word); }

}  // namespace

// -1 is the code LintSegment reports as a word of more than 4 letters, so it is never known.
bool IsKnownCommandWord(int32_t code) { return code != -1 && KnownCodes().count(code) != 0; }

struct TScriptLinter::TFileState {
    std::string name;   // game path (Shift-JIS)
    std::string label;  // current label as written (Shift-JIS)
    int32_t line = 0;   // 1-based
    std::string_view raw;
    std::vector<uint32_t> offsets;  // stripped byte -> raw byte
    size_t strippedSize = 0;
    struct Open {
        int32_t code;
        std::string word, label;
        int32_t line, column;
    };
    std::vector<Open> blocks;
    std::vector<std::string> scope;  // lower-case names of the last \scp
    std::vector<std::string> fields;

    // 1-based column in characters of the raw line for a stripped offset.
    int32_t Column(size_t at) const {
        // An offset past the map, such as the end of the stripped line, maps to the end of the raw
        // line. Each character adds one column whether it has one or two bytes. For a raw tab, a
        // two-byte character, then a backslash at byte 3, the backslash is column 3.
        const size_t rawAt = at < offsets.size() ? offsets[at] : raw.size();
        int32_t col = 1;
        for (size_t i = 0; i < rawAt && i < raw.size(); i += CharLen(raw, i)) ++col;
        return col;
    }
};

TScriptLinter::TScriptLinter(IGameFiles& files, std::vector<std::string> names)
    : files_(files), names_(std::move(names)) {}

TScriptLinter::~TScriptLinter() = default;

void TScriptLinter::SetExtensionClasses(std::vector<std::string> classes) {
    // Empty names are dropped and the rest lowered, so TrackScope can compare its lower-cased type
    // word directly.
    extensionClasses_.clear();
    for (const std::string& c : classes)
        if (!c.empty()) extensionClasses_.insert(AsciiLower(c));
}

void TScriptLinter::LintAll() {
    std::vector<std::string> scripts;
    for (const std::string& n : names_) {
        const std::string lower = AsciiLower(n);
        if (lower.size() > 2 && lower.compare(lower.size() - 2, 2, ".s") == 0) scripts.push_back(n);
    }
    // Sorting by the lowered name keeps the order of the findings the same whatever the case of
    // the names.
    std::sort(scripts.begin(), scripts.end(),
              [](const std::string& a, const std::string& b) { return AsciiLower(a) < AsciiLower(b); });
    for (const std::string& s : scripts) LintFile(s);
}

std::string TScriptLinter::Format(const TLintFinding& f) {
    std::string out = f.file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": ";
    if (!f.label.empty()) out += f.label + ": ";
    return out + f.message;
}

void TScriptLinter::AddAt(const std::string& file, const std::string& label, int32_t line, int32_t column,
                          const std::string& message) {
    TLintFinding f{SjisToUtf8(file), SjisToUtf8(label), line, column, message};
    // A finding with the same file, line, column and message as an earlier one is dropped. The
    // label is not part of the key.
    std::string key = f.file + '\n' + std::to_string(line) + '\n' + std::to_string(column) + '\n' + message;
    if (!seen_.insert(std::move(key)).second) return;
    findings_.push_back(std::move(f));
}

void TScriptLinter::Add(const TFileState& st, size_t at, const std::string& message) {
    AddAt(st.name, st.label, st.line, st.Column(at), message);
}

TZelReader* TScriptLinter::Loaded(const std::string& name) {
    const std::string key = AsciiLower(name);
    auto it = loaded_.find(key);
    if (it != loaded_.end()) return it->second.get();
    auto reader = std::make_unique<TZelReader>(&files_);
    // The cache is keyed by the lower-cased name, and a failed load is stored as null, so each
    // file is read at most once per linter.
    const bool ok = reader->LoadFile(name, true);
    // What the loader reported is the linter's to say, at the line that caused it.
    ClearErrors();
    SetErrorFlag(false);
    if (!ok) reader.reset();
    return loaded_.emplace(key, std::move(reader)).first->second.get();
}

bool TScriptLinter::FileFound(const std::string& name) {
    if (files_.GameFileExists(name)) return true;
    // Found through a search path: some folder of the game holds it.
    const std::string tail = "\\" + AsciiLower(name);
    return std::any_of(names_.begin(), names_.end(), [&](const std::string& n) {
        const std::string lower = AsciiLower(n);
        return lower.size() > tail.size() && lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
    });
}

void TScriptLinter::LintFile(const std::string& name) {
    std::unique_ptr<TMemoryStream> data;
    try {
        data = files_.OpenGameFile(name);
    } catch (const EZelError&) {
        data.reset();
    }
    TFileState st;
    st.name = name;
    if (!data) {
        AddAt(name, "", 1, 1, "the script cannot be read");
        return;
    }
    const std::string text(data->View());
    bool inComment = false;
    for (std::string_view raw : SplitLines(text)) {
        // st.line counts every raw line, blank and comment-only ones too, so positions match the
        // file as written.
        ++st.line;
        st.raw = raw;
        const std::string line = StripScriptLine(raw, inComment, &st.offsets);
        const std::string_view whole = line;
        const std::string_view t = TrimBlanks(whole);
        if (t.empty()) continue;
        const size_t tAt = static_cast<size_t>(t.data() - whole.data());
        // An include line ends here. Only a self-include or a missing file is reported, and the
        // included file's lines are not linted as part of this one.
        if (t.size() > 3 && StartsWith(t, "@@@")) {
            const bool once = t[3] == '!';
            const std::string inc(t.substr(once ? 4 : 3));
            if (EqualsNoCase(inc, name)) Add(st, tAt, "the file includes itself");
            else if (!files_.GameFileExists(inc)) Add(st, tAt, "included file not found: " + SjisToUtf8(inc));
            continue;
        }
        if (t.size() > 1 && StartsWith(t, "@@")) {
            // A label line ends the blocks above it: any still open are reported, and the stack
            // starts empty under the new label.
            CloseBlocks(st, "before the label " + SjisToUtf8(t));
            st.label.assign(t);
            continue;
        }
        // Message text reaches the game through the text-line prefix (a
        // command such as "\scp,mes\t,"), so the text up to its first
        // backslash outside quotes and braces is an argument, and every
        // backslash from there on starts a command.
        const char first = line[0];
        const bool message = first != '\t' && first != ' ' && first != '/' && first != '@' && first != '\\';
        // Prepending a backslash makes ScriptSegmentEnd take it as the segment start and stop at
        // the line's first backslash outside quotes and braces; subtracting 1 maps that back into
        // line. For Hello\w that is index 5. With no backslash the result is line.size(), and no
        // segment is read.
        size_t at = message ? ScriptSegmentEnd("\\" + line, 0) - 1 : 0;
        while (at < line.size()) {
            const size_t end = ScriptSegmentEnd(line, at);
            const std::string_view seg = TrimBlanks(whole.substr(at, end - at));
            // Only segments beginning with a backslash or @ are commands. The offset passed on is
            // into the stripped line, which Column maps back to the raw one.
            if (!seg.empty() && (seg[0] == '\\' || seg[0] == '@'))
                LintSegment(st, seg, static_cast<size_t>(seg.data() - whole.data()));
            at = end;
        }
    }
    // Blocks still open at the end of the file are reported at the line and column where they were
    // opened.
    CloseBlocks(st, "at the end of the file");
    if (inComment) AddAt(name, st.label, st.line, 1, "a /* comment is not closed at the end of the file");
}

void TScriptLinter::CloseBlocks(TFileState& st, std::string_view why) {
    for (const auto& b : st.blocks)
        AddAt(st.name, b.label, b.line, b.column, WordShown(b.word) + " is not closed " + std::string(why));
    st.blocks.clear();
}

void TScriptLinter::LintSegment(TFileState& st, std::string_view seg, size_t at) {
    CheckSyntax(st, seg, at);
    SplitCommandFields(seg, st.fields);
    const std::vector<std::string>& f = st.fields;
    // CheckSyntax sees the segment as written. The later checks work on the fields the splitter
    // makes of it, with f[0] as the command word.
    const int32_t code = CommandCode(f[0]);
    CheckBlocks(st, code, at);
    if (code == Cmd("go") || code == Cmd("jmp") || code == Cmd("sub")) CheckTarget(st, f, at);
    TrackScope(st, code, f);
    // A known word ends the check. An unknown one is let through only while some name of the last
    // \scp is an extension object.
    if (IsKnownCommandWord(code)) return;
    // An extension object's words are its own.
    for (const std::string& n : st.scope)
        if (extensionObjects_.count(n)) return;
    if (code == -1) Add(st, at, "unknown command word " + WordShown(f[0]) + " (a command word has at most 4 letters)");
    else Add(st, at, "unknown command word " + WordShown(f[0]));
}

void TScriptLinter::CheckSyntax(TFileState& st, std::string_view s, size_t at) {
    // As the field splitter reads a command: braces count everywhere, quotes
    // only outside braces, brackets only outside both.
    std::vector<size_t> braces, brackets;
    size_t quoteAt = 0;
    bool quoted = false;
    // Two-byte characters are skipped whole, so a trail byte never counts as a brace, quote or
    // bracket.
    for (size_t i = 0; i < s.size(); i += CharLen(s, i)) {
        if (CharLen(s, i) == 2) continue;
        const char c = s[i];
        if (c == '{') {
            braces.push_back(i);
        } else if (c == '}') {
            // The first closer with nothing open ends the check at once, so a segment gets at most
            // one syntax finding.
            if (braces.empty()) {
                Add(st, at + i, "} without its {");
                return;
            }
            braces.pop_back();
        } else if (c == '"' && braces.empty()) {
            quoted = !quoted;
            quoteAt = i;
        } else if ((c == '(' || c == '[') && braces.empty() && !quoted) {
            brackets.push_back(i);
        } else if ((c == ')' || c == ']') && braces.empty() && !quoted) {
            if (brackets.empty()) {
                Add(st, at + i, std::string(1, c) + " without its opening bracket");
                return;
            }
            brackets.pop_back();
        }
    }
    // Only one open item is reported, in the order quote, brace, bracket. front() is the earliest
    // still open, so for {a{b the first brace is named.
    if (quoted) Add(st, at + quoteAt, "a double quote is not closed");
    else if (!braces.empty()) Add(st, at + braces.front(), "a { is not closed");
    else if (!brackets.empty()) Add(st, at + brackets.front(), std::string(1, s[brackets.front()]) + " is not closed");
}

void TScriptLinter::CheckBlocks(TFileState& st, int32_t code, size_t at) {
    auto top = [&st]() { return st.blocks.empty() ? 0 : st.blocks.back().code; };
    auto shown = [&](const char* w) { return std::string("\\") + w; };
    switch (code) {
        case Cmd("if"):
        case Cmd("for"):
        // The opener's word as written, its label and its column are kept for the unclosed-block
        // finding.
        case Cmd("case"): st.blocks.push_back({code, st.fields[0], st.label, st.line, st.Column(at)}); break;
        case Cmd("else"):
            if (top() != Cmd("if") && top() != Cmd("case")) Add(st, at, shown("else") + " outside \\if or \\case");
            break;
        case Cmd("then"):
            if (top() != Cmd("if")) Add(st, at, shown("then") + " outside \\if");
            break;
        case Cmd("ans"):
            if (top() != Cmd("case")) Add(st, at, shown("ans") + " outside \\case");
            break;
        case Cmd("fi"):
        case Cmd("end"):
        case Cmd("next"):
            // A closer pops the innermost open block; the kinds of opener and closer are not
            // compared.
            if (st.blocks.empty()) Add(st, at, WordShown(st.fields[0]) + " closes no open block");
            else st.blocks.pop_back();
            break;
        case Cmd("brk"):
        case Cmd("cnt"):
            // \brk and \cnt may sit at any depth inside a \for, under \if or \case blocks too, so
            // the whole stack is searched.
            if (std::none_of(st.blocks.begin(), st.blocks.end(), [](const auto& b) { return b.code == Cmd("for"); }))
                Add(st, at, WordShown(st.fields[0]) + " outside \\for");
            break;
        default: break;
    }
}

void TScriptLinter::CheckTarget(TFileState& st, const std::vector<std::string>& f, size_t at) {
    const std::string word = WordShown(f[0]);
    // The label: "@@name" as written, or one quoted literal; a computed one is not checked.
    const std::string_view labelField = TrimBlanks(f[1]);
    std::string label;
    bool labelKnown = false;
    if (labelField.empty()) {
        Add(st, at, word + ": no label given");
        return;
    }
    // A label field of @@ alone is too short, and since it is not quoted the label stays unknown;
    // then only the file is checked.
    if (labelField.size() > 2 && StartsWith(labelField, "@@")) label.assign(labelField), labelKnown = true;
    else labelKnown = QuotedLiteral(labelField, label);

    const std::string_view fileField = TrimBlanks(f[2]);
    std::string file;
    // An empty file field or self means the current file, and a quoted or bare name is taken as
    // written. Anything else is a computed target and is left unchecked.
    if (fileField.empty() || EqualsNoCase(fileField, "self")) {
        file = st.name;
    } else if (!QuotedLiteral(fileField, file)) {
        if (!BareFileName(fileField)) return;  // computed
        file.assign(fileField);
    }
    // The current file is not looked up again: LintFile already opened it.
    if (file != st.name && !FileFound(file)) {
        Add(st, at, word + ": file not found: " + SjisToUtf8(file));
        return;
    }
    if (!labelKnown) return;
    TZelReader* target = Loaded(file);
    // When the name only resolves through a search path, the first game file ending in that
    // folder-bounded tail is loaded instead. If still nothing loads, the label goes unchecked.
    if (!target && !files_.GameFileExists(file)) {
        // Found through a search path: the folder that holds it.
        const std::string tail = "\\" + AsciiLower(file);
        for (const std::string& n : names_) {
            const std::string lower = AsciiLower(n);
            if (lower.size() > tail.size() && lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0) {
                target = Loaded(n);
                break;
            }
        }
    }
    // The reader holds the file with its includes, so a label defined in an included file is found
    // too.
    if (target && target->FindLabel(label) < 0)
        Add(st, at, word + ": label " + SjisToUtf8(label) + " not found in " + SjisToUtf8(file));
}

void TScriptLinter::TrackScope(TFileState& st, int32_t code, const std::vector<std::string>& f) {
    // Each \scp replaces the scope with the base names of its fields, so only the most recent one
    // counts.
    if (code == Cmd("scp")) {
        st.scope.clear();
        for (size_t i = 1; i < f.size(); ++i)
            if (!f[i].empty()) st.scope.push_back(BaseName(f[i]));
        return;
    }
    if (code != Cmd("var") && code != Cmd("gvar") && code != Cmd("svar")) return;
    // A type word that is no value type and no kind of ours names an extension class.
    const std::string type = AsciiLower(TrimBlanks(f[1]));
    const uint8_t kind = ObjectTypeNumber(type);
    // A type counts as an extension when it is a listed class, when it is the extend kind, or when
    // ObjectTypeNumber gives 0 for a word other than int, str or obj.
    const bool extension = extensionClasses_.count(type) != 0 ||
                           (kind == 0 && type != "int" && type != "str" && type != "obj" && !type.empty()) ||
                           kind == kKindExtend;
    for (size_t i = 2; i < f.size(); ++i) {
        if (f[i].empty()) continue;
        // Declaring a name with any other type removes it, so a name reused for an ordinary
        // variable is checked again.
        if (extension) extensionObjects_.insert(BaseName(f[i]));
        else extensionObjects_.erase(BaseName(f[i]));
    }
}

}  // namespace zel
