// Writing JSON for the project's programs (the capture tool's report, orvalis-info's JSON Lines)
// with one set of rules: strings are valid JSON text whatever their bytes, numbers that JSON
// cannot hold (NaN, infinities) are null.
#ifndef ORVALIS_WRITE_JSONWRITE_H
#define ORVALIS_WRITE_JSONWRITE_H

#include <string>
#include <utility>
#include <vector>

// COMPACT: {"a":1,"b":[2,3]}. SPACED: {"a": 1, "b": [2, 3]}.
enum class JsonLayout { COMPACT, SPACED };

// A JSON value built up in memory; objects keep their keys in insertion order.
class Json {
public:
    static Json object() { return Json('{'); }
    static Json array() { return Json('['); }
    static Json string(const std::string &s);
    static Json number(double v);  // shortest form that keeps a float: %.9g
    static Json fixed(double v, int decimals);  // a set number of decimals: %.*f
    static Json integer(long long v);
    static Json boolean(bool b) { return raw(b ? "true" : "false"); }
    static Json null() { return raw("null"); }
    static Json raw(const std::string &text);  // text that is JSON already

    Json &set(const std::string &key, const Json &value);  // objects
    Json &add(const Json &value);  // arrays
    std::string text(JsonLayout layout = JsonLayout::COMPACT) const;

private:
    explicit Json(char kind) : kind(kind) {}
    char kind;  // '{', '[' or 0 for a plain value
    std::string value;
    std::vector<std::pair<std::string, Json>> members;
};

// s as a JSON string literal with its quotes. Well-formed UTF-8 passes through; '"', '\\' and
// control characters are escaped; a byte that starts no well-formed UTF-8 sequence is taken as
// Latin-1 (the encoding of old exporters) and written as \u00XX, so the text stays valid.
std::string json_quote(const std::string &s);

// s with each byte that starts no well-formed UTF-8 sequence replaced by U+FFFD; *replaced (when
// given) tells whether any was. For names whose bytes go beside them (hex_bytes), so that the
// text reads as what a UTF-8 reader shows and the bytes stay recoverable.
std::string utf8_or_replacement(const std::string &s, bool *replaced = nullptr);
// s's bytes in lower-case hexadecimal, two digits each: "caf\xe9" gives "636166e9".
std::string hex_bytes(const std::string &s);

#endif
