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

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exact powers of ten: a mantissa below 2^53 divided by one of them is rounded once, exactly as
// strtod rounds the same decimal.
constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// [-]digits[.digits] with at most 15 significant digits; anything else (exponents, hex, inf,
// long mantissas) is left to the C library.
inline bool quick_decimal(const char *p, double *value, const char **stop)
{
    const char *q = p;
    bool negative = *q == '-';
    if(*q == '-' || *q == '+') ++q;
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    for(; is_digit(*q); ++q, ++digits) mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
    if(*q == '.') {
        ++q;
        for(; is_digit(*q); ++q, ++digits, ++fraction) mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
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

// See ase_read_int and ase_read_float in ase.h.
inline bool ase_parse_int(const char *text, int32_t *out, const char **next = nullptr)
{
    using namespace ase_number;
    if(!text) return false;
    const char *p = text;
    while(is_space(*p)) ++p;
    if(!*p) return false;
    const char *stop = p;
    long long value = 0;
    const char *q = p;
    bool negative = *q == '-';
    if(*q == '-' || *q == '+') ++q;
    int digits = 0;
    for(; is_digit(*q) && digits < 18; ++q, ++digits) value = value * 10 + (*q - '0');
    if(digits > 0 && !is_digit(*q)) {
        if(negative) value = -value;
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

inline bool ase_parse_float(const char *text, float *out, const char **next = nullptr)
{
    using namespace ase_number;
    if(!text) return false;
    const char *p = text;
    while(is_space(*p)) ++p;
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

#endif
