// The name=value texts of a game: settings, the layouts of the built-in
// screens, the message table. One entry a line (CR LF, LF or CR); a line
// without "=" is no entry; the name is what stands before the first "=",
// without the blanks around it, and is compared without regard to case; the
// first of two entries with the same name is the one found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zel {

// The name (blanks trimmed) and the value (as written) of one line; nothing
// for a line without "=".
std::optional<std::pair<std::string_view, std::string_view>> SplitNameValue(std::string_view line);

class TNameValueText {
public:
    TNameValueText() = default;
    // lowerValues: every value is trimmed and lower-cased as it is read (the
    // menu and file screens' layouts use their values that way).
    explicit TNameValueText(std::string_view text, bool lowerValues = false);

    // The value of the first entry named so, nullptr when there is none.
    const std::string* Find(std::string_view name) const;
    // The value, empty when the name is absent.
    std::string Get(std::string_view name) const;
    // The value read as a decimal or "$" hexadecimal integer; def when it is
    // absent or not a number.
    int64_t Int(std::string_view name, int64_t def) const;
    // One more than the highest index i of the "prefix[i]..." names below
    // limit (prefix in lower case): how many entries of a list the text holds.
    int64_t IndexBound(std::string_view prefix, int64_t limit) const;

    bool Empty() const { return entries_.empty(); }
    // Names lower-cased, in file order.
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace zel
