// The ASE reader's number parsing, inline for the vertex and face loops: atoi and atof results,
// with a fast path for the plain decimals the exporter writes.
#ifndef ORVALIS_ASE_ASENUMBER_H
#define ORVALIS_ASE_ASENUMBER_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#define ASE_INLINE __attribute__((always_inline)) inline

namespace ase_number {

// The bytes isspace takes in the C locale, one bit each: a single test per byte.
constexpr uint64_t SPACE_BITS = (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\v') |
                                (1ull << '\f') | (1ull << '\r');

inline bool is_space(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u <= ' ' && ((SPACE_BITS >> u) & 1);
}

inline bool is_digit(char c)
{
    return static_cast<unsigned char>(c - '0') <= 9;
}

// A plain byte loop, for the whitespace before a number outside the entry loop (and where the
// bounded looks below cannot be used): the branches predict well, as an exporter writes every
// number of a list in the same layout. The hot paths of the entry loop use the bounded
// sixteen- and eight-byte looks below, which take fewer instructions per number.
ASE_INLINE const char *skip_space(const char *p)
{
    while (is_space(*p))
        ++p;
    return p;
}

// Blanks only (' ' and '\t'), stopping at end. The runs between an entry's numbers are a few
// bytes long: one sixteen-byte test finds their end where the block leaves room for it.
ASE_INLINE const char *skip_blanks(const char *p, const char *end)
{
#if defined(__SSE2__)
    if (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned blank = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')))));
        if (blank != 0xFFFF)
            return p + __builtin_ctz(~blank);
        p += 16;
    }
#endif
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    return p;
}

// The first '*' in [p, end), or none: sixteen bytes a test, where memchr's set-up would cost
// more than the few dozen bytes between an entry and the next key.
ASE_INLINE const char *find_star(const char *p, const char *end)
{
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const unsigned star = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), _mm_set1_epi8('*'))));
        if (star)
            return p + __builtin_ctz(star);
    }
#endif
    return p < end
               ? static_cast<const char *>(std::memchr(p, '*', static_cast<std::size_t>(end - p)))
               : nullptr;
}

// Eight text bytes as one word, the first in the low byte.
ASE_INLINE uint64_t load_word(const char *p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

constexpr uint64_t ZEROS = 0x3030303030303030ull;  // '0' in every byte

// For a word of text bytes less ZEROS: how many bytes from the first are digits (0 to 8). A
// byte below '0' borrows from the bytes after it and one above '9' carries into them; neither
// reaches the bytes before it, so the first non-digit is found whatever follows.
ASE_INLINE unsigned digit_run(uint64_t t)
{
    const uint64_t not_digit = (t | (t + 0x7676767676767676ull)) & 0x8080808080808080ull;
    return not_digit ? static_cast<unsigned>(__builtin_ctzll(not_digit)) >> 3 : 8;
}

// The number the first n (1 to 8) digits of such a word spell: pairs, then fours, then all.
ASE_INLINE uint32_t digits_value(uint64_t t, unsigned n)
{
    t <<= 8 * (8 - n);  // leading zeros in place of the bytes after the run
    t = (t * 10 + (t >> 8)) & 0x00FF00FF00FF00FFull;
    t = (t * 100 + (t >> 16)) & 0x0000FFFF0000FFFFull;
    return static_cast<uint32_t>(t * 10000 + (t >> 32));
}

// The blanks from p and the digits after them, found in one sixteen-byte look: *at is where
// the digits start and *n how many there are (0: none there). False, with nothing found, where
// the block leaves no room for the look and the eight-byte read of the digits (24 bytes) or the
// run of blanks and digits reaches the end of the look.
ASE_INLINE bool blanks_then_digits(const char *p, const char *end, const char **at, unsigned *n)
{
#if defined(__SSE2__)
    if (end - p < 24)
        return false;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const unsigned blank = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')))));
    // Signed compares: bytes of 0x80 and up are negative, so never digits.
    const unsigned digit = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)))));
    const unsigned start = static_cast<unsigned>(__builtin_ctz(~blank));  // 16 when all are blanks
    const unsigned run = static_cast<unsigned>(__builtin_ctz(~(digit >> start)));
    if (start + run >= 16)
        return false;
    *at = p + start;
    *n = run;
    return true;
#else
    (void)p;
    (void)end;
    (void)at;
    (void)n;
    return false;
#endif
}

constexpr uint32_t POW10_U32[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Exact powers of ten: a mantissa below 2^53 divided by one of them is rounded once, exactly as
// strtod rounds the same decimal.
constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A run of digits at q appended to *mantissa; returns where the run ends (at worst the text's
// zero byte).
ASE_INLINE const char *read_digits(const char *q, uint64_t *mantissa)
{
    for (unsigned d; (d = static_cast<unsigned char>(*q - '0')) <= 9; ++q)
        *mantissa = *mantissa * 10 + d;
    return q;
}

// The same, eight digits a step while [q, limit) holds eight bytes (the sum wraps as the
// digit-by-digit one does).
ASE_INLINE const char *read_digits(const char *q, const char *limit, uint64_t *mantissa)
{
    while (limit - q >= 8) {
        const uint64_t t = load_word(q) - ZEROS;
        const unsigned n = digit_run(t);
        if (n == 0)
            return q;
        *mantissa = *mantissa * POW10_U32[n] + digits_value(t, n);
        q += n;
        if (n < 8)
            return q;
    }
    return read_digits(q, mantissa);
}

// [-]digits[.digits] with at most 15 significant digits; anything else (exponents, hex, inf,
// long mantissas) is left to the C library.
// `limit` (at or before the text's zero byte) bounds the bytes read eight at a time; p itself
// for none.
ASE_INLINE bool quick_decimal(const char *p, double *value, const char **stop, const char *limit)
{
    const char *q = p;
    bool negative = *q == '-';
    q += negative || *q == '+';
    uint64_t mantissa = 0;
    const char *int_start = q;
    q = read_digits(q, &mantissa);
    long digits = q - int_start, fraction = 0;
    if (*q == '.') {
        const char *frac_start = ++q;
        q = read_digits(q, limit, &mantissa);
        fraction = q - frac_start;
        digits += fraction;
    }
    if (digits == 0 || digits > 15)
        return false;
    char c = static_cast<char>(*q | 0x20);  // lower case
    if (c == 'e' || c == 'x' || c == 'p')
        return false;
    double v;
    // Both operands exact in float and double's 53 bits at least twice float's 24 plus two: the
    // float quotient is the double quotient rounded to float, and float division is quicker.
    if (mantissa < (1u << 24) && fraction <= 10)
        v = static_cast<float>(mantissa) / static_cast<float>(POW10[fraction]);
    else
        v = static_cast<double>(mantissa) / POW10[fraction];
    *value = negative ? -v : v;
    *stop = q;
    return true;
}

}  // namespace ase_number

// See ase_read_int and ase_read_float in ase.h.
ASE_INLINE bool ase_parse_int(const char *text, int32_t *out, const char **next = nullptr)
{
    using namespace ase_number;
    if (!text)
        return false;
    const char *p = skip_space(text);
    if (!*p)
        return false;
    const char *stop = p;
    long long value = 0;
    const char *q = p;
    bool negative = *q == '-';
    q += negative || *q == '+';
    const char *digits_start = q;
    uint64_t magnitude = 0;  // wraps harmlessly past 18 digits, which go to strtoll below
    q = ase_number::read_digits(q, &magnitude);
    if (q > digits_start && q - digits_start <= 18) {
        value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
        stop = q;
    } else {
        char *end = nullptr;
        value = std::strtoll(p, &end, 10);
        stop = end;
    }
    if (stop == p)
        value = 0;  // no digits: atoi's 0
    else if (!*stop)
        return false;
    if (value > INT32_MAX)
        value = INT32_MAX;
    if (value < INT32_MIN)
        value = INT32_MIN;
    *out = static_cast<int32_t>(value);
    if (next)
        *next = stop;
    return true;
}

// `limit`, when given, is a bound at or before the text's zero byte that lets the digits be
// read eight at a time.
ASE_INLINE bool ase_parse_float(const char *text, float *out, const char **next = nullptr,
                                const char *limit = nullptr)
{
    using namespace ase_number;
    if (!text)
        return false;
    const char *p = skip_space(text);
    if (!*p)
        return false;
    const char *stop = nullptr;
    double value;
    if (!quick_decimal(p, &value, &stop, limit ? limit : p)) {
        char *end = nullptr;
        value = std::strtod(p, &end);
        stop = end;
    }
    if (stop == p)
        value = 0.0;
    else if (!*stop)
        return false;
    *out = static_cast<float>(value);
    if (next)
        *next = stop;
    return true;
}

#undef ASE_INLINE

#endif
