/*
 * Formats one script value through a printf-like format that may hold at most one conversion.
 * Format text is copied through, with double-byte characters kept whole, and "%%" becomes "%". The
 * single conversion (flags, width, precision and one of d i u o x X c s) is parsed by
 * ParseConversion and rendered by FormatInteger or FormatText. A second conversion, a malformed
 * one, or a type that does not fit the value's kind makes the call fail and leaves out unchanged;
 * on success the whole result is appended to out.
 */
#include "script/ZelScriptFormat.h"

#include <algorithm>
#include <cstdint>

#include "base/Sjis.h"

namespace zel {

namespace {

// Holds the flags, width and precision of one conversion; a width of 0 means no padding.
struct TConversion {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = 0;
    int precision = -1;  // -1: none given
    char type = 0;
};

// Reads decimal digits at s[i], capped; false when there are none.
bool ReadCount(std::string_view s, size_t& i, int& out) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    int64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Values are capped at kMaxFormatWidth while reading, so a long run of digits cannot
        // overflow; "99999999999" simply yields the cap.
        v = std::min<int64_t>(v * 10 + (s[i] - '0'), kMaxFormatWidth);
        ++i;
    }
    out = static_cast<int>(v);
    return true;
}

// Parses the conversion that starts after the '%' at s[i]; i ends after the type.
bool ParseConversion(std::string_view s, size_t& i, TConversion& conv) {
    // Flags may repeat and may come in any order.
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '-') conv.left = true;
        else if (c == '+') conv.plus = true;
        else if (c == ' ') conv.space = true;
        else if (c == '0') conv.zero = true;
        else if (c == '#') conv.alt = true;
        else break;
    }
    // With no width digits, the width stays 0.
    ReadCount(s, i, conv.width);
    if (i < s.size() && s[i] == '.') {
        ++i;
        // A '.' without digits gives precision 0, so "%.s" prints nothing.
        conv.precision = 0;
        ReadCount(s, i, conv.precision);
    }
    if (i >= s.size()) return false;
    const char t = s[i++];
    // Length modifiers such as 'l' are rejected here as unknown types.
    if (t != 'd' && t != 'i' && t != 'u' && t != 'o' && t != 'x' && t != 'X' && t != 'c' && t != 's') return false;
    conv.type = t;
    return true;
}

void Pad(std::string& out, size_t n, char c) { out.append(n, c); }

void FormatInteger(const TConversion& conv, int32_t value, std::string& out) {
    std::string_view prefix;  // sign or radix mark
    uint32_t magnitude = 0;
    int base = 10;
    if (conv.type == 'd' || conv.type == 'i') {
        // Computing 0u minus the value gives the magnitude even for INT32_MIN (2147483648) without
        // signed overflow.
        magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        if (value < 0) prefix = "-";
        else if (conv.plus) prefix = "+";
        else if (conv.space) prefix = " ";
    } else {
        // Unsigned types take the bit pattern, so -1 printed with %x gives ffffffff.
        magnitude = static_cast<uint32_t>(value);
        if (conv.type == 'o') base = 8;
        else if (conv.type != 'u') base = 16;
        // The alt flag adds 0x or 0X only to nonzero hex values.
        if (base == 16 && conv.alt && magnitude != 0) prefix = conv.type == 'X' ? "0X" : "0x";
    }
    const char* digitsOf = conv.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digits;
    for (uint32_t m = magnitude; m != 0; m /= static_cast<uint32_t>(base))
        digits.push_back(digitsOf[m % static_cast<uint32_t>(base)]);
    // Without a precision, zero still shows one digit; precision 0 shows none.
    if (digits.empty() && conv.precision != 0) digits.push_back('0');
    std::reverse(digits.begin(), digits.end());
    // The precision pads with zeros, e.g. %.5d of 42 gives 00042.
    if (conv.precision > 0 && digits.size() < static_cast<size_t>(conv.precision))
        digits.insert(0, static_cast<size_t>(conv.precision) - digits.size(), '0');
    // "#o" makes the first digit a zero.
    if (base == 8 && conv.alt && (digits.empty() || digits[0] != '0')) digits.insert(0, 1, '0');
    const size_t body = prefix.size() + digits.size();
    const size_t width = static_cast<size_t>(conv.width);
    // For example, %-5d of 42 gives "42   " and %05d of -42 gives "-0042". The zero flag is
    // ignored once a precision is given.
    if (body >= width) {
        out += prefix;
        out += digits;
    } else if (conv.left) {
        out += prefix;
        out += digits;
        Pad(out, width - body, ' ');
    } else if (conv.zero && conv.precision < 0) {
        out += prefix;
        Pad(out, width - body, '0');
        out += digits;
    } else {
        Pad(out, width - body, ' ');
        out += prefix;
        out += digits;
    }
}

void FormatText(const TConversion& conv, std::string_view text, std::string& out) {
    // The precision counts bytes, and a character that would cross the limit is dropped whole.
    // With precision 2, "a" then a double-byte character gives just "a".
    if (conv.precision >= 0 && text.size() > static_cast<size_t>(conv.precision)) {
        // Cut at a character boundary: a double-byte character is never split.
        size_t end = 0;
        while (end < text.size()) {
            const size_t next = NextCharPos(text, end);
            if (next > static_cast<size_t>(conv.precision)) break;
            end = next;
        }
        text = text.substr(0, end);
    }
    // The width also counts bytes, so a double-byte character fills two columns.
    const size_t width = static_cast<size_t>(conv.width);
    if (text.size() >= width) {
        out += text;
    } else if (conv.left) {
        out += text;
        Pad(out, width - text.size(), ' ');
    } else {
        Pad(out, width - text.size(), ' ');
        out += text;
    }
}

}  // namespace

bool FormatScriptValue(std::string_view format, const TReturnValue& value, std::string& out) {
    std::string result;
    bool converted = false;
    for (size_t i = 0; i < format.size();) {
        // A double-byte character is copied whole and is never read as '%'.
        const size_t len = CharLen(format, i);
        if (len == 2 || format[i] != '%') {
            result.append(format.substr(i, len));
            i += len;
            continue;
        }
        ++i;
        if (i < format.size() && format[i] == '%') {
            result.push_back('%');
            ++i;
            continue;
        }
        TConversion conv;
        // Only one conversion per format is allowed; a second one fails the call.
        if (converted || !ParseConversion(format, i, conv)) return false;
        converted = true;
        // The type must fit the value: s only for text, every other type only for integers.
        const bool isText = value.Kind == rkString;
        if (conv.type == 's') {
            if (!isText) return false;
            FormatText(conv, value.Text, result);
        } else if (conv.type == 'c') {
            // A character: the integer's low byte (a zero byte adds nothing but its padding).
            if (isText) return false;
            const char byte = static_cast<char>(value.IntValue & 0xFF);
            TConversion text = conv;
            // The precision is reset so that it cannot cut off the single character.
            text.precision = -1;
            FormatText(text, byte ? std::string_view(&byte, 1) : std::string_view(), result);
        } else {
            if (isText) return false;
            FormatInteger(conv, value.IntValue, result);
        }
    }
    // The result is built separately so that out stays unchanged on any failure.
    out += result;
    return true;
}

}  // namespace zel
