// A tick source the test drives by hand, for dsys::use_time_source.
#ifndef TESTS_SUPPORT_FAKETICK_H
#define TESTS_SUPPORT_FAKETICK_H

#include <cstdint>

#include "dsys/timer.h"

namespace faketick {

// The milliseconds read() hands the demo system; only the test writes it.
inline std::uint32_t now = 0;

inline std::uint32_t read()
{
    return now;
}

// `now` as a time source. It can be paused as the show's wall clock can (it reads `now` less the
// time spent paused); a seek moves nothing of its own.
inline dsys::WallClock source(read);

}  // namespace faketick

#endif
