/*
 * Parses name=value text into a list of lower-cased names and their values in file order, then
 * answers lookups by a linear search, so the first of two entries with the same name wins. Lookups
 * trim and lower-case the asked name the same way, so " Title " finds an entry written TITLE=.
 */
#include "base/NameValueText.h"

#include <algorithm>
#include <charconv>

#include "base/Sjis.h"
#include "base/SjisText.h"

namespace zel {

std::optional<std::pair<std::string_view, std::string_view>> SplitNameValue(std::string_view line) {
    // No trail byte of a double-byte character is "=" (0x3D is below 0x40).
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    // Only the name is trimmed; the value keeps its blanks unless the constructor is asked to
    // lower values.
    return std::make_pair(TrimBlanks(line.substr(0, eq)), line.substr(eq + 1));
}

TNameValueText::TNameValueText(std::string_view text, bool lowerValues) {
    for (std::string_view line : SplitLines(text)) {
        const auto entry = SplitNameValue(line);
        if (!entry) continue;
        entries_.emplace_back(AsciiLower(entry->first),
                              lowerValues ? AsciiLower(TrimBlanks(entry->second)) : std::string(entry->second));
    }
}

const std::string* TNameValueText::Find(std::string_view name) const {
    const std::string key = AsciiLower(TrimBlanks(name));
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

std::string TNameValueText::Get(std::string_view name) const {
    const std::string* v = Find(name);
    return v ? *v : std::string();
}

int64_t TNameValueText::Int(std::string_view name, int64_t def) const {
    const std::string* v = Find(name);
    return v ? ParseDecimalOrHex(*v, def) : def;
}

int64_t TNameValueText::IndexBound(std::string_view prefix, int64_t limit) const {
    int64_t most = 0;
    for (const auto& e : entries_) {
        if (e.first.compare(0, prefix.size(), prefix) != 0) continue;
        const size_t close = e.first.find(']', prefix.size());
        if (close == std::string::npos) continue;
        int64_t i = -1;
        const auto r = std::from_chars(e.first.data() + prefix.size(), e.first.data() + close, i);
        // The index must be plain digits filling the brackets, so prefix ends in "[": with prefix
        // "item[" and limit 10, the names item[0] and item[3]x give 4, while item[2a] and item[-1]
        // count for nothing.
        if (r.ec == std::errc() && r.ptr == e.first.data() + close && i >= 0 && i < limit) most = std::max(most, i + 1);
    }
    return most;
}

}  // namespace zel
