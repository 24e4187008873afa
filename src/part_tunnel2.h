// Second tunnel part: an object twisted like a rope in rings that travel outwards, a picture
// sliding in, a spinning torus brought in by a flash, and a sweeping band of inverted colours.
#ifndef BRAKMOOR_PART_TUNNEL2_H
#define BRAKMOOR_PART_TUNNEL2_H

#include <cstdint>
#include <memory>
#include <vector>

#include "dsys/part.h"
#include "dsys/seek.h"
#include "dsys/sync/track.h"
#include "math/orvmath.h"
#include "orvalis/geometry.h"

class Scene;
class SceneObject;
class Camera;
class Texture;

namespace part_tunnel2 {

const int TWIST_ZONES = 20;

// ---- the twist

// A ring of the twist: vertices no farther than `radius` from the object's origin (and beyond
// the ring inside it) turn by `matrix`, the rotation of `orientation`.
struct TwistZone {
    Quaternion orientation;
    Matrix3x3 matrix;
    float radius = 0.0f;
};

// The twist's history: zone i shows the wobble as it was i updates ago. Carried from frame to
// frame, so it depends on the sequence of updates, not on the time alone.
struct TwistState {
    TwistZone zones[TWIST_ZONES];  // radii a zone width apart, the innermost first
    Quaternion spin;  // turns the wobble axis a little each update
    std::uint32_t last_update = 0;  // ms

    TwistState();
};

// One twist update for the part time T (ms): false, with nothing changed, when less than the
// minimum interval has passed since the last update (unsigned difference, so an earlier time
// updates).
bool twist_zones(TwistState &state, std::uint32_t T);

// The first zone whose radius is at least r; -1 when r lies beyond the outermost ring.
int twist_zone_index(const TwistState &state, float r);

// out[k].pos := the matrix of rest[k]'s zone x rest[k].pos for k < n; a vertex beyond every
// zone is reported on stderr and keeps its position. Other vertex fields are left alone.
void twist_vertices(const TwistState &state, const Vertex *rest, Vertex *out, unsigned n);

// ---- the part's synced values (showcontent::tunnel2::TRACKS), looked up once by name
struct Tracks {
    const dsys::sync::Track *rise;
    const dsys::sync::Track *slide;
    const dsys::sync::Track *flash;
    const dsys::sync::Track *torus;
    const dsys::sync::Track *band;
    const dsys::sync::Track *band_sweep;

    Tracks();  // the show's tracks
};

// ---- the timeline, as functions of the part time T in ms of a part started at demo time
// `start` (the tracks are on the piece's rows from the demo's start)
float thing_height(const Tracks &tracks, unsigned long start, unsigned long T);  // -20 up to 0
// The right edge of the picture, 0..1, sliding in through its window.
float slide(const Tracks &tracks, unsigned long start, unsigned long T);
bool torus_shown(const Tracks &tracks, unsigned long start, unsigned long T);
// The inverted band's corners, when there is one at T.
bool negative_band(const Tracks &tracks, unsigned long start, unsigned long T, Vector2 &corner1,
                   Vector2 &corner2);
// A white flash: its peak (part time) and length in ms.
struct Flash {
    unsigned long peak = 0;
    unsigned long length = 0;
};
// The flashes that can show at T: the one peaking at the flash track's key at or before T and
// the one at the key after; `count` of them.
int flashes_near(const Tracks &tracks, unsigned long start, unsigned long T, Flash out[2]);

}  // namespace part_tunnel2

class PartTunnel2 : public dsys::Part, public dsys::SeekablePart {
public:
    PartTunnel2();
    ~PartTunnel2() override;

    void draw() override;
    // What the part carries between frames, as a replay of `history` leaves it.
    void catch_up(const dsys::PartHistory &history) override;
    void twist(std::uint32_t T);

    // For inspection; each may be none when the content lacks it. The thing stays in the scene
    // (Scene::get_object); the torus is taken out of it.
    Scene *get_scene() const { return state.scene.get(); }
    SceneObject *get_torus() const { return state.torus.get(); }

private:
    // The phases of a frame, in the order draw() runs them (after the twist).
    void draw_scene_upright();
    void draw_rolled_torus(float t, bool torus_shown);
    void draw_sliding_picture(float slide);

    // Everything the part keeps. The constructor fills it from the content; after that only
    // twist() (from draw()) and catch_up() write, and only `twist` and the thing's vertices.
    struct State {
        std::unique_ptr<Scene> scene;
        std::unique_ptr<SceneObject> torus;  // taken out of the scene
        SceneObject *thing = nullptr;  // borrowed: owned by `scene`
        Camera *camera = nullptr;  // borrowed: owned by `scene`
        Texture *overlay_picture = nullptr;  // borrowed: the texture manager keeps it
        std::vector<Vertex> rest;  // the thing's vertices as loaded
        part_tunnel2::TwistState twist;  // carried over between frames and runs
        part_tunnel2::Tracks tracks;
    };
    State state;
};

#endif
