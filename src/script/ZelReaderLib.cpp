/*
 * Loads a script and its includes into one merged list of lines with a label table, hands the
 * reader's text out one segment at a time, and saves or restores where it stands. ReadFile strips
 * each line, recurses into include lines and records labels in a Source. The loading, jump and
 * LoadState paths fill a separate Source and Commit it only once the file and any target label
 * check out, so a failure leaves the loaded lines in place. GotoLine copies a line into lineText_
 * and, unless its label is silent, passes it through the rewriter, the replacement rules, the
 * empty-line text and the prefix.
 */
#include "script/ZelReaderLib.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "base/ByteFields.h"
#include "base/ErrorLog.h"
#include "base/Errors.h"
#include "base/IntMath.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "ext/TextServices.h"
#include "storage/GameFiles.h"

namespace zel {

namespace {

// Byte classes of the segment scan: most bytes need no look at all.
enum : uint8_t { kSegPlain = 0, kSegLead = 1, kSegSpecial = 2 };
// Built at compile time. Lead bytes make the scan skip their trail byte, the four characters the
// scan acts on are special, and every other byte is passed over with one lookup.
constexpr std::array<uint8_t, 256> kSegClass = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[static_cast<size_t>(b)] = IsLeadByte(static_cast<uint8_t>(b)) ? kSegLead : kSegPlain;
    for (char c : {'{', '}', '"', '\\'}) t[static_cast<uint8_t>(c)] = kSegSpecial;
    return t;
}();

// Message texts (Shift-JIS).
// "インクルードファイルの無限循環エラーです。"
constexpr char kIncludeLoop[] =
    "\x83\x43\x83\x93\x83\x4e\x83\x8b\x81\x5b\x83\x68\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x96\xb3\x8c\xc0"
    "\x8f\x7a\x8a\xc2\x83\x47\x83\x89\x81\x5b\x82\xc5\x82\xb7\x81\x42";
// "ファイル読み込みに失敗しました。"
constexpr char kLoadFailed[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc"
    "\x82\xb5\x82\xbd\x81\x42";
// "指定されたファイルが見つかりません:"
constexpr char kFileNotFound[] =
    "\x8e\x77\x92\xe8\x82\xb3\x82\xea\x82\xbd\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9"
    "\x82\xe8\x82\xdc\x82\xb9\x82\xf1:";
// "自分のファイルをインクルードしようとしました:"
constexpr char kSelfInclude[] =
    "\x8e\xa9\x95\xaa\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x43\x83\x93\x83\x4e\x83\x8b\x81\x5b"
    "\x83\x68\x82\xb5\x82\xe6\x82\xa4\x82\xc6\x82\xb5\x82\xdc\x82\xb5\x82\xbd:";
// "スクリプト位置の記録が壊れています。" (a saved reader state that cannot be read)
constexpr char kBadStateRecord[] =
    "\x83\x58\x83\x4e\x83\x8a\x83\x76\x83\x67\x88\xca\x92\x75\x82\xcc\x8b\x4c\x98\x5e\x82\xaa\x89\xf3\x82\xea"
    "\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42";
// "ラベルが見つかりません:" (a saved position whose label or line no longer exists)
constexpr char kStateLabelMissing[] =
    "\x83\x89\x83\x78\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1:";
// "行" and "桁" of the position text.
constexpr char kLineMark[] = "\x8d\x73";
constexpr char kColumnMark[] = "\x8c\x85";

// Smallest stored rule: two empty strings and the kind.
constexpr uint64_t kMinRuleBytes = 2 + 2 + 4;

// Removes TABs and a "//" comment that stands outside quotes and braces.
// from, when given, receives the index in line of every byte kept.
std::string StripLineComment(std::string_view line, std::vector<uint32_t>* from = nullptr) {
    std::string out;
    // Each kept byte's input index is pushed in step with the output, so (*from)[k] is where
    // output byte k came from.
    auto keep = [&](size_t i, size_t n) {
        out.append(line.substr(i, n));
        if (from)
            for (size_t k = 0; k < n; ++k) from->push_back(static_cast<uint32_t>(i + k));
    };
    out.reserve(line.size());
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < line.size();) {
        const size_t n = CharLen(line, i);
        // A two-byte character is kept whole, so its trail byte is never read as a tab, quote,
        // brace or slash.
        if (n == 2) {
            keep(i, 2);
            i += 2;
            continue;
        }
        const char c = line[i];
        // Tabs are dropped everywhere, inside quotes too, and take no entry in from.
        if (c == '\t') {
            ++i;
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // An unmatched } leaves the depth at 0 rather than making it negative.
            if (depth > 0) --depth;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '/' && !quoted && depth == 0 && i + 1 < line.size() && line[i + 1] == '/') {
            break;
        }
        keep(i, 1);
        ++i;
    }
    return out;
}

// Removes "/* ... */" comments; the markers go wherever they stand, also
// inside quotes. inComment carries over to the next line of the same file.
// kept, when given, receives the index in line of every byte kept.
std::string StripBlockComments(std::string_view line, bool& inComment, std::vector<uint32_t>* kept = nullptr) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        const size_t n = CharLen(line, i);
        if (n == 2) {
            // Inside a comment a two-byte character is skipped whole, so its trail byte never
            // pairs with the next byte into a marker.
            if (!inComment) {
                out.append(line.substr(i, 2));
                if (kept) kept->insert(kept->end(), {static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1)});
            }
            i += 2;
            continue;
        }
        const bool pair = i + 1 < line.size();
        if (pair && line[i] == '/' && line[i + 1] == '*') {
            inComment = true;
            i += 2;
            continue;
        }
        if (pair && line[i] == '*' && line[i + 1] == '/') {
            inComment = false;
            i += 2;
            continue;
        }
        if (!inComment) {
            out.push_back(line[i]);
            if (kept) kept->push_back(static_cast<uint32_t>(i));
        }
        ++i;
    }
    return out;
}

std::string RemoveCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Each CR LF pair is dropped, both bytes; a lone CR or LF stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Fixed 128-byte text field (base/ByteFields.h) read strictly: a length
// byte above the room is a damaged record.
std::string ReadShortText(TMemoryStream& s) {
    // The buffer is kMaxShortText + 1 bytes. An overlong length throws EStreamError, which
    // LoadState turns into a damaged-record report.
    uint8_t field[TZelReader::kMaxShortText + 1];
    s.Read(field, sizeof field);
    if (ShortTextOverflows(field, TZelReader::kMaxShortText)) throw EStreamError("short text longer than its field");
    return GetShortText(field, TZelReader::kMaxShortText);
}

bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

}  // namespace

std::string StripScriptLine(std::string_view raw, bool& inComment, std::vector<uint32_t>* rawOffsets) {
    if (!rawOffsets) return StripBlockComments(StripLineComment(raw), inComment);
    std::vector<uint32_t> first, second;
    // The two maps are chained: second gives each output byte's index in the first pass's output,
    // and first gives that byte's raw index. For a raw tab followed by ab, first is 1,2 and second
    // is 0,1, so the result is 1,2.
    const std::string text = StripBlockComments(StripLineComment(raw, &first), inComment, &second);
    rawOffsets->clear();
    for (uint32_t k : second) rawOffsets->push_back(first[k]);
    return text;
}

int32_t LabelHash(std::string_view name) {
    uint32_t h = 0;
    // Each byte is weighted by its 1-based position mod 256, and the sum wraps in 32 bits. For @@a
    // that is 64·1 + 64·2 + 97·3 = 483, and a byte at index 255 adds nothing.
    for (size_t i = 0; i < name.size(); ++i) {
        h += static_cast<uint32_t>(static_cast<uint8_t>(name[i])) * static_cast<uint32_t>((i + 1) % 256);
    }
    return static_cast<int32_t>(h);
}

TZelReader::TZelReader(IGameFiles* files, IRegExp* regexp, ILineRewriter* rewriter)
    : files_(files), regexp_(regexp), rewriter_(rewriter) {
    // Clear leaves the replacement rules alone, so ResetReplacements also runs to start with no
    // rules and replacement enabled.
    Clear();
    ResetReplacements();
}

void TZelReader::Clear() {
    lines_.clear();
    labels_.clear();
    labelIndex_.clear();
    lastLabelValid_ = false;
    lineText_.clear();
    fileName_.clear();
    prefix_.clear();
    emptyLineText_.clear();
    line_ = -1;
    column_ = 0;
    currentLabel_ = -1;
    linesSinceLabel_ = 0;
    segLine_ = -1;
    segColumn_ = 0;
    segFile_.clear();
}

void TZelReader::ResetReplacements() {
    rules_.clear();
    prefix_.clear();
    emptyLineText_.clear();
    replaceEnabled_ = true;
}

void TZelReader::ReportLoadError(std::string_view text) {
    std::string line = "ScriptLoad:";
    line += text;
    ReportError(line);
}

// ---- loading ----

bool TZelReader::ReadFile(std::string_view name, Source& src, std::vector<std::string>& includes) {
    // includes lists every file entered, repeats too, so the limit bounds the total reads in one
    // load, not only the depth. The name is added before the open, so a missing file counts as
    // well.
    if (includes.size() > kMaxIncludeFiles) return false;
    includes.emplace_back(name);

    std::unique_ptr<TMemoryStream> data;
    try {
        if (files_) data = files_->OpenGameFile(name);
    } catch (const EZelError&) {
        data.reset();
    }
    if (!data) {
        ReportLoadError(std::string(kFileNotFound) + std::string(name));
        return false;
    }

    const std::string lowerName = AsciiLower(name);
    bool inComment = false;
    int32_t fileLine = -1;
    // fileLine is the 0-based index within this file alone, while src.lines.size() is the index in
    // the merged text.
    for (std::string_view raw : SplitLines(data->View())) {
        ++fileLine;
        std::string text = StripScriptLine(raw, inComment);
        const std::string_view t = TrimBlanks(text);

        // An include line is replaced by the included file's lines and is not kept itself, so from
        // here on merged indices and file lines differ.
        if (t.size() > 3 && StartsWith(t, "@@@")) {
            const bool once = t[3] == '!';
            const std::string inc(t.substr(once ? 4 : 3));
            // A self-include is reported and skipped. @@@!name is skipped when that name was
            // already read anywhere in this load, while a plain @@@name is read again each time.
            if (EqualsNoCase(inc, name)) {
                ReportLoadError(std::string(kSelfInclude) + inc);
            } else if (!once || std::none_of(includes.begin(), includes.end(),
                                             [&](const std::string& n) { return EqualsNoCase(n, inc); })) {
                ReadFile(inc, src, includes);  // a missing include is reported and skipped
            }
            continue;
        }
        // The merged index must fit int32_t, the type of mergedLine and line_. At that size this
        // read stops and returns false.
        if (src.lines.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
        if (t.size() > 1 && StartsWith(t, "@@")) {
            TLabelData label;
            // The name is kept lower-cased with its @@, the form FindLabel and FindLabelIn look
            // up. A third character ! marks a silent label.
            label.name = AsciiLower(t);
            label.hash = LabelHash(label.name);
            label.mergedLine = static_cast<int32_t>(src.lines.size());
            label.file = lowerName;
            label.fileLine = fileLine;
            label.silent = t.size() > 2 && t[2] == '!';
            // emplace leaves an existing key alone, so a later label with the same name stays in
            // labels but is never found by name.
            src.labelIndex.emplace(label.name, static_cast<int32_t>(src.labels.size()));  // the first one wins
            src.labels.push_back(std::move(label));
        }
        // The label line itself is stored too, so a jump lands on it and NextSegment sees the @@
        // segment.
        src.lines.push_back(std::move(text));
    }
    return true;
}

bool TZelReader::LoadSource(std::string_view name, Source& out) {
    Source src;
    std::vector<std::string> includes;
    const bool ok = ReadFile(name, src, includes);
    // A runaway include chain is reported; what was read still loads (the
    // error stops the game before it runs far).
    if (includes.size() >= kMaxIncludeFiles) ReportLoadError(kIncludeLoop);
    else if (!ok) ReportLoadError(kLoadFailed);
    // On failure out is left as it was. The name is recorded as given, not lower-cased.
    if (!ok) return false;
    src.fileName = std::string(name);
    out = std::move(src);
    return true;
}

void TZelReader::LeaveLabel() {
    currentLabel_ = -1;
    linesSinceLabel_ = 0;
    // Only the label position is dropped; the lines loaded before stay in the reader.
    lastLabelValid_ = false;
}

void TZelReader::Commit(Source&& src) {
    lines_ = std::move(src.lines);
    labels_ = std::move(src.labels);
    labelIndex_ = std::move(src.labelIndex);
    lastLabelValid_ = false;
    fileName_ = std::move(src.fileName);
    currentLabel_ = -1;
    linesSinceLabel_ = 0;
    line_ = -1;
    column_ = 0;
    lineText_.clear();
}

bool TZelReader::LoadFile(std::string_view name, bool force) {
    // Without force, a name equal to the loaded one in any case keeps the current lines and
    // position.
    if (!force && !fileName_.empty() && EqualsNoCase(name, fileName_)) return true;
    Source src;
    if (!LoadSource(name, src)) {
        LeaveLabel();
        return false;
    }
    Commit(std::move(src));
    return true;
}

bool TZelReader::GotoFileLabel(std::string_view file, std::string_view label) {
    // self, in any case, jumps inside the loaded text without reloading.
    if (EqualsNoCase(file, "self")) return JumpToLabel(label, 0, 0);
    return GotoFilePosition(file, label, 0, 0, true);
}

bool TZelReader::GotoFilePosition(std::string_view file, std::string_view label, int32_t offset, int32_t column,
                                  bool force) {
    if (!force && !fileName_.empty() && EqualsNoCase(file, fileName_)) return JumpToLabel(label, offset, column);
    Source src;
    if (!LoadSource(file, src)) {
        LeaveLabel();
        return false;
    }
    // The label and the target line are checked in the new source before Commit, so a missing
    // label leaves the loaded text in place.
    const int32_t idx = FindLabelIn(src, label);
    if (idx < 0 || JumpTarget(src.lines, src.labels[static_cast<size_t>(idx)], offset) < 0) {
        LeaveLabel();
        return false;
    }
    Commit(std::move(src));
    // Commit reset the one-entry label cache, so this lookup runs against the new label table.
    return JumpToLabel(label, offset, column);
}

// ---- labels and position ----

int32_t TZelReader::FindLabelIn(const Source& src, std::string_view name) {
    const auto it = src.labelIndex.find(AsciiLower(name));
    return it == src.labelIndex.end() ? -1 : it->second;
}

int32_t TZelReader::FindLabel(std::string_view name) const {
    // The one-entry cache is keyed on the name exactly as passed: @@A followed by @@a does two
    // lookups, though both find the same label. Commit and LeaveLabel invalidate it.
    if (lastLabelValid_ && name == lastLabelName_) return lastLabelFound_;
    const auto it = labelIndex_.find(AsciiLower(name));
    lastLabelFound_ = it == labelIndex_.end() ? -1 : it->second;
    lastLabelName_.assign(name);
    lastLabelValid_ = true;
    return lastLabelFound_;
}

int32_t TZelReader::JumpTarget(const std::vector<std::string>& lines, const TLabelData& label, int32_t offset) {
    // Done in 64 bits so a large offset cannot wrap. With mergedLine 10 and offset 5 the target is
    // 15, refused when the text has 15 lines or fewer.
    const int64_t target = static_cast<int64_t>(label.mergedLine) + offset;
    return (target < 0 || target >= static_cast<int64_t>(lines.size())) ? -1 : static_cast<int32_t>(target);
}

bool TZelReader::JumpToLabel(std::string_view name, int32_t offset, int32_t column) {
    return JumpToLabelAt(FindLabel(name), offset, column);
}

bool TZelReader::JumpToLabelAt(int32_t idx, int32_t offset, int32_t column) {
    if (idx < 0) return false;
    const int32_t target = JumpTarget(lines_, labels_[static_cast<size_t>(idx)], offset);
    if (target < 0) return false;
    // Label and offset are set before GotoLine so its line callback reports the new label and
    // offset.
    currentLabel_ = idx;
    linesSinceLabel_ = offset;
    return GotoLine(target, column);
}

bool TZelReader::GotoLine(int32_t line, int32_t column) {
    // Cleared first, so a refused line leaves no text behind.
    lineText_.clear();
    if (line < 0 || line >= LineCount()) return false;

    const TLabelData* label = currentLabel_ >= 0 ? &labels_[static_cast<size_t>(currentLabel_)] : nullptr;
    const bool visible = !(label && label->silent);
    // The callback gets the label's file and name and the lines read since the label, before line_
    // moves. Lines under a silent label or before any label are not reported.
    if (visible && label && lineCallback_) lineCallback_(label->file + label->name, linesSinceLabel_);

    line_ = line;
    // Copied into the line buffer, which keeps its capacity from line to line.
    std::string& text = lineText_;
    text.assign(lines_[static_cast<size_t>(line)]);
    // Lines under a silent label are taken as stored: no rewriting, no replacements, no empty-line
    // text and no prefix.
    if (visible) {
        if (replaceEnabled_ && rewriter_) text = rewriter_->ReplaceLine(text);
        if (replaceEnabled_ && !rules_.empty()) text = ApplyReplacements(text);
        // The empty-line text comes after the rewrites, so a line that the rules empty is replaced
        // too.
        if (text.empty()) text = emptyLineText_;
        if (!text.empty() && !prefix_.empty()) {
            const char c = text[0];
            // The prefix goes only before a line that does not start with a tab, space, /, @ or
            // backslash. The linter uses the same test to find message-text lines.
            if (c != '\t' && c != ' ' && c != '/' && c != '@' && c != '\\') text.insert(0, prefix_);
        }
    }
    // The column is clamped to the range 0 to the rewritten line's length, so a saved column past
    // a changed line lands at its end.
    column_ = Clamp<int32_t>(column, 0, static_cast<int32_t>(std::min<size_t>(lineText_.size(), INT32_MAX)));
    return true;
}

size_t ScriptSegmentEnd(std::string_view text, size_t start) {
    // The segment runs up to the second backslash outside quotes and braces.
    int depth = 0;
    bool quoted = false;
    int backslashes = 0;
    for (size_t i = start; i < text.size();) {
        // Braces count even inside quotes, quotes count only at depth 0, and backslashes count
        // only at depth 0 outside quotes. For \a,"x\y"\b scanned from 0, the end is the third
        // backslash, the one before b.
        const uint8_t k = kSegClass[static_cast<uint8_t>(text[i])];
        if (k == kSegPlain) {
            ++i;
            continue;
        }
        if (k == kSegLead) {
            i += i + 1 < text.size() ? 2 : 1;  // the trail byte is never one of ours
            continue;
        }
        const char c = text[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (depth == 0) {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == '\\' && !quoted && ++backslashes == 2) {
                return i;
            }
        }
        ++i;
    }
    return text.size();
}

std::string TZelReader::NextSegment() {
    if (lines_.empty()) return {};
    // The position is taken before any advance, so after a line change it still names the end of
    // the previous line.
    segLine_ = line_;
    segColumn_ = column_;
    // Assigned only when it differs, which saves a copy per segment.
    if (segFile_ != fileName_) segFile_ = fileName_;

    if (static_cast<size_t>(column_) >= lineText_.size()) {
        // Only a real advance counts as a line read; at the end every call
        // returns empty and the count stays put.
        if (line_ + 1 >= LineCount()) {
            lineText_.clear();
            return {};
        }
        linesSinceLabel_ = WrapAdd(linesSinceLabel_, 1);
        GotoLine(line_ + 1, 0);
        // An empty line with no empty-line text yields an empty segment. The next call then moves
        // on, since column 0 is already at the end.
        if (lineText_.empty()) return {};
    }

    const std::string_view text = lineText_;
    const size_t start = static_cast<size_t>(column_);
    const size_t end = ScriptSegmentEnd(text, start);
    // column_ moves to the segment's end, the next counted backslash, so the following call starts
    // there.
    column_ = static_cast<int32_t>(end);
    std::string result(TrimBlanks(text.substr(start, end - start)));

    if (result.size() >= 2 && StartsWith(result, "@@")) {
        // Reading a label segment makes it the current label, silent labels too, and restarts the
        // line count from it.
        currentLabel_ = FindLabel(result);
        linesSinceLabel_ = 0;
    }
    return result;
}

bool TZelReader::AtEnd() const {
    if (lines_.empty()) return true;
    // At the end only on the last line with the column at or past its text; with no lines it is
    // always at the end.
    return line_ >= LineCount() - 1 && static_cast<size_t>(column_) >= lineText_.size();
}

std::string TZelReader::CurrentLabel() const {
    return currentLabel_ >= 0 ? labels_[static_cast<size_t>(currentLabel_)].name : std::string();
}

std::string TZelReader::CurrentLabelFile() const {
    return currentLabel_ >= 0 ? labels_[static_cast<size_t>(currentLabel_)].file : std::string();
}

std::string TZelReader::PositionText() const {
    if (currentLabel_ < 0 || static_cast<size_t>(currentLabel_) >= labels_.size()) return "EOF";
    const TLabelData& l = labels_[static_cast<size_t>(currentLabel_)];
    const int32_t line = WrapAdd(WrapAdd(l.fileLine, linesSinceLabel_), 1);
    return l.file + " " + l.name + "(" + std::to_string(line) + kLineMark + "," + std::to_string(column_) +
           kColumnMark + ")";
}

// ---- replacements ----

bool TZelReader::AddReplacement(std::string_view pattern, std::string_view replacement, int32_t kind) {
    // A pattern already present, in any case, keeps its place and spelling and takes the new
    // replacement and kind. The call returns true either way.
    for (TReplaceData& r : rules_) {
        if (EqualsNoCase(r.pattern, pattern)) {
            r.replacement = std::string(replacement);
            r.kind = kind;
            return true;
        }
    }
    // After the sort, abc comes before ab, so a plain replacement of ab cannot break up abc before
    // the abc rule is tried.
    rules_.push_back({std::string(pattern), std::string(replacement), kind});
    // Longest pattern first; equal lengths keep the order they were added in.
    std::stable_sort(rules_.begin(), rules_.end(),
                     [](const TReplaceData& a, const TReplaceData& b) { return a.pattern.size() > b.pattern.size(); });
    return true;
}

bool TZelReader::RemoveReplacement(std::string_view pattern) {
    const auto it = std::find_if(rules_.begin(), rules_.end(),
                                 [&](const TReplaceData& r) { return EqualsNoCase(r.pattern, pattern); });
    if (it == rules_.end()) return false;
    rules_.erase(it);
    return true;
}

// Cut to kMaxShortText bytes so it fits the fixed field SaveState writes.
void TZelReader::SetTextPrefix(std::string_view text) { prefix_ = CutToBytes(text, kMaxShortText); }

void TZelReader::SetEmptyLineText(std::string_view text) { emptyLineText_ = CutToBytes(text, kMaxShortText); }

std::string TZelReader::ApplyReplacements(const std::string& line) const {
    if (rules_.empty()) return line;
    // Regular-expression rules see the line with its break, as the rules are
    // written for; the break is taken out again afterwards.
    const bool withBreak = std::any_of(rules_.begin(), rules_.end(), [](const TReplaceData& r) { return r.kind > 0; });
    std::string w = line;
    if (withBreak) w += "\r\n";
    for (const TReplaceData& r : rules_) {
        if (r.pattern.empty()) continue;
        switch (r.kind) {
            // Kind 0 replaces text case-insensitively, and 1 puts the replacement before a line
            // the expression matches. Kind 2 substitutes using the pattern alone, 3 splits the
            // line and puts the replacement before every piece, and 4 transliterates. Without a
            // regular-expression service, kinds 1 to 4 leave the line alone, and other kinds are
            // ignored.
            case 0: w = ReplaceNoCase(w, r.pattern, r.replacement); break;
            case 1:
                if (regexp_ && regexp_->Matches(r.pattern, w)) w.insert(0, r.replacement);
                break;
            case 2:
                if (regexp_) regexp_->SubstituteInPlace(r.pattern, w);
                break;
            case 3:
                // splitPieces_ is reused from call to call. When the split fails, the line is
                // kept.
                if (regexp_ && regexp_->SplitInto(r.pattern, w, kSplitLimit, splitPieces_)) {
                    w.clear();
                    for (const std::string& p : splitPieces_) {
                        w += r.replacement;
                        w += p;
                    }
                }
                break;
            case 4:
                if (regexp_) w = regexp_->Transliterate(r.pattern, w);
                break;
            default: break;
        }
    }
    // RemoveCrLf takes out every CR LF pair, including ones the rules put inside the line.
    return withBreak ? RemoveCrLf(w) : w;
}

// ---- saved state ----

void TZelReader::SaveState(TMemoryStream& s) const {
    const TLabelData* label = currentLabel_ >= 0 ? &labels_[static_cast<size_t>(currentLabel_)] : nullptr;
    WriteShortText(s, kMaxShortText, fileName_);
    WriteShortText(s, kMaxShortText, label ? std::string_view(label->name) : std::string_view());
    // The line is stored relative to its label, line_ minus the label's merged index, so LoadState
    // can find it through the label name even if the merged index has changed. Without a label it
    // is 0.
    s.WriteI32(label ? WrapSub(line_, label->mergedLine) : 0);
    s.WriteI32(column_);
    s.WriteU8(replaceEnabled_ ? 1 : 0);
    WriteShortText(s, kMaxShortText, prefix_);
    WriteShortText(s, kMaxShortText, emptyLineText_);
    // The line text is written, but LoadState skips it.
    WriteLenString(s, lineText_);
    s.WriteI32(static_cast<int32_t>(rules_.size()));
    for (const TReplaceData& r : rules_) {
        WriteLenString(s, r.pattern);
        WriteLenString(s, r.replacement);
        s.WriteI32(r.kind);
    }
}

bool TZelReader::LoadState(TMemoryStream& s) {
    std::string file, label, prefix, emptyText;
    int32_t offset = 0, column = 0;
    bool enabled = true;
    std::vector<TReplaceData> rules;
    // Everything is read into locals first, so a damaged record throws before the reader changes,
    // and it is reported as damaged.
    try {
        file = ReadShortText(s);
        label = ReadShortText(s);
        offset = s.ReadI32();
        column = s.ReadI32();
        enabled = s.ReadU8() != 0;
        prefix = ReadShortText(s);
        emptyText = ReadShortText(s);
        ReadLenString(s);  // the line text is rebuilt by the jump
        const int32_t count = s.ReadI32();
        if (count < 0) throw EStreamError("negative rule count");
        // A negative count is refused. The count is passed with the smallest rule size before room
        // is made for the rules.
        s.RequireItems(static_cast<uint64_t>(count), kMinRuleBytes);
        rules.resize(static_cast<size_t>(count));
        for (TReplaceData& r : rules) {
            r.pattern = ReadLenString(s);
            r.replacement = ReadLenString(s);
            r.kind = s.ReadI32();
        }
    } catch (const EStreamError&) {
        ReportLoadError(kBadStateRecord);
        return false;
    }

    Source src;
    // A source that does not load is reported by LoadSource and leaves the reader as it was.
    if (!LoadSource(file, src)) return false;
    int32_t idx = FindLabelIn(src, label);
    // The record keeps 127 bytes of a label name: a longer label comes back
    // as its first 127 bytes, which name the first label that begins so.
    if (idx < 0 && label.size() == 127) {
        const std::string cut = AsciiLower(label);
        for (size_t k = 0; k < src.labels.size() && idx < 0; ++k)
            if (AsciiLower(src.labels[k].name).compare(0, cut.size(), cut) == 0) idx = static_cast<int32_t>(k);
    }
    if (idx < 0 || JumpTarget(src.lines, src.labels[static_cast<size_t>(idx)], offset) < 0) {
        ReportLoadError(std::string(kStateLabelMissing) + label);
        return false;
    }

    // Only now, with the label and line found, does the reader take the new text and the restored
    // replacement settings.
    Commit(std::move(src));
    rules_ = std::move(rules);  // in stored order
    replaceEnabled_ = enabled;
    prefix_ = std::move(prefix);
    emptyLineText_ = std::move(emptyText);
    return JumpToLabelAt(idx, offset, column);
}

}  // namespace zel
