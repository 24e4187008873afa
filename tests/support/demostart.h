// Parts on the test clock at the demo time the show's script starts them: their synced tracks
// are read on the music's rows from the demo's start, so a part's timeline plays as written only
// when its part time 0 falls where the script puts it.
#ifndef TESTS_SUPPORT_DEMOSTART_H
#define TESTS_SUPPORT_DEMOSTART_H

#include <gtest/gtest.h>

#include <cstdint>

#include "dsys/part.h"
#include "showcontent.h"
#include "support/faketick.h"

namespace demostart {

// Starts the demo clock (and stops the demo again) so that a part started at test tick
// `part_tick` starts at demo time `ms`. Needs the show's script in the current folder.
inline void place_part_start(std::uint32_t part_tick, unsigned long ms)
{
    const std::uint32_t now = faketick::now;
    dsys::set_script_name(showcontent::SCRIPT_FILE);
    faketick::now = part_tick - std::uint32_t(ms);
    ASSERT_TRUE(dsys::start_demo()) << "no " << showcontent::SCRIPT_FILE << " here";
    dsys::end_demo();
    faketick::now = now;
}

}  // namespace demostart

#endif
