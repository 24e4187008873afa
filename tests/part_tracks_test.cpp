// The synced tracks of the statues, the second tunnel and the finale: their shipped keys give
// the windows and values those parts had as constants, where the script starts each part; and
// one key changed changes the part's picture where the key acts and nowhere else.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "dsys/sync/track.h"
#include "dsys/timeline.h"
#include "orvalis/renderstate.h"
#include "part_pic.h"
#include "part_statues.h"
#include "part_tunnel2.h"
#include "showtracks.h"
#include "support/demostart.h"
#include "support/faketick.h"
#include "support/glcontext.h"
#include "support/partfixture.h"
#include "trackwindow.h"

namespace {

// Where the script starts them.
const unsigned long STATUES = 39000, TUNNEL2 = 91000, PIC = 138500;
// In the tables below, the end of a window that has no end time of its own, such as the torus,
// which stays on from 11000.
const unsigned long END = dsys::UNTIL_END;

// Searches the show's own track list by exact name and returns a reference into it, so a key set
// through the result changes the shared track and stays changed until ship_keys() runs again.
dsys::sync::Track &track_named(const std::string &name)
{
    for (dsys::sync::Track &t : showtracks::show_tracks())
        if (t.name() == name)
            return t;
    // ADD_FAILURE records the failure without returning, so it can be used in a function that has
    // to return a value.
    ADD_FAILURE() << "no track " << name;
    // Static because a reference to it is returned; an unknown name then fails the test while the
    // caller goes on with a track that has no keys set here.
    static dsys::sync::Track none;
    return none;
}

// Every window a track's keys open, in part time.
std::vector<std::pair<unsigned long, unsigned long>> windows_of(const dsys::sync::Track &t,
                                                                unsigned long start)
{
    // Filled in key order; keys that open no window are skipped, so a track without an opening key
    // gives an empty list.
    std::vector<std::pair<unsigned long, unsigned long>> out;
    for (std::size_t i = 0; i < t.keys().size(); ++i)
        if (trackwindow::opens(t, i)) {
            const dsys::Window w = trackwindow::stretch(t, i, start);
            out.push_back({w.start, w.end});
        }
    return out;
}

// Needs no GL context: it compares each listed track's whole window list first, then single values
// at chosen part times.
TEST(PartTracks, ShippedKeysGiveTheWindowsAndValuesThePartsHadBuiltIn)
{
    // The tracks are shared by the whole program, so the shipped keys are loaded here rather than
    // relying on what an earlier test left.
    showtracks::ship_keys();
    // The windows of part time (ms) the parts' tables held.
    struct Windows {
        const char *track;
        unsigned long start;
        // The full list is compared, so an extra, missing or reordered window fails as well as a
        // shifted one.
        std::vector<std::pair<unsigned long, unsigned long>> windows;
    } windows[] = {
        {"part_statues:blur", STATUES, {{7000, 11000}, {22500, 28000}}},
        {"part_statues:negative", STATUES, {{7000, 22500}}},
        {"part_statues:flight", STATUES, {{0, 32000}}},
        {"part_tunnel2:rise", TUNNEL2, {{0, 2000}}},
        {"part_tunnel2:slide", TUNNEL2, {{0, 2000}}},
        {"part_tunnel2:flash", TUNNEL2, {{11000, END}}},  // the peak of {10850, 11150}
        {"part_tunnel2:torus", TUNNEL2, {{11000, END}}},
        {"part_tunnel2:band", TUNNEL2, {{14000, 24000}}},
        {"part_pic:fade_in", PIC, {{0, 1000}}},
        {"part_pic:blur_sweep", PIC, {{7000, 11000}}},
        {"part_pic:ripple", PIC, {{10000, END}}},
        {"part_pic:flight", PIC, {{14000, 23000}}},
        {"part_pic:fade_out", PIC, {{20000, 23000}}},
        {"part_pic:title", PIC, {{22000, 24000}}},
        {"part_pic:title_shrink", PIC, {{27000, 30000}}},
        {"part_pic:particles", PIC, {{22000, 27000}}},
    };
    for (const Windows &w : windows)
        EXPECT_EQ(windows_of(track_named(w.track), w.start), w.windows) << w.track;

    // The constants, exactly, through the part.
    struct Value {
        const char *track;
        // T is in part time: 9000 for the statues' blur is the middle of its first window, 7000 to
        // 11000.
        unsigned long start, T;
        // Compared with no tolerance, so interpolated values must come out as exactly these floats
        // too.
        float value;
    } values[] = {
        {"part_statues:blur_amount", STATUES, 9000, 1.0f},
        {"part_statues:ambient", STATUES, 0, 0.2f},
        {"part_statues:ambient", STATUES, 31999, 0.2f},
        {"part_statues:morph_scale", STATUES, 15000, 0.6f},
        {"part_statues:negative", STATUES, 9001, 1.0f},
        {"part_statues:negative", STATUES, 25251, 0.0f},
        {"part_tunnel2:flash", TUNNEL2, 11000, 300.0f},
        {"part_tunnel2:band_sweep", TUNNEL2, 17500, 7.0f},
        {"part_pic:sweep_amount", PIC, 9000, 2.0f},
        {"part_pic:camera_hold", PIC, 15000, 22900.0f},
    };
    for (const Value &v : values)
        EXPECT_EQ(trackwindow::value_at(track_named(v.track), v.start, v.T), v.value)
            << v.track << " at " << v.T;
}

// The three parts on the test clock, drawn from the generated show.
class PartTracksInShow : public ScenePartTest {
protected:
    void TearDown() override
    {
        // Runs even when a test stops at a fatal assertion, so an edited key never reaches the
        // next test.
        showtracks::ship_keys();
        ScenePartTest::TearDown();
    }

    // The frame buffer after drawing a fresh part at each part time, started where the script
    // starts it.
    std::vector<std::string> frames(const std::function<std::unique_ptr<dsys::Part>()> &make,
                                    unsigned long start, const std::vector<unsigned long> &times)
    {
        // One new part serves the whole run, so state kept between frames cannot pass from the
        // shipped run to the edited one. Both runs must therefore draw the same times in the same
        // order to be comparable.
        std::unique_ptr<dsys::Part> part = make();
        demostart::place_part_start(0, start);
        // The part starts with the clock at 0, so the clock values set in the loop are part times.
        faketick::now = 0;
        part->start();
        std::vector<std::string> out;
        for (unsigned long T : times) {
            faketick::now = std::uint32_t(T);
            // Pixels the part leaves uncovered would otherwise keep the previous frame's content.
            clear(Color(0.0f));
            clear_zbuffer_stencil(1.0f, 0);
            part->update();
            std::string pixels(std::size_t(640) * 480 * 3, '\0');
            glcontext::finish();
            // Rows are packed without padding, matching the buffer of 640 * 480 * 3 = 921600
            // bytes.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadBuffer(GL_BACK);
            glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, &pixels[0]);
            out.push_back(pixels);
        }
        return out;
    }
};

TEST_F(PartTracksInShow, OneKeyChangedChangesThePictureWhereItActsOnly)
{
    enter_show();
    struct Case {
        const char *what;
        std::function<std::unique_ptr<dsys::Part>()> make;
        unsigned long start;
        // Each new value is half of what the shipped keys give at the changed time: 0.5 for 1, 3.5
        // for 7, 1 for 2.
        dsys::sync::Key key;  // put in place of the shipped key on its row
        const char *track;
        // The times in same lie outside the effect's window and those in changed inside it: the
        // band is shown from 14000 to 24000, so 12000 and 25000 must match while 17500 must
        // differ.
        std::vector<unsigned long> same, changed;  // part times
    } cases[] = {
        {"the statues' blur peak",
         [] { return std::unique_ptr<dsys::Part>(new PartStatues()); },
         STATUES,
         {312, 0.5f, dsys::sync::STEP},
         "part_statues:blur_amount",
         {5000, 15000},
         {9000}},
        {"the second tunnel's band sweep",
         [] { return std::unique_ptr<dsys::Part>(new PartTunnel2()); },
         TUNNEL2,
         {728, 3.5f, dsys::sync::STEP},
         "part_tunnel2:band_sweep",
         {5000, 12000, 25000},
         {17500}},
        {"the finale's sweep peak",
         [] { return std::unique_ptr<dsys::Part>(new PartPic()); },
         PIC,
         {1108, 1.0f, dsys::sync::STEP},
         "part_pic:sweep_amount",
         {500, 5000, 12000},
         {9000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The same times go first, so an index below same.size() means that the two pictures must
        // be equal byte for byte.
        std::vector<unsigned long> times = c.same;
        times.insert(times.end(), c.changed.begin(), c.changed.end());
        // Also undoes the previous case's edit, leaving one changed key per comparison.
        showtracks::ship_keys();
        const std::vector<std::string> shipped = frames(c.make, c.start, times);
        // Set before the second part is built, so the edit is in place for both its constructor
        // and its frames.
        track_named(c.track).set_key(c.key);
        const std::vector<std::string> edited = frames(c.make, c.start, times);
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(shipped[i] == edited[i], i < c.same.size()) << "at part time " << times[i];
    }
}

}  // namespace
