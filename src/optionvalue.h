// Option values both programs take, the show and the capture tool: one reading of each, so a
// value one accepts the other does too. Header-only, no GL or SDL.
#ifndef BRAKMOOR_OPTIONVALUE_H
#define BRAKMOOR_OPTIONVALUE_H

#include <cstdint>
#include <string>

// Decimal milliseconds that fit the demo's 32-bit clock: digits only, no sign, no blanks;
// leading zeros are allowed. `ms` is left as it was when the text is not such a number.
inline bool parse_ms(const std::string &text, unsigned long &ms)
{
    if (text.empty())
        return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + std::uint64_t(c - '0');
        if (v > 0xFFFFFFFFull)
            return false;
    }
    ms = static_cast<unsigned long>(v);
    return true;
}

#endif
