/*
 * Turns a script's picker requests and the player's typed answers into checked values. Filter text
 * is split Shift-JIS-aware on "|" into description and pattern pairs, then on ";" into patterns,
 * and names are matched with a small wildcard matcher. A file dialog resolves its start folder
 * through stat and realpath, turns a typed name into a host path with FileDialogTarget, and hands
 * it to CheckFileAnswer and OverwriteQuestion before answering. Colour and font answers are read
 * from text, and every number goes through ReadInt.
 */
#include "platform/PickerRules.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>

#include "base/Sjis.h"
#include "platform/Dialogs.h"

namespace zel {

namespace {

// Always gives at least one part: empty input gives one empty part, and "a||b" or a trailing
// separator give empty parts.
std::vector<std::string_view> SplitAt(std::string_view s, char sep) {
    // Shift-JIS aware: a trail byte equal to sep does not split.
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (size_t i = 0; i < s.size(); i = NextCharPos(s, i)) {
        if (CharLen(s, i) == 1 && s[i] == sep) {
            parts.push_back(s.substr(from, i - from));
            from = i + 1;
        }
    }
    parts.push_back(s.substr(from));
    return parts;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A script's folder or file name as a host path: Shift-JIS to UTF-8, "\" to "/".
std::string HostForm(std::string_view sjis) {
    std::string utf8 = SjisToUtf8(sjis);
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return utf8;
}

// Only a whole ".." segment counts, so "a/../b" climbs and "..a" does not.
bool Climbs(std::string_view relative) {
    for (std::string_view part : SplitAt(relative, '/'))
        if (part == "..") return true;
    return false;
}

// When realpath fails, for example because the path does not exist, the path comes back unchanged
// and may still be relative; an empty path means the current folder.
std::string Absolute(const std::string& path) {
    char* real = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
    if (!real) return path;
    std::string out(real);
    std::free(real);
    return out;
}

std::string Join(const std::string& folder, std::string_view name) {
    // An empty folder gives the bare name; a folder ending in "/" gets no second slash.
    if (folder.empty() || folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

bool MatchFrom(std::string_view n, std::string_view p) {
    // Iterative "*" matching with one back-track point.
    size_t i = 0, j = 0, star = std::string_view::npos, mark = 0;
    while (i < n.size()) {
        if (j < p.size() && (p[j] == '?' || AsciiLowerChar(p[j]) == AsciiLowerChar(n[i]))) {
            ++i;
            ++j;
        } else if (j < p.size() && p[j] == '*') {
            star = j++;
            mark = i;
        } else if (star != std::string_view::npos) {
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    while (j < p.size() && p[j] == '*') ++j;
    return j == p.size();
}

// The whole trimmed text must be a decimal integer that fits in int32_t; "-5" reads, but "+5",
// "5x" and out-of-range values do not.
bool ReadInt(std::string_view s, int32_t& out) {
    s = TrimBlanks(s);
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::vector<TFileFilter> ParseFileFilter(std::string_view sjis) {
    std::vector<TFileFilter> filters;
    const std::vector<std::string_view> parts = SplitAt(sjis, '|');
    // Takes pairs, so a trailing description without patterns is dropped: "Text|*.txt|All" gives
    // one filter.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        TFileFilter f;
        f.description = std::string(parts[i]);
        for (std::string_view p : SplitAt(parts[i + 1], ';')) {
            p = TrimBlanks(p);
            if (!p.empty()) f.patterns.emplace_back(p);
        }
        // A pair whose patterns are all blank is skipped rather than kept empty.
        if (f.patterns.empty()) continue;
        filters.push_back(std::move(f));
    }
    // Also applies when every pair was dropped.
    if (filters.empty()) filters.push_back({"*.*", {"*.*"}});
    return filters;
}

bool MatchFilePattern(std::string_view name, std::string_view pattern) {
    // MatchFrom would make "*.*" demand a dot; this shortcut lets both forms match names without
    // one.
    if (pattern == "*.*" || pattern == "*") return true;
    return MatchFrom(name, pattern);
}

bool MatchFileFilter(std::string_view name, const TFileFilter& filter) {
    return std::any_of(filter.patterns.begin(), filter.patterns.end(),
                       [&](const std::string& p) { return MatchFilePattern(name, p); });
}

std::string FileDialogStart(const TFileRequest& request, const std::string& home) {
    const std::string base = Absolute(home);
    const std::string folder = HostForm(request.folder);
    // An absolute folder that does not exist falls back to home, never to a relative reading.
    if (!folder.empty() && folder[0] == '/') return IsFolder(folder) ? Absolute(folder) : base;
    // The climb check comes before joining, so a relative folder can only lead somewhere inside
    // home.
    if (!folder.empty() && !Climbs(folder) && IsFolder(Join(base, folder))) return Absolute(Join(base, folder));
    return base;
}

std::string FileDialogTarget(const TFileRequest& request, const std::string& folder, const std::string& typedUtf8) {
    std::string name = typedUtf8;
    std::replace(name.begin(), name.end(), '\\', '/');
    // Backslashes become slashes first, so "sub\a.txt" lands in the subfolder.
    std::string path = !name.empty() && name[0] == '/' ? name : Join(folder, name);
    if (request.save && !request.extension.empty()) {
        const size_t slash = path.rfind('/');
        const std::string_view last = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
        // Only a last component without a dot gets the extension: "save" with ".dat" or "dat"
        // becomes "save.dat".
        if (!last.empty() && last.find('.') == std::string_view::npos) {
            std::string ext = SjisToUtf8(request.extension);
            while (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
            if (!ext.empty()) path += "." + ext;
        }
    }
    return path;
}

std::string CheckFileAnswer(const TFileRequest& request, const std::string& hostFile, std::string& sjis) {
    sjis.clear();
    const size_t slash = hostFile.rfind('/');
    // The folder checks come first, so a folder is refused even in an open dialog where it exists.
    if (hostFile.empty() || hostFile.back() == '/' || IsFolder(hostFile) ||
        (slash != std::string::npos && slash + 1 == hostFile.size()))
        return Sj("ファイル名を指定してください。");
    if (!request.save && !IsFile(hostFile)) return Sj("ファイルが見つかりません。") + "\r\n" + Sj(hostFile);
    if (request.save) {
        // With no slash the folder is ".", and a slash at position 0 leaves an empty folder, which
        // means the root.
        const std::string folder = slash == std::string::npos ? std::string(".") : hostFile.substr(0, slash);
        if (!IsFolder(folder.empty() ? "/" : folder)) return Sj("フォルダが見つかりません。") + "\r\n" + Sj(folder);
    }
    std::string answer;
    if (!Utf8ToSjis(hostFile, answer))
        return Sj("このファイル名はゲームに渡せません（Shift-JISで表せない文字が含まれています）。");
    // Steps by character, so a trail byte equal to '/' is left alone.
    for (size_t i = 0; i < answer.size(); i = NextCharPos(answer, i))
        if (CharLen(answer, i) == 1 && answer[i] == '/') answer[i] = '\\';
    sjis = std::move(answer);
    return {};
}

std::string OverwriteQuestion(const TFileRequest& request, const std::string& hostFile) {
    if (!request.save || !IsFile(hostFile)) return {};
    return Sj(hostFile) + "\r\n" + Sj("は既にあります。上書きしますか？");
}

std::string OverwriteYes() { return Sj("はい(Y)"); }
std::string OverwriteNo() { return Sj("いいえ(N)"); }

std::optional<uint32_t> ParseColourAnswer(std::string_view text) {
    text = TrimBlanks(text);
    // The hex digits are not widened: "#F80" gives 0x000F80, and a "0x" prefix does not read.
    if (!text.empty() && (text[0] == '$' || text[0] == '#')) {
        text.remove_prefix(1);
        if (text.empty() || text.size() > 6) return std::nullopt;
        uint32_t v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return v;
    }
    // "255,128,0" builds 255, then 0xFF80, then 0xFF8000.
    const std::vector<std::string_view> parts = SplitAt(text, ',');
    if (parts.size() != 3) return std::nullopt;
    uint32_t v = 0;
    for (std::string_view p : parts) {
        int32_t c = 0;
        if (!ReadInt(p, c) || c < 0 || c > 255) return std::nullopt;
        v = v << 8 | static_cast<uint32_t>(c);
    }
    return v;
}

TFontDialogTexts FontDialogTexts(const TFontRequest& request) {
    // A missing argument reads as an empty text.
    auto arg = [&](size_t i) { return i < request.arguments.size() ? request.arguments[i] : std::string(); };
    return {arg(0), arg(1), arg(2)};
}

TFontChoice InitialFont(const TFontRequest& request) {
    auto arg = [&](size_t i) { return i < request.arguments.size() ? request.arguments[i] : std::string(); };
    TFontChoice c;
    c.face = arg(3);
    int32_t size = 0;
    // An unreadable size keeps the default of 12; a readable one is clamped, so 100 becomes 72.
    if (ReadInt(arg(4), size)) c.size = std::clamp(size, kFontSizeMin, kFontSizeMax);
    int32_t flag = 0;
    // Anything but exactly 1, including blank, is false.
    c.bold = ReadInt(arg(5), flag) && flag == 1;
    c.italic = ReadInt(arg(6), flag) && flag == 1;
    return c;
}

std::vector<std::string> FontValues(const TFontChoice& choice) {
    // Same order as arguments 3 to 6 that InitialFont reads.
    return {choice.face, std::to_string(choice.size), choice.bold ? "1" : "0", choice.italic ? "1" : "0"};
}

std::optional<TFontChoice> ParseFontAnswer(std::string_view utf8, const TFontChoice& start) {
    TFontChoice c = start;
    const std::vector<std::string_view> parts = SplitAt(utf8, ',');
    // SplitAt never gives an empty list, so parts[0] exists; a fifth field is refused.
    if (parts.size() > 4) return std::nullopt;
    std::string face;
    if (!Utf8ToSjis(TrimBlanks(parts[0]), face) || face.empty()) return std::nullopt;
    c.face = face;
    int32_t v = 0;
    if (parts.size() > 1) {
        if (!ReadInt(parts[1], v) || v < kFontSizeMin || v > kFontSizeMax) return std::nullopt;
        c.size = v;
    }
    // Field 2 sets bold and field 3 sets italic; a field that is left out keeps its value from
    // start.
    for (size_t i = 2; i < parts.size(); ++i) {
        if (!ReadInt(parts[i], v) || (v != 0 && v != 1)) return std::nullopt;
        (i == 2 ? c.bold : c.italic) = v == 1;
    }
    return c;
}

}  // namespace zel
