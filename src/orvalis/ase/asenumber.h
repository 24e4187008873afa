// The ASE reader's number parsing, inline for the vertex and face loops: atoi and atof results,
// with a fast path for the plain decimals the exporter writes.
#ifndef ORVALIS_ASE_ASENUMBER_H
#define ORVALIS_ASE_ASENUMBER_H

#include <cstdint>
#include <cstdlib>

namespace ase_number {

inline bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

inline const char *skip_space(const char *p)
{
    while(is_space(*p)) ++p;
    return p;
}

// Exact powers of ten: a mantissa below 2^53 divided by one of them is rounded once, exactly as
// strtod rounds the same decimal.
constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr uint64_t POW10_INT[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// A run of digits at q appended to *mantissa; returns where the run ends. With at least eight
// bytes of text left before `end` (none: unknown), eight bytes are looked at in one go.
inline const char *read_digits(const char *q, const char *end, uint64_t *mantissa)
{
    while(end && end - q >= 8) {
        uint64_t word;
        __builtin_memcpy(&word, q, 8);  // little-endian: the first character is the lowest byte
        uint64_t x = word ^ 0x3030303030303030ull;  // digits become 0..9
        // High bit of each byte that is not a digit (no carries between bytes).
        uint64_t bad = (((x & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | x) & 0x8080808080808080ull;
        unsigned n = bad ? static_cast<unsigned>(__builtin_ctzll(bad)) / 8 : 8;
        if(n == 0) return q;
        uint64_t v = x << (8 * (8 - n));  // the n digits at the top, zeros (leading zeros) below
        v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
        v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
        v = (v * 10000 + (v >> 32)) & 0x00000000FFFFFFFFull;
        *mantissa = *mantissa * POW10_INT[n] + v;
        q += n;
        if(n < 8) return q;
    }
    for(unsigned d; (d = static_cast<unsigned char>(*q - '0')) <= 9; ++q) *mantissa = *mantissa * 10 + d;
    return q;
}

// [-]digits[.digits] with at most 15 significant digits; anything else (exponents, hex, inf,
// long mantissas) is left to the C library.
inline bool quick_decimal(const char *p, double *value, const char **stop, const char *end = nullptr)
{
    const char *q = p;
    bool negative = *q == '-';
    if(*q == '-' || *q == '+') ++q;
    uint64_t mantissa = 0;
    const char *int_start = q;
    q = read_digits(q, end, &mantissa);
    long digits = q - int_start, fraction = 0;
    if(*q == '.') {
        const char *frac_start = ++q;
        q = read_digits(q, end, &mantissa);
        fraction = q - frac_start;
        digits += fraction;
    }
    if(digits == 0 || digits > 15) return false;
    char c = *q;
    if(c == 'e' || c == 'E' || c == 'x' || c == 'X' || c == 'p' || c == 'P') return false;
    double v = static_cast<double>(mantissa) / POW10[fraction];
    *value = negative ? -v : v;
    *stop = q;
    return true;
}

}  // namespace ase_number

// See ase_read_int and ase_read_float in ase.h. `end`, when given, is a bound inside the text
// before which eight bytes may be read at once.
inline bool ase_parse_int(const char *text, int32_t *out, const char **next = nullptr, const char *end = nullptr)
{
    using namespace ase_number;
    if(!text) return false;
    const char *p = skip_space(text);
    if(!*p) return false;
    const char *stop = p;
    long long value = 0;
    const char *q = p;
    bool negative = *q == '-';
    if(*q == '-' || *q == '+') ++q;
    const char *digits_start = q;
    uint64_t magnitude = 0;  // wraps harmlessly past 18 digits, which go to strtoll below
    q = ase_number::read_digits(q, end, &magnitude);
    if(q > digits_start && q - digits_start <= 18) {
        value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
        stop = q;
    } else {
        char *end = nullptr;
        value = std::strtoll(p, &end, 10);
        stop = end;
    }
    if(stop == p) value = 0;  // no digits: atoi's 0
    else if(!*stop) return false;
    if(value > INT32_MAX) value = INT32_MAX;
    if(value < INT32_MIN) value = INT32_MIN;
    *out = static_cast<int32_t>(value);
    if(next) *next = stop;
    return true;
}

inline bool ase_parse_float(const char *text, float *out, const char **next = nullptr, const char *end = nullptr)
{
    using namespace ase_number;
    if(!text) return false;
    const char *p = skip_space(text);
    if(!*p) return false;
    const char *stop = nullptr;
    double value;
    if(!quick_decimal(p, &value, &stop, end)) {
        char *end = nullptr;
        value = std::strtod(p, &end);
        stop = end;
    }
    if(stop == p) value = 0.0;
    else if(!*stop) return false;
    *out = static_cast<float>(value);
    if(next) *next = stop;
    return true;
}

#endif
