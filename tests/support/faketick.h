// A tick source the test drives by hand, for dsys::set_tick_function.
#ifndef TESTS_SUPPORT_FAKETICK_H
#define TESTS_SUPPORT_FAKETICK_H

#include <cstdint>

namespace faketick {

// The milliseconds read() hands the demo system; only the test writes it.
inline std::uint32_t now = 0;

inline std::uint32_t read()
{
    return now;
}

}  // namespace faketick

#endif
