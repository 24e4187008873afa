// The programs' JSON writer: escaping, numbers and layout in one place.
#include "orvalis/write/jsonwrite.h"

#include <cmath>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence that starts at s[i]; 0 when none does (a stray
// continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a cut sequence).
std::size_t utf8_length(const std::string &s, std::size_t i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return 1;
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they end in the last else,
    // together with stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // After 0xE0 a second byte below 0xA0 would be overlong (under U+0800); after 0xED one
        // above 0x9F would be a surrogate.
        if (c == 0xE0)
            low = 0xA0;
        if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // The same narrowing for four bytes: 0xF0 0x80..0x8F would be overlong, 0xF4 0x90 and up
        // lies past U+10FFFF.
        if (c == 0xF0)
            low = 0x90;
        if (c == 0xF4)
            high = 0x8F;
    } else
        return 0;
    // Must come before the loop, which reads s[i + 1] to s[i + n - 1].
    if (s.size() - i < n)
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if (d < (k == 1 ? low : 0x80) || d > (k == 1 ? high : 0xBF))
            return 0;
    }
    return n;
}

}  // namespace

std::string utf8_or_replacement(const std::string &s, bool *replaced)
{
    std::string out;
    bool any = false;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_length(s, i);
        if (n == 0) {
            out += "\xef\xbf\xbd";  // U+FFFD
            any = true;
            // Only one byte is skipped, and the next is tried as a start of its own: a cut
            // "\xe2\x82" gives two U+FFFD.
            ++i;
            continue;
        }
        out.append(s, i, n);
        i += n;
    }
    if (replaced)
        *replaced = any;
    return out;
}

std::string hex_bytes(const std::string &s)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * s.size());
    // Unsigned, so that both halves index 0..15: 0xe9 gives digits[14] and digits[9], "e9". A
    // signed char would shift to a negative index.
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string json_quote(const std::string &s)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = utf8_length(s, i);
        if (n > 1) {
            out.append(s, i, n);
            i += n;
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || n == 0) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

Json Json::string(const std::string &s)
{
    return raw(json_quote(s));
}

Json Json::number(double v)
{
    if (!std::isfinite(v))
        return null();  // JSON has no NaN or infinity
    char text[32];
    // Nine significant digits bring back any float, but not every double: 1234567891.0 becomes
    // 1.23456789e+09. Large whole numbers keep their digits through integer().
    std::snprintf(text, sizeof text, "%.9g", v);
    return raw(text);
}

Json Json::fixed(double v, int decimals)
{
    if (!std::isfinite(v))
        return null();
    // 309 digits, sign, point and terminator take 312 bytes, which leaves 40 for decimals.
    char text[352];  // the largest double in %f with a few decimals
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return raw(text);
}

Json Json::integer(long long v)
{
    return raw(std::to_string(v));
}

Json Json::raw(const std::string &text)
{
    // Kind 0 makes text() return the value untouched, so nothing checks or escapes it.
    Json j(0);
    j.value = text;
    return j;
}

Json &Json::set(const std::string &key, const Json &value)
{
    // Existing keys are not looked up: setting one twice writes it twice. The value is copied, so
    // later changes to the caller's Json do not show here.
    members.emplace_back(key, value);
    return *this;
}

Json &Json::add(const Json &value)
{
    // The empty key is a filler; text() writes keys only when kind is '{'.
    members.emplace_back(std::string(), value);
    return *this;
}

std::string Json::text(JsonLayout layout) const
{
    if (!kind)
        return value;
    const bool spaced = layout == JsonLayout::SPACED;
    std::string out(1, kind);
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i)
            out += spaced ? ", " : ",";
        if (kind == '{')
            out += json_quote(members[i].first) + (spaced ? ": " : ":");
        out += members[i].second.text(layout);
    }
    out += kind == '{' ? '}' : ']';
    return out;
}
