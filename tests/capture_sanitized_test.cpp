// The capture tool of a sanitizer build run directly, with no LSAN_OPTIONS: its leak check
// passes on the show, the GL driver's own leaks suppressed by the tool itself.
#include <gtest/gtest.h>

#include "support/capture_helpers.h"

#if defined(__SANITIZE_ADDRESS__)
#define TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_ASAN 1
#endif
#endif

using namespace capture_test;

TEST(CaptureSanitized, DirectRunPassesTheLeakCheck)
{
#ifndef TEST_ASAN
    GTEST_SKIP() << "not a sanitizer build";
#endif
    // The opening part and the finale's two layers: textures, meshes, render targets, overlays.
    const std::string show = make_show("leak_show",
                                       "0 start_part part_start\n"
                                       "300 rename_part volsph bg_volsph\n"
                                       "300 start_part bg_volsph\n"
                                       "300 start_part part_pic\n"
                                       "9000 end.\n");
    ASSERT_FALSE(show.empty());
    RunResult r = run_capture({"--fps", "10", "--size", "160x120", "--to", "600", "--bench"}, show,
                              {"ASAN_OPTIONS=detect_leaks=1", "LSAN_OPTIONS="});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Suppressions used"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("all frames"), std::string::npos) << r.out;
}
