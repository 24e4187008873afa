// Fixture for tests that run one part on the fake clock, with the render targets made.
#ifndef TESTS_SUPPORT_PARTCLOCK_H
#define TESTS_SUPPORT_PARTCLOCK_H

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "dsys/timer.h"
#include "support/faketick.h"
#include "support/glcontext.h"
#include "showcontent.h"

namespace partclock {

// The generated show folder: ORVALIS_SHOW_DIR under CTest, else the one in the build.
inline std::string show_dir()
{
    if (const char *dir = std::getenv("ORVALIS_SHOW_DIR"))
        return dir;
    return std::string(ORVALIS_BUILD_DIR) + "/show";
}

}  // namespace partclock

// The tick source and the working folder are the test's; both are given back after it.
class PartClockTest : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        if (!dsys::rt_tex[0])
            dsys::init(showcontent::SCRIPT_FILE);
        old_tick = dsys::use_time_source(&faketick::source);
        old_dir = std::filesystem::current_path();
    }
    void TearDown() override
    {
        std::filesystem::current_path(old_dir);
        dsys::use_time_source(old_tick);
    }

    dsys::TimeSource *old_tick = nullptr;
    std::filesystem::path old_dir;
};

#endif
