// The show's content contract: every file name, object name and number that the content maker
// (tools/mkcontent) writes and a part reads, and the table of parts, in one place. Header-only,
// no GL or SDL, so the parts, the checker, the content maker and the build's list of outputs all
// take it from here.
#ifndef BRAKMOOR_SHOWCONTENT_H
#define BRAKMOOR_SHOWCONTENT_H

#include <cstddef>
#include <cstdint>

#include "dsys/sync/track.h"

namespace showcontent {

// The folder the parts set as their model and texture path.
inline constexpr char DATA_DIR[] = "data/";
inline constexpr std::size_t DATA_DIR_LENGTH = sizeof DATA_DIR - 1;

// A file in the data folder: path() as the show opens it ("data/fur.png"), name() as a model,
// a material or an ASE load call names it inside that folder ("fur.png").
struct DataFile {
    const char *file;  // the name as written here
    char full[64];  // DATA_DIR + file
    constexpr const char *path() const { return full; }
    constexpr const char *name() const { return file; }
};

template <std::size_t N>
constexpr DataFile data_file(const char (&name)[N])
{
    static_assert(DATA_DIR_LENGTH + N <= sizeof(DataFile::full), "data file name too long");
    DataFile f{name, {}};
    for (std::size_t i = 0; i < DATA_DIR_LENGTH; ++i)
        f.full[i] = DATA_DIR[i];
    for (std::size_t i = 0; i < N; ++i)
        f.full[DATA_DIR_LENGTH + i] = name[i];
    return f;
}

// Files of the show as a whole.
inline constexpr char CONFIG_FILE[] = "orvalis.conf";
inline constexpr char SCRIPT_FILE[] = "data/demoscript";
inline constexpr DataFile LOADING_PICTURE = data_file("loading.png");
inline constexpr DataFile FONT_PICTURE = data_file("font.png");  // the time display's font
// The font picture's layout: ASCII in FONT_COLUMNS x FONT_ROWS cells of FONT_CELL_W x FONT_CELL_H
// pixels, character c at column c % FONT_COLUMNS, row c / FONT_COLUMNS.
inline constexpr int FONT_CELL_W = 8;
inline constexpr int FONT_CELL_H = 16;
inline constexpr int FONT_COLUMNS = 16;
inline constexpr int FONT_ROWS = 8;
inline constexpr DataFile MUSIC = data_file("brakmoor.xm");  // orvalis.conf names it
// The piece's grid, written here once: the content maker writes the piece at this tempo and the
// show counts its rows and beats by it. A row is MUSIC_SPEED ticks of 2.5 / MUSIC_BPM s.
inline constexpr int MUSIC_SPEED = 6;
inline constexpr int MUSIC_BPM = 120;
inline constexpr double MUSIC_ROW_MS = 2500.0 * MUSIC_SPEED / MUSIC_BPM;  // 125 ms
inline constexpr int MUSIC_ROWS_PER_BEAT = 4;
inline constexpr int MUSIC_BEATS_PER_BAR = 4;

// A part's synced value as the show ships it: its name, "PART:VALUE" (the editor groups the
// tracks by the part before the colon), and its keys on the piece's rows (MUSIC_ROW_MS each,
// from the demo's start), in row order.
struct TrackContent {
    const char *name;
    const dsys::sync::Key *keys;
    std::size_t count;
};
template <std::size_t N>
constexpr TrackContent track(const char *name, const dsys::sync::Key (&keys)[N])
{
    return {name, keys, N};
}
// The path the exported track files start with: + encoded name + ".track".
inline constexpr char SYNC_TRACK_BASE[] = "data/sync/brakmoor";
// The sync-tracker editor's document of every track, which the content maker writes.
inline constexpr char ROCKET_DOCUMENT[] = "data/brakmoor.rocket";

// A key at demo time `ms`, which must fall on a row of the piece: a time off the grid does not
// compile (the throw cannot be evaluated at compile time).
constexpr dsys::sync::Key key_at(unsigned long ms, float value,
                                 dsys::sync::Interpolation interpolation = dsys::sync::STEP)
{
    const auto row = static_cast<std::uint32_t>(double(ms) / MUSIC_ROW_MS);
    return double(row) * MUSIC_ROW_MS == double(ms) ? dsys::sync::Key{row, value, interpolation}
                                                    : throw "a key off the piece's rows";
}

// The keys of a part the demo script starts at `start` ms, written at the part's own times:
// key(part_ms, value) is key_at(start + part_ms, value), held to the piece's rows as that is.
struct PartKeys {
    unsigned long start;
    constexpr dsys::sync::Key operator()(
        unsigned long part_ms, float value,
        dsys::sync::Interpolation interpolation = dsys::sync::STEP) const
    {
        return key_at(start + part_ms, value, interpolation);
    }
};

// spheres.ase: two unit spheres the hairy and the volumetric parts share.
namespace spheres {
inline constexpr DataFile MODELS = data_file("spheres.ase");
inline constexpr char MEDIUM[] = "SphereMed";
inline constexpr char LOW[] = "SphereLow";
}  // namespace spheres

namespace start {
inline constexpr char PART[] = "part_start";
inline constexpr DataFile MODELS = data_file("brakmoor.ase");
// The centre emblem first, then the three that orbit it; TEXTURES[i] belongs to OBJECTS[i].
inline constexpr int OBJECT_COUNT = 4;
inline constexpr const char *OBJECTS[OBJECT_COUNT] = {"brakmoor", "zendrik", "grelmot", "sovin"};
inline constexpr DataFile TEXTURES[OBJECT_COUNT] = {
    data_file("brakmoor.png"), data_file("zendrik.png"), data_file("grelmot.png"),
    data_file("sovin.png")};
inline constexpr DataFile REFLECTION = data_file("envmoor.png");  // every object's reflection map
// The synced values. The keys are written at the part's times from where the demo script starts
// it; a stretch's keys are its start and end (a step from 1 back to 0).
inline constexpr unsigned long SCRIPT_START_MS = 0;
inline constexpr PartKeys key{SCRIPT_START_MS};
// While 1 the centre's alpha follows CENTRE_ALPHA; after, it keeps the last value written.
inline constexpr char CENTRE_FADE[] = "part_start:centre_fade";
inline constexpr dsys::sync::Key CENTRE_FADE_KEYS[] = {key(0, 0), key(2000, 1), key(6000, 0)};
inline constexpr char CENTRE_ALPHA[] = "part_start:centre_alpha";  // the centre emblem's alpha
inline constexpr dsys::sync::Key CENTRE_ALPHA_KEYS[] = {key(2000, 0, dsys::sync::LINEAR),
                                                        key(8000, 1)};
// The first blur: while 1 the picture swells into the blur and ebbs, up to BLUR_PEAK.
inline constexpr char FIRST_BLUR[] = "part_start:first_blur";
inline constexpr dsys::sync::Key FIRST_BLUR_KEYS[] = {key(0, 0), key(7000, 1), key(11000, 0)};
inline constexpr char BLUR_PEAK[] = "part_start:blur_peak";
inline constexpr dsys::sync::Key BLUR_PEAK_KEYS[] = {key(0, 2)};
// The second blur: while 1 the picture goes through a blur of SECOND_BLUR_AMOUNT.
inline constexpr char SECOND_BLUR[] = "part_start:second_blur";
inline constexpr dsys::sync::Key SECOND_BLUR_KEYS[] = {key(0, 0), key(18000, 1), key(21000, 0)};
inline constexpr char SECOND_BLUR_AMOUNT[] = "part_start:second_blur_amount";
inline constexpr dsys::sync::Key SECOND_BLUR_AMOUNT_KEYS[] = {key(18000, 0, dsys::sync::LINEAR),
                                                              key(21000, 2)};
// How many of the three orbiting objects show.
inline constexpr char ORBITERS[] = "part_start:orbiters";
inline constexpr dsys::sync::Key ORBITERS_KEYS[] = {key(0, 0), key(12000, 1), key(14000, 2),
                                                    key(16000, 3)};
inline constexpr TrackContent TRACKS[] = {
    track(CENTRE_FADE, CENTRE_FADE_KEYS), track(CENTRE_ALPHA, CENTRE_ALPHA_KEYS),
    track(FIRST_BLUR, FIRST_BLUR_KEYS),   track(BLUR_PEAK, BLUR_PEAK_KEYS),
    track(SECOND_BLUR, SECOND_BLUR_KEYS), track(SECOND_BLUR_AMOUNT, SECOND_BLUR_AMOUNT_KEYS),
    track(ORBITERS, ORBITERS_KEYS)};
}  // namespace start

namespace hairy {
inline constexpr char PART[] = "part_hairy";
inline constexpr const char *BALL = spheres::MEDIUM;
inline constexpr DataFile FUR = data_file("fur.png");
inline constexpr DataFile GREETZ_BACKGROUND = data_file("greetz-background.png");
inline constexpr DataFile GREETZ_TEXT = data_file("full-greetz-without-background.png");
inline constexpr DataFile GREETZ_SURROUND = data_file("greetz-surround.png");  // used when present
// The synced values, keyed at the part's times from where the demo script starts it.
inline constexpr unsigned long SCRIPT_START_MS = 71000;
inline constexpr PartKeys key{SCRIPT_START_MS};
// 0: a calm swell; 1: fast pulsing of PULSE_DEPTH around PULSE_BASE.
inline constexpr char PULSE[] = "part_hairy:pulse";
inline constexpr dsys::sync::Key PULSE_KEYS[] = {key(0, 0), key(3000, 1)};
inline constexpr char PULSE_DEPTH[] = "part_hairy:pulse_depth";
inline constexpr dsys::sync::Key PULSE_DEPTH_KEYS[] = {key(0, 0.5f)};
inline constexpr char PULSE_BASE[] = "part_hairy:pulse_base";
inline constexpr dsys::sync::Key PULSE_BASE_KEYS[] = {key(0, 0.8f)};
// The displacement's speed: how fast the bumps travel over the ball.
inline constexpr char SPEED[] = "part_hairy:speed";
inline constexpr dsys::sync::Key SPEED_KEYS[] = {key(0, 1), key(3000, 14)};
inline constexpr char GREETINGS[] = "part_hairy:greetings";  // 1: the greetings text is added
inline constexpr dsys::sync::Key GREETINGS_KEYS[] = {key(0, 0), key(5000, 1)};
inline constexpr char BLUR[] = "part_hairy:blur";  // the radial blur's amount
inline constexpr dsys::sync::Key BLUR_KEYS[] = {key(0, 0.2f)};
inline constexpr char CAMERA_DISTANCE[] = "part_hairy:camera_distance";  // from the ball
inline constexpr dsys::sync::Key CAMERA_DISTANCE_KEYS[] = {key(0, 10)};
inline constexpr TrackContent TRACKS[] = {track(PULSE, PULSE_KEYS),
                                          track(PULSE_DEPTH, PULSE_DEPTH_KEYS),
                                          track(PULSE_BASE, PULSE_BASE_KEYS),
                                          track(SPEED, SPEED_KEYS),
                                          track(GREETINGS, GREETINGS_KEYS),
                                          track(BLUR, BLUR_KEYS),
                                          track(CAMERA_DISTANCE, CAMERA_DISTANCE_KEYS)};
}  // namespace hairy

namespace pic {
inline constexpr char PART[] = "part_pic";
inline constexpr DataFile PAINTING = data_file("apocalypse.png");
inline constexpr DataFile TITLE = data_file("lumivex.png");
inline constexpr DataFile PARTICLE = data_file("psys02.png");
// The synced values. The part starts at row 1108 (138.5 s); the show ends at row 1360 (170 s).
// Each window is from a key of 1 to the next key.
// The picture comes out of black, the black's alpha falling 1..0 through the window.
inline constexpr char FADE_IN[] = "part_pic:fade_in";
inline constexpr dsys::sync::Key FADE_IN_KEYS[] = {{1108, 1.0f, dsys::sync::STEP},
                                                   {1116, 0.0f, dsys::sync::STEP}};
// The additive blur sweeps from left to right through the window.
inline constexpr char BLUR_SWEEP[] = "part_pic:blur_sweep";
inline constexpr dsys::sync::Key BLUR_SWEEP_KEYS[] = {
    {1108, 0.0f, dsys::sync::STEP}, {1164, 1.0f, dsys::sync::STEP}, {1196, 0.0f, dsys::sync::STEP}};
inline constexpr char SWEEP_AMOUNT[] = "part_pic:sweep_amount";  // the sweep's peak blur
inline constexpr dsys::sync::Key SWEEP_AMOUNT_KEYS[] = {{1108, 2.0f, dsys::sync::STEP}};
inline constexpr char RIPPLE[] = "part_pic:ripple";  // the plane ripples where 1
inline constexpr dsys::sync::Key RIPPLE_KEYS[] = {{1108, 0.0f, dsys::sync::STEP},
                                                  {1188, 1.0f, dsys::sync::STEP}};
// The camera flies its path through the window, held at both ends.
inline constexpr char FLIGHT[] = "part_pic:flight";
inline constexpr dsys::sync::Key FLIGHT_KEYS[] = {
    {1108, 0.0f, dsys::sync::STEP}, {1220, 1.0f, dsys::sync::STEP}, {1292, 0.0f, dsys::sync::STEP}};
// The camera is held at its path's end from this part time (ms) on: a time off the rows' grid,
// so kept in a key's value.
inline constexpr char CAMERA_HOLD[] = "part_pic:camera_hold";
inline constexpr dsys::sync::Key CAMERA_HOLD_KEYS[] = {{1108, 22900.0f, dsys::sync::STEP}};
// The picture fades out, its alpha falling 1..0 through the window and kept after it.
inline constexpr char FADE_OUT[] = "part_pic:fade_out";
inline constexpr dsys::sync::Key FADE_OUT_KEYS[] = {
    {1108, 0.0f, dsys::sync::STEP}, {1268, 1.0f, dsys::sync::STEP}, {1292, 0.0f, dsys::sync::STEP}};
// The title band shows from the window on, its alpha rising to 1 through the window.
inline constexpr char TITLE_RISE[] = "part_pic:title";
inline constexpr dsys::sync::Key TITLE_RISE_KEYS[] = {
    {1108, 0.0f, dsys::sync::STEP}, {1284, 1.0f, dsys::sync::STEP}, {1300, 0.0f, dsys::sync::STEP}};
// The title band shrinks towards the middle through the window, full size again after it.
inline constexpr char TITLE_SHRINK[] = "part_pic:title_shrink";
inline constexpr dsys::sync::Key TITLE_SHRINK_KEYS[] = {
    {1108, 0.0f, dsys::sync::STEP}, {1324, 1.0f, dsys::sync::STEP}, {1348, 0.0f, dsys::sync::STEP}};
// The particles fly their paths through the window, each held back by its delay; before it
// they wait at their paths' ends.
inline constexpr char PARTICLE_FLIGHT[] = "part_pic:particles";
inline constexpr dsys::sync::Key PARTICLE_FLIGHT_KEYS[] = {
    {1108, 0.0f, dsys::sync::STEP}, {1284, 1.0f, dsys::sync::STEP}, {1324, 0.0f, dsys::sync::STEP}};
inline constexpr TrackContent TRACKS[] = {track(FADE_IN, FADE_IN_KEYS),
                                          track(BLUR_SWEEP, BLUR_SWEEP_KEYS),
                                          track(SWEEP_AMOUNT, SWEEP_AMOUNT_KEYS),
                                          track(RIPPLE, RIPPLE_KEYS),
                                          track(FLIGHT, FLIGHT_KEYS),
                                          track(CAMERA_HOLD, CAMERA_HOLD_KEYS),
                                          track(FADE_OUT, FADE_OUT_KEYS),
                                          track(TITLE_RISE, TITLE_RISE_KEYS),
                                          track(TITLE_SHRINK, TITLE_SHRINK_KEYS),
                                          track(PARTICLE_FLIGHT, PARTICLE_FLIGHT_KEYS)};
}  // namespace pic

namespace volsph {
inline constexpr char PART[] = "volsph";
inline constexpr const char *SHELL = spheres::LOW;
inline constexpr const char *CORE = spheres::MEDIUM;
inline constexpr DataFile SHELL_TEXTURE = data_file("vol/lava02.png");
inline constexpr DataFile CORE_TEXTURE = data_file("lavacr_s.png");
// The synced values, keyed at the part's times from where the demo script starts it (as
// bg_volsph, the name the script gives it).
inline constexpr unsigned long SCRIPT_START_MS = 115500;
inline constexpr PartKeys key{SCRIPT_START_MS};
inline constexpr char BLUR[] = "volsph:blur";  // the radial blur's amount
inline constexpr dsys::sync::Key BLUR_KEYS[] = {key(0, 0.2f)};
// 1: the credits slide in, one after another, from the key that turns it on.
inline constexpr char CREDITS_ROLL[] = "volsph:credits";
inline constexpr dsys::sync::Key CREDITS_ROLL_KEYS[] = {key(0, 0), key(1000, 1)};
// The credits' pace: the seconds they take to slide one unit leftwards (the screen is 10 wide).
inline constexpr char CREDIT_PACE[] = "volsph:credit_pace";
inline constexpr dsys::sync::Key CREDIT_PACE_KEYS[] = {key(0, 1.2f)};
// How far behind one another the credits come, in units of their slide.
inline constexpr char CREDIT_GAP[] = "volsph:credit_gap";
inline constexpr dsys::sync::Key CREDIT_GAP_KEYS[] = {key(0, 2.5f)};
inline constexpr char CAMERA_DISTANCE[] = "volsph:camera_distance";  // from the ball
inline constexpr dsys::sync::Key CAMERA_DISTANCE_KEYS[] = {key(0, 6)};
inline constexpr char SPIN[] = "volsph:spin";  // the ball's turns, in radians per second
inline constexpr dsys::sync::Key SPIN_KEYS[] = {key(0, 1)};
inline constexpr TrackContent TRACKS[] = {track(BLUR, BLUR_KEYS),
                                          track(CREDITS_ROLL, CREDITS_ROLL_KEYS),
                                          track(CREDIT_PACE, CREDIT_PACE_KEYS),
                                          track(CREDIT_GAP, CREDIT_GAP_KEYS),
                                          track(CAMERA_DISTANCE, CAMERA_DISTANCE_KEYS),
                                          track(SPIN, SPIN_KEYS)};
inline constexpr int CREDIT_COUNT = 5;
inline constexpr DataFile CREDITS[CREDIT_COUNT] = {
    data_file("credits/credit0.png"), data_file("credits/credit1.png"),
    data_file("credits/credit2.png"), data_file("credits/credit3.png"),
    data_file("credits/credit4.png")};
}  // namespace volsph

namespace statues {
inline constexpr char PART[] = "part_statues";
inline constexpr DataFile SCENE = data_file("statues.3ds");
inline constexpr char CAMERA_PATH[] = "cpath01";
// The two shapes of the morph (same vertex count); the part takes them out of the scene.
inline constexpr const char *KNOTS[2] = {"tknot1", "tknot2"};
inline constexpr const char *STARS[2] = {"stars1", "stars2"};
// The chess pieces and what they stand on and among: STATUE_PATTERN with 01..STATUE_COUNT.
inline constexpr int STATUE_COUNT = 8;
inline constexpr char STATUE_PATTERN[] = "statue%02d";
inline constexpr char PLINTH_PATTERN[] = "plinth%02d";
inline constexpr char COLUMN_PATTERN[] = "column%02d";
inline constexpr DataFile PLAZA_TEXTURE = data_file("plaza.png");
inline constexpr DataFile MARBLE_TEXTURE = data_file("marble.png");
inline constexpr DataFile ONYX_TEXTURE = data_file("onyx.png");
inline constexpr DataFile PLINTH_TEXTURE = data_file("plinth.png");
inline constexpr DataFile KNOT_TEXTURE = data_file("knot.png");
inline constexpr DataFile STAR_TEXTURES[2] = {data_file("star1.png"), data_file("star2.png")};
// The synced values. The part starts at row 312 (39 s) and ends at row 568 (71 s).
// The radial blur swells where a key is 1, up to the next key: amount BLUR_AMOUNT sin(u pi), u
// running 0..1 through the stretch, both ends excluded.
inline constexpr char BLUR[] = "part_statues:blur";
inline constexpr dsys::sync::Key BLUR_KEYS[] = {{312, 0.0f, dsys::sync::STEP},
                                                {368, 1.0f, dsys::sync::STEP},
                                                {400, 0.0f, dsys::sync::STEP},
                                                {492, 1.0f, dsys::sync::STEP},
                                                {536, 0.0f, dsys::sync::STEP}};
inline constexpr char BLUR_AMOUNT[] = "part_statues:blur_amount";  // a swell's peak amount
inline constexpr dsys::sync::Key BLUR_AMOUNT_KEYS[] = {{312, 1.0f, dsys::sync::STEP}};
// What the picture's negative switches to (1 on, 0 off) as a swell passes its middle; kept
// until the next swell's middle.
inline constexpr char NEGATIVE[] = "part_statues:negative";
inline constexpr dsys::sync::Key NEGATIVE_KEYS[] = {{368, 1.0f, dsys::sync::STEP},
                                                    {492, 0.0f, dsys::sync::STEP}};
inline constexpr char AMBIENT[] = "part_statues:ambient";  // the scene's grey ambient light
inline constexpr dsys::sync::Key AMBIENT_KEYS[] = {{312, 0.2f, dsys::sync::STEP}};
inline constexpr char MORPH_SCALE[] = "part_statues:morph_scale";  // the knots' size
inline constexpr dsys::sync::Key MORPH_SCALE_KEYS[] = {{312, 0.6f, dsys::sync::STEP}};
// The camera flies its path where a key is 1, from that key to the next, held at both ends.
inline constexpr char FLIGHT[] = "part_statues:flight";
inline constexpr dsys::sync::Key FLIGHT_KEYS[] = {{312, 1.0f, dsys::sync::STEP},
                                                  {568, 0.0f, dsys::sync::STEP}};
inline constexpr TrackContent TRACKS[] = {track(BLUR, BLUR_KEYS),
                                          track(BLUR_AMOUNT, BLUR_AMOUNT_KEYS),
                                          track(NEGATIVE, NEGATIVE_KEYS),
                                          track(AMBIENT, AMBIENT_KEYS),
                                          track(MORPH_SCALE, MORPH_SCALE_KEYS),
                                          track(FLIGHT, FLIGHT_KEYS)};
}  // namespace statues

namespace tunnel {
inline constexpr char PART[] = "part_tunnel";
inline constexpr DataFile SCENE = data_file("tunnel.3ds");
// The centre line of the ring: a circle of this radius at height 0 round the origin.
inline constexpr float CIRCLE_RADIUS = 50.0f;
inline constexpr DataFile WALL_TEXTURE = data_file("tunwall.png");
inline constexpr DataFile RIB_TEXTURE = data_file("tunrib.png");
inline constexpr DataFile OVERLAY = data_file("overlay2.png");
// The synced values, keyed at the part's times from where the demo script starts it.
inline constexpr unsigned long SCRIPT_START_MS = 21000;
inline constexpr PartKeys key{SCRIPT_START_MS};
inline constexpr char ROLL[] = "part_tunnel:roll";  // how far the view rolls: 1 as made
inline constexpr dsys::sync::Key ROLL_KEYS[] = {key(0, 1)};
inline constexpr char ROLL_SPEED[] = "part_tunnel:roll_speed";  // how fast: 1 as made
inline constexpr dsys::sync::Key ROLL_SPEED_KEYS[] = {key(0, 1)};
inline constexpr char AMBIENT[] = "part_tunnel:ambient";  // the scene's grey ambient light
inline constexpr dsys::sync::Key AMBIENT_KEYS[] = {key(0, 0.2f)};
// How far ahead on the ring the camera looks: seconds of its circling (radians).
inline constexpr char LOOK_AHEAD[] = "part_tunnel:look_ahead";
inline constexpr dsys::sync::Key LOOK_AHEAD_KEYS[] = {key(0, 0.8f)};
inline constexpr char OVERLAY_LEVEL[] = "part_tunnel:overlay";  // the overlay picture's brightness
inline constexpr dsys::sync::Key OVERLAY_LEVEL_KEYS[] = {key(0, 1)};
inline constexpr TrackContent TRACKS[] = {
    track(ROLL, ROLL_KEYS), track(ROLL_SPEED, ROLL_SPEED_KEYS), track(AMBIENT, AMBIENT_KEYS),
    track(LOOK_AHEAD, LOOK_AHEAD_KEYS), track(OVERLAY_LEVEL, OVERLAY_LEVEL_KEYS)};
}  // namespace tunnel

namespace tunnel2 {
inline constexpr char PART[] = "part_tunnel2";
inline constexpr DataFile SCENE = data_file("tunnel2.3ds");
inline constexpr char THING[] = "thing";
inline constexpr char TORUS[] = "Torus01";
// Both stand at (THING_X, 0, 0); every vertex of the thing lies within THING_REACH of it.
inline constexpr float THING_X = -46.042f;
inline constexpr float THING_REACH = 8.0f;
inline constexpr DataFile THING_TEXTURE = data_file("thing.png");
inline constexpr DataFile TORUS_TEXTURE = data_file("torus.png");
inline constexpr DataFile HALL_TEXTURE = data_file("hall.png");
inline constexpr DataFile OVERLAY = data_file("overlay1.png");
// The synced values. The part starts at row 728 (91 s) and ends at row 924 (115.5 s).
// The thing rises from 20 below its place, 10 a second, where a key is 1 up to the next key.
inline constexpr char RISE[] = "part_tunnel2:rise";
inline constexpr dsys::sync::Key RISE_KEYS[] = {{728, 1.0f, dsys::sync::STEP},
                                                {744, 0.0f, dsys::sync::STEP}};
// The picture slides in from the left (a quarter sine over 2 s) where a key is 1.
inline constexpr char SLIDE[] = "part_tunnel2:slide";
inline constexpr dsys::sync::Key SLIDE_KEYS[] = {{728, 1.0f, dsys::sync::STEP},
                                                 {744, 0.0f, dsys::sync::STEP}};
// A white flash peaks at every key of a value other than 0, lasting that many ms.
inline constexpr char FLASH[] = "part_tunnel2:flash";
inline constexpr dsys::sync::Key FLASH_KEYS[] = {{728, 0.0f, dsys::sync::STEP},
                                                 {816, 300.0f, dsys::sync::STEP}};
inline constexpr char TORUS_SHOWN[] = "part_tunnel2:torus";  // the torus shows where 1
inline constexpr dsys::sync::Key TORUS_SHOWN_KEYS[] = {{728, 0.0f, dsys::sync::STEP},
                                                       {816, 1.0f, dsys::sync::STEP}};
// The inverted band sweeps across where a key is 1, from its left edge on.
inline constexpr char BAND[] = "part_tunnel2:band";
inline constexpr dsys::sync::Key BAND_KEYS[] = {
    {728, 0.0f, dsys::sync::STEP}, {840, 1.0f, dsys::sync::STEP}, {920, 0.0f, dsys::sync::STEP}};
inline constexpr char BAND_SWEEP[] = "part_tunnel2:band_sweep";  // s to cross the screen once
inline constexpr dsys::sync::Key BAND_SWEEP_KEYS[] = {{728, 7.0f, dsys::sync::STEP}};
inline constexpr TrackContent TRACKS[] = {
    track(RISE, RISE_KEYS),   track(SLIDE, SLIDE_KEYS),
    track(FLASH, FLASH_KEYS), track(TORUS_SHOWN, TORUS_SHOWN_KEYS),
    track(BAND, BAND_KEYS),   track(BAND_SWEEP, BAND_SWEEP_KEYS)};
}  // namespace tunnel2

// The show's parts, in the order start-up makes them: the name each registers under, as the
// script spells it, and the content files mkcontent writes for it. The checker and the content
// maker read the names from here; src/parttable.cpp adds, row for row, how each part is made.
// Adding a part is one row here and one there.

// A run of a part's tracks: every track of an array.
struct TrackRun {
    const TrackContent *first = nullptr;
    std::size_t count = 0;
};
template <std::size_t N>
constexpr TrackRun every_track(const TrackContent (&tracks)[N])
{
    return {tracks, N};
}

// A run of data files: one file, or every file of an array.
struct FileRun {
    const DataFile *first = nullptr;
    std::size_t count = 0;
};
constexpr FileRun one(const DataFile &f)
{
    return {&f, 1};
}
template <std::size_t N>
constexpr FileRun every(const DataFile (&files)[N])
{
    return {files, N};
}

inline constexpr std::size_t MAX_PART_FILE_RUNS = 8;

// What a part without a 3DS scene names as its scene.
inline constexpr DataFile NO_SCENE{"", {}};

struct PartContent {
    const char *name;  // the name it registers under
    // A 3DS scene (read with its normals cache beside it), or &NO_SCENE. Never a null pointer:
    // the sanitizer builds cannot compare a constant's address with null at compile time.
    const DataFile *scene;
    FileRun files[MAX_PART_FILE_RUNS];  // the other files it reads; the unused runs are empty
    TrackRun tracks = {};  // its synced values, as shipped

    constexpr bool has_scene() const { return scene->file[0] != '\0'; }
};

inline constexpr PartContent SHOW_PARTS[] = {
    {volsph::PART,
     &NO_SCENE,
     {one(spheres::MODELS), one(volsph::SHELL_TEXTURE), one(volsph::CORE_TEXTURE),
      every(volsph::CREDITS)},
     every_track(volsph::TRACKS)},
    {start::PART,
     &NO_SCENE,
     {one(start::MODELS), every(start::TEXTURES), one(start::REFLECTION)},
     every_track(start::TRACKS)},
    {hairy::PART,
     &NO_SCENE,
     {one(spheres::MODELS), one(hairy::FUR), one(hairy::GREETZ_BACKGROUND), one(hairy::GREETZ_TEXT),
      one(hairy::GREETZ_SURROUND)},
     every_track(hairy::TRACKS)},
    {tunnel::PART,
     &tunnel::SCENE,
     {one(tunnel::WALL_TEXTURE), one(tunnel::RIB_TEXTURE), one(tunnel::OVERLAY)},
     every_track(tunnel::TRACKS)},
    {statues::PART,
     &statues::SCENE,
     {one(statues::PLAZA_TEXTURE), one(statues::MARBLE_TEXTURE), one(statues::ONYX_TEXTURE),
      one(statues::PLINTH_TEXTURE), one(statues::KNOT_TEXTURE), every(statues::STAR_TEXTURES)},
     every_track(statues::TRACKS)},
    {tunnel2::PART,
     &tunnel2::SCENE,
     {one(tunnel2::THING_TEXTURE), one(tunnel2::TORUS_TEXTURE), one(tunnel2::HALL_TEXTURE),
      one(tunnel2::OVERLAY)},
     every_track(tunnel2::TRACKS)},
    {pic::PART,
     &NO_SCENE,
     {one(pic::PAINTING), one(pic::TITLE), one(pic::PARTICLE)},
     every_track(pic::TRACKS)},
};
inline constexpr std::size_t SHOW_PART_COUNT = sizeof SHOW_PARTS / sizeof SHOW_PARTS[0];

// A track's exported file, as dsys::sync::track_file_path names it: SYNC_TRACK_BASE + "_" + the
// name with every byte but ASCII letters, digits, '.', '_' and '/' as '-' and two upper-case hex
// digits, + ".track". Made at compile time, so that the list of generated files has them.
struct TrackFile {
    char full[96];
    constexpr const char *path() const { return full; }
};

constexpr TrackFile track_file(const char *name)
{
    TrackFile f{};
    std::size_t n = 0;
    const auto put = [&f, &n](char c) {
        // The last byte stays the terminator: a longer name does not compile.
        f.full[n < sizeof f.full - 1 ? n++ : throw "a track name too long for its file name"] = c;
    };
    for (const char *c = SYNC_TRACK_BASE; *c; ++c)
        put(*c);
    put('_');
    for (const char *c = name; *c; ++c) {
        const auto b = static_cast<unsigned char>(*c);
        const bool kept = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                          (b >= '0' && b <= '9') || b == '.' || b == '_' || b == '/';
        if (kept) {
            put(*c);
        } else {
            put('-');
            put("0123456789ABCDEF"[b >> 4]);
            put("0123456789ABCDEF"[b & 15]);
        }
    }
    for (const char *c = ".track"; *c; ++c)
        put(*c);
    return f;
}

constexpr std::size_t count_tracks()
{
    std::size_t n = 0;
    for (const PartContent &p : SHOW_PARTS)
        n += p.tracks.count;
    return n;
}
inline constexpr std::size_t TRACK_COUNT = count_tracks();

template <std::size_t N>
struct TrackFiles {
    TrackFile files[N];
};
template <std::size_t N>
constexpr TrackFiles<N> every_track_file()
{
    TrackFiles<N> all{};
    std::size_t i = 0;
    for (const PartContent &p : SHOW_PARTS)
        for (std::size_t k = 0; k < p.tracks.count; ++k)
            all.files[i++] = track_file(p.tracks.first[k].name);
    return all;
}
// Every track's file, in the table's order of the tracks (as showtracks::show_tracks()).
inline constexpr TrackFiles<TRACK_COUNT> TRACK_FILES = every_track_file<TRACK_COUNT>();

// Files of the show as a whole, besides the parts' own.
inline constexpr const char *SHOW_FILES[] = {
    CONFIG_FILE,         SCRIPT_FILE,  LOADING_PICTURE.path(),
    FONT_PICTURE.path(), MUSIC.path(), ROCKET_DOCUMENT};

namespace detail {

constexpr bool same_text(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Calls `f` with the path of every file of the show and of every part, in table order, then
// every track's file; a file two parts share comes twice.
template <class F>
constexpr void each_show_file(F &&f)
{
    for (const char *file : SHOW_FILES)
        f(file);
    for (const PartContent &p : SHOW_PARTS) {
        if (p.has_scene())
            f(p.scene->path());
        for (const FileRun &run : p.files)
            for (std::size_t i = 0; i < run.count; ++i)
                f(run.first[i].path());
    }
    for (const TrackFile &t : TRACK_FILES.files)
        f(t.path());
}

template <std::size_t N>
struct FileList {
    const char *files[N] = {};
    std::size_t count = 0;
    constexpr bool has(const char *file) const
    {
        for (std::size_t i = 0; i < count; ++i)
            if (same_text(files[i], file))
                return true;
        return false;
    }
    constexpr void add(const char *file)
    {
        if (!has(file))
            files[count++] = file;
    }
};

constexpr std::size_t count_every_file()
{
    std::size_t n = 0;
    each_show_file([&n](const char *) { ++n; });
    return n;
}

template <std::size_t N>
constexpr FileList<N> every_file_once()
{
    FileList<N> list;
    each_show_file([&list](const char *file) { list.add(file); });
    return list;
}

// Sized first for every mention, then for each file once.
inline constexpr auto GENERATED = every_file_once<every_file_once<count_every_file()>().count>();

}  // namespace detail

// Every file the content maker writes, relative to the show folder: the show's own files, then
// every part's in table order, each once. The build's list of mkcontent's outputs is read from
// here at configure time, and mkcontent fails when what it writes differs from it.
inline constexpr std::size_t GENERATED_FILE_COUNT = detail::GENERATED.count;
inline constexpr const char *const (&GENERATED_FILES)[GENERATED_FILE_COUNT] =
    detail::GENERATED.files;

}  // namespace showcontent

#endif
