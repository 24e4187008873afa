// The ASE reader's number parsing, inline for the vertex and face loops: atoi and atof results,
// with a fast path for the plain decimals the exporter writes.
#ifndef ORVALIS_ASE_ASENUMBER_H
#define ORVALIS_ASE_ASENUMBER_H

#include <cstdint>
#include <cstdlib>

#define ASE_INLINE __attribute__((always_inline)) inline

namespace ase_number {

// The bytes isspace takes in the C locale, one bit each: a single test per byte.
constexpr uint64_t SPACE_BITS = (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\v') | (1ull << '\f') |
                                (1ull << '\r');

inline bool is_space(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u <= ' ' && ((SPACE_BITS >> u) & 1);
}

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Plain byte loops: an exporter writes every number of a list in the same layout, so the
// branches predict well and the processor runs ahead to the next number; word-at-a-time
// scanning made each position wait on the previous computation and measured slower.
ASE_INLINE const char *skip_space(const char *p)
{
    while(is_space(*p)) ++p;
    return p;
}

// Blanks only (' ' and '\t'), stopping at end.
ASE_INLINE const char *skip_blanks(const char *p, const char *end)
{
    while(p < end && (*p == ' ' || *p == '\t')) ++p;
    return p;
}

// Exact powers of ten: a mantissa below 2^53 divided by one of them is rounded once, exactly as
// strtod rounds the same decimal.
constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A run of digits at q appended to *mantissa; returns where the run ends (at worst the text's
// zero byte).
ASE_INLINE const char *read_digits(const char *q, uint64_t *mantissa)
{
    for(unsigned d; (d = static_cast<unsigned char>(*q - '0')) <= 9; ++q) *mantissa = *mantissa * 10 + d;
    return q;
}

// [-]digits[.digits] with at most 15 significant digits; anything else (exponents, hex, inf,
// long mantissas) is left to the C library.
ASE_INLINE bool quick_decimal(const char *p, double *value, const char **stop)
{
    const char *q = p;
    bool negative = *q == '-';
    q += negative || *q == '+';
    uint64_t mantissa = 0;
    const char *int_start = q;
    q = read_digits(q, &mantissa);
    long digits = q - int_start, fraction = 0;
    if(*q == '.') {
        const char *frac_start = ++q;
        q = read_digits(q, &mantissa);
        fraction = q - frac_start;
        digits += fraction;
    }
    if(digits == 0 || digits > 15) return false;
    char c = static_cast<char>(*q | 0x20);  // lower case
    if(c == 'e' || c == 'x' || c == 'p') return false;
    double v;
    // Both operands exact in float and double's 53 bits at least twice float's 24 plus two: the
    // float quotient is the double quotient rounded to float, and float division is quicker.
    if(mantissa < (1u << 24) && fraction <= 10) v = static_cast<float>(mantissa) / static_cast<float>(POW10[fraction]);
    else v = static_cast<double>(mantissa) / POW10[fraction];
    *value = negative ? -v : v;
    *stop = q;
    return true;
}

}  // namespace ase_number

// See ase_read_int and ase_read_float in ase.h.
ASE_INLINE bool ase_parse_int(const char *text, int32_t *out, const char **next = nullptr)
{
    using namespace ase_number;
    if(!text) return false;
    const char *p = skip_space(text);
    if(!*p) return false;
    const char *stop = p;
    long long value = 0;
    const char *q = p;
    bool negative = *q == '-';
    q += negative || *q == '+';
    const char *digits_start = q;
    uint64_t magnitude = 0;  // wraps harmlessly past 18 digits, which go to strtoll below
    q = ase_number::read_digits(q, &magnitude);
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

ASE_INLINE bool ase_parse_float(const char *text, float *out, const char **next = nullptr)
{
    using namespace ase_number;
    if(!text) return false;
    const char *p = skip_space(text);
    if(!*p) return false;
    const char *stop = nullptr;
    double value;
    if(!quick_decimal(p, &value, &stop)) {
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

#undef ASE_INLINE

#endif
