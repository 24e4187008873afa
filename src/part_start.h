// The opening effect: four objects over a waving grid floor, a circling camera and two stretches
// seen through a radial blur.
#ifndef BRAKMOOR_PART_START_H
#define BRAKMOOR_PART_START_H

#include <cstdint>
#include <memory>
#include <vector>

#include "dsys/part.h"
#include "dsys/seek.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/geometry.h"
#include "orvalis/light.h"
#include "part_start_timeline.h"
#include "showcontent.h"

class SceneObject;
class Texture;

class PartStart : public dsys::Part, public dsys::SeekablePart {
public:
    PartStart();  // loads the start models; a missing object is reported and ends the set-up
    ~PartStart() override;

    void draw() override;
    // What the part carries between frames, as a replay of `history` leaves it.
    void catch_up(const dsys::PartHistory &history) override;

    // True once every object is loaded and the floor is built: draw() draws nothing before.
    bool complete() const { return state.built; }

    // For inspection: the part's own pieces (none before they are made).
    // The centre, then the orbiters.
    SceneObject *get_object(int i) const { return state.objects[i].get(); }
    SceneObject *get_floor() const { return state.floor.get(); }
    const PointLight &get_light(int i) const { return state.lights[i]; }
    const TargetCamera &get_camera() const { return state.camera; }

private:
    void build_floor();
    void set_up_view(std::uint32_t T32);
    // `start`: the part's start on the demo clock, which places T on the tracks' rows.
    void fade_centre(unsigned long T, unsigned long start);
    void draw_floor(unsigned long T);
    void draw_objects(unsigned long T, unsigned long start);
    void blur_onto_screen(unsigned long T, unsigned long start);

    // Everything the part keeps, all of it filled by the constructor, which stops at the first
    // missing object. After that draw() and catch_up() write the centre's alpha, which carries
    // over between frames; draw() waves the floor and turns the objects each frame.
    struct State {
        std::unique_ptr<SceneObject> objects[showcontent::start::OBJECT_COUNT];
        PointLight lights[2] = {PointLight(Vector3(0, 0, 0), Color(1.0f, 1.0f, 1.0f, 1.0f)),
                                PointLight(Vector3(0, 0, 0), Color(1.0f, 1.0f, 1.0f, 1.0f))};
        TargetCamera camera;  // circles on the controllers the constructor gives it
        std::unique_ptr<SceneObject> floor;
        Texture *grid_texture = nullptr;  // borrowed: handed to the texture manager, which keeps it
        std::vector<Vertex> floor_rest;  // the floor's vertices as generated
        bool built = false;  // set last, once every object and the floor are there
    };
    State state;
};

#endif
