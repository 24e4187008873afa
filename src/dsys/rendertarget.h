// The demo system's four render-target textures and the full-screen overlays drawn over the
// picture in screen space: x from 0 (left) to 1 (right), y from 0 (top) to 1 (bottom).
#ifndef DSYS_RENDERTARGET_H
#define DSYS_RENDERTARGET_H

#include "math/orvmath.h"

class Texture;

namespace dsys {

// Render targets t0..t3, owned by the demo system: made by create_render_targets() (from
// init()), deleted by delete_render_targets() (from clean_up()). Effects read them directly:
// the pointers are lent, none while the targets are not made.
constexpr int RT_COUNT = 4;
extern Texture *rt_tex[RT_COUNT];

// The targets radial_blur() draws through (its layers, and the picture beneath an added blur):
// what a part keeps in them does not outlast a blur. t3 clamps at its edges; the others repeat.
constexpr int BLUR_TARGET = 3;
constexpr int SAVE_TARGET = 2;

// Render-target side for a screen side v: the largest power of two not above v, clamped to
// 64..2048.
int rt_size(int v);

// Makes the four targets at rt_size of the 4:3 picture area's sides (the screen's own on a
// 4:3 screen). Needs the graphics context.
// Targets already made are deleted first.
void create_render_targets();
void delete_render_targets();

// Every overlay drawn leaves the projection and modelview matrices as it found them (modelview
// selected) and lighting, depth testing and face culling switched ON, whatever they were
// before. Call them while a frame is being drawn.

// A rectangle from corner1 to corner2. Textured: colour from the texture, alpha texture alpha x
// color.a, texture (0, 0) at corner1. Without a texture: filled with `color`. With `blend`,
// alpha blending (src alpha, 1 - src alpha) is on during the draw and off after it; without
// it, the caller's blending state applies and is kept.
void overlay(const Texture *texture, const Vector2 &corner1, const Vector2 &corner2,
             const Color &color, bool blend);

// Overlays drawn one after another with one set-up and, while the texture stays, one draw: the
// same pictures as one overlay() call per rectangle, in order, with the same `blend`. Between
// construction and destruction only add() and change_texture() may be called: no other GL or
// render-state call (the rectangles are being sent to GL).
class OverlayBatch {
public:
    OverlayBatch(const Texture *texture, bool blend);
    ~OverlayBatch();
    OverlayBatch(const OverlayBatch &) = delete;
    OverlayBatch &operator=(const OverlayBatch &) = delete;

    void add(const Vector2 &corner1, const Vector2 &corner2, const Color &color);
    // The same rectangle as add(), sent as two triangles cut along the diagonal that a lone
    // overlay's quad is cut along: from corner1 to corner2 while the rectangle lies wholly in
    // the picture, the other one when it reaches past an edge. Many such rectangles then draw
    // the pixels of one overlay() call each; a batch of add() quads does not (once one of a
    // draw's quads needs clipping, the GL may cut all of them the clipped way).
    void add_sprite(const Vector2 &corner1, const Vector2 &corner2, const Color &color);
    // Another texture (or none) for the next rectangles.
    void change_texture(const Texture *texture);

private:
    void set_up_texture(const Texture *picture);

    // Starts a draw of `mode` primitives in `color`, ending the current one first if it is of
    // another mode; within a draw, sends `color` only when it changes.
    void draw_in(unsigned mode, const Color &color);
    void end_draw();

    // Fixes the texture's mipmap level for a rectangle from corner1 to corner2 (see add()).
    void fix_level(const Vector2 &corner1, const Vector2 &corner2);

    const Texture *texture;
    bool blend;
    unsigned drawing = 0;  // the primitive mode of the glBegin we are inside, 0 outside
    Color color;  // the current colour while drawing
};

// Zoom blur of a render target (shown upright) about `center`: trunc(20 * (amount + 1))
// growing, fading layers; added onto the picture when `additive`, else in place of it. Drawn
// onto the screen with amount >= 0.15, the layers are drawn at the target's size into t3 and
// the blur is laid over the screen once (an added blur keeps the picture beneath in t2
// meanwhile; with the shader path, blurpass.h, the layers are one GLSL pass there); a slighter blur draws them on the screen, and one drawn while a target is being
// drawn into draws them straight there. Blending is off after it.
void radial_blur(const Texture *texture, float amount, const Vector2 &center, bool additive);
// The blur's layers alone, drawn over the current viewport and blended as radial_blur blends
// them: how it draws a slight blur, and what it draws into t3 otherwise.
void draw_blur_layers(const Texture *texture, float amount, const Vector2 &center, bool additive);

// Inverts every channel in the rectangle (1 - value). Blending is off after it.
void negative(const Vector2 &corner1, const Vector2 &corner2);

// A white full-screen flash centred on `when` (ms), lasting `duration` ms, at time `time`.
// Outside the window nothing is drawn; needs when >= duration / 2.
void flash(unsigned long time, unsigned long when, unsigned long duration);

}  // namespace dsys

#endif
