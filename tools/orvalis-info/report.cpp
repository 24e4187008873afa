// orvalis-info's JSON writer.
#include "report.h"

#include <cmath>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence that starts at s[i]; 0 when none does (a stray
// continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a cut sequence).
std::size_t utf8_length(const std::string &s, std::size_t i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    if(c < 0x80) return 1;
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if(c >= 0xC2 && c <= 0xDF) n = 2;
    else if(c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if(c == 0xE0) low = 0xA0;
        if(c == 0xED) high = 0x9F;
    } else if(c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if(c == 0xF0) low = 0x90;
        if(c == 0xF4) high = 0x8F;
    } else
        return 0;
    if(s.size() - i < n) return 0;
    for(std::size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if(d < (k == 1 ? low : 0x80) || d > (k == 1 ? high : 0xBF)) return 0;
    }
    return n;
}

}  // namespace

Json Json::string(const std::string &s)
{
    std::string out = "\"";
    for(std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = utf8_length(s, i);
        if(n > 1) {
            out.append(s, i, n);  // UTF-8 passes through as it is
            i += n;
            continue;
        }
        ++i;
        switch(c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if(c < 0x20 || n == 0) {
                // Control characters, which JSON escapes; and bytes that are no UTF-8, taken
                // as Latin-1, the encoding of old exporters, so the output stays valid text.
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return raw(out + "\"");
}

Json Json::number(double v)
{
    if(!std::isfinite(v)) return raw("null");  // JSON has no NaN or infinity
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return raw(text);
}

Json Json::vector(const Vector3 &v)
{
    Json a = array();
    a.add(number(v.x)).add(number(v.y)).add(number(v.z));
    return a;
}

Json Json::raw(const std::string &text)
{
    Json j(0);
    j.value = text;
    return j;
}

Json &Json::set(const std::string &key, const Json &value)
{
    members.emplace_back(key, value);
    return *this;
}

Json &Json::add(const Json &value)
{
    members.emplace_back(std::string(), value);
    return *this;
}

std::string Json::text() const
{
    if(!kind) return value;
    std::string out(1, kind);
    for(std::size_t i = 0; i < members.size(); ++i) {
        if(i) out += ',';
        if(kind == '{') out += string(members[i].first).text() + ':';
        out += members[i].second.text();
    }
    out += kind == '{' ? '}' : ']';
    return out;
}

std::string format_vector(const Vector3 &v)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
    return text;
}
