// Capabilities asked for before the window exists: nothing is detected or kept yet, and the
// graphics context made afterwards still detects the real ones.
#include <gtest/gtest.h>

#include "orvalis/geometry.h"
#include "orvalis/syscaps.h"
#include "support/glcontext.h"

TEST(EarlyCapabilities, AskingBeforeTheContextDoesNotFixTheRecord)
{
    ASSERT_FALSE(glcontext::is_up());
    EXPECT_EQ(get_system_capabilities().max_texture_units, 0);
    // Marking geometry static asks for the buffer-object capability: the way content code
    // reaches the record before start-up.
    VertexArray early;
    early.set_dynamic(false);

    ASSERT_EQ(glcontext::ensure(), "");
    EXPECT_GE(get_system_capabilities().max_texture_units, 2);
}
