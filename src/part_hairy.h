// The furry ball: a pulsating sphere in ten transparent fur shells before a turning greetings
// backdrop, softened by a radial blur, with the greetings text added after a while.
#ifndef BRAKMOOR_PART_HAIRY_H
#define BRAKMOOR_PART_HAIRY_H

#include <memory>
#include <vector>

#include "dsys/part.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/geometry.h"
#include "orvalis/light.h"
#include "part_hairy_timeline.h"

class SceneObject;
class Texture;

class PartHairy : public dsys::Part {
public:
    PartHairy();  // loads the ball of the spheres models; without it nothing else is set up
    ~PartHairy() override;

    void draw() override;
    // Rewrites the sphere's vertex positions from their rest positions for the current `time`.
    void displace(float amplitude, float speed);

    // True once the sphere is loaded and the backdrop is built: draw() draws nothing before.
    bool complete() const { return state.sphere && state.greetz_plane; }

    // For inspection: the part's own pieces (none where missing). The pictures it borrows are the
    // texture manager's (find_texture).
    SceneObject *get_sphere() const { return state.sphere.get(); }
    SceneObject *get_greetz_plane() const { return state.greetz_plane.get(); }
    const PointLight &get_light() const { return state.light; }
    const Camera &get_camera() const { return state.camera; }

private:
    void draw_backdrop(float t);
    void draw_fur_shells();
    void blur_onto_screen(float amount);
    void add_greetings();

    // Everything the part keeps, all of it filled by the constructor, which stops when the
    // sphere is missing; draw() moves the sphere's vertices and turns the objects each frame.
    struct State {
        std::unique_ptr<SceneObject> sphere;
        std::vector<Vertex> sphere_rest;  // the sphere's vertices as loaded
        std::unique_ptr<SceneObject> greetz_plane;  // the turning backdrop square
        PointLight light{Vector3(0, 0, 0), Color(1.0f, 1.0f, 1.0f, 1.0f)};
        Camera camera;
        // Borrowed: the texture manager keeps them for the whole run.
        Texture *fur_texture = nullptr;
        Texture *greetz_background = nullptr;
        Texture *greetz_text = nullptr;
        // Optional content: a full-screen picture behind the turning backdrop, which leaves
        // the corners of the screen uncovered. Without the file the corners stay black.
        Texture *greetz_surround = nullptr;
    };
    State state;
};

#endif
