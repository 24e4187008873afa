// orvalis-info's JSON writer.
#include "report.h"

#include <cmath>
#include <cstdio>

Json Json::string(const std::string &s)
{
    std::string out = "\"";
    for(unsigned char c : s) {
        switch(c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if(c < 0x20 || c >= 0x7F) {
                // Content names are bytes of no known encoding: keep each byte as its own character.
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
