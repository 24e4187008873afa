// Render-target textures t0..t3 and the screen-space overlays built on one immediate-mode quad.
#include "dsys/rendertarget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "dsys/blurpass.h"
#include "dsys/softtargets.h"
#include "orvalis/config.h"
#include "orvalis/picturearea.h"
#include "orvalis/renderstate.h"
#include "orvalis/syscaps.h"
#include "orvalis/textures.h"

namespace dsys {

// Made by create_render_targets(), deleted by delete_render_targets(); nothing else writes them.
// rt_tex lends what `targets` owns, slot for slot.
Texture *rt_tex[RT_COUNT] = {nullptr, nullptr, nullptr, nullptr};

namespace {
std::unique_ptr<Texture> targets[RT_COUNT];
}  // namespace

int rt_size(int v)
{
    for (int i = 64; i < 2048; i *= 2)
        if (2 * i > v)
            return i;
    return 2048;
}

void create_render_targets()
{
    delete_render_targets();
    // Sized from the 4:3 picture area, so a wide screen's targets match its picture's.
    const PictureArea area = picture_area();
    const int width = rt_size(area.width);
    const int height = rt_size(area.height);
    for (int i = 0; i < RT_COUNT; ++i) {
        targets[i] = std::make_unique<Texture>(width, height);
        rt_tex[i] = targets[i].get();
    }
    // The blur is stretched over the screen from this one: its edge rows must not be mixed
    // with the opposite edge's, as repeat wrapping would.
    set_texture(0, rt_tex[BLUR_TARGET]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    create_soft_targets(width, height);
    // For trying a driver without the shading language on one that has it.
    choose_blur_path(std::getenv("ORVALIS_FIXED_FUNCTION") != nullptr);
}

void delete_render_targets()
{
    delete_soft_targets();
    // The render-state layer must not be left pointing at a deleted target.
    for (Texture *target : rt_tex)
        if (target && get_render_target() == target)
            set_render_target(nullptr);
    for (int i = 0; i < RT_COUNT; ++i) {
        targets[i].reset();
        rt_tex[i] = nullptr;
    }
}

OverlayBatch::OverlayBatch(const Texture *texture, bool blend) : texture(texture), blend(blend)
{
    set_matrix_mode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    set_matrix_mode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, 0, 1);

    set_lighting(false);
    set_zbuffering(false);
    set_backface_culling(false);

    if (blend) {
        set_alpha_blending(true);
        set_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    if (texture)
        set_up_texture(texture);
}

void OverlayBatch::set_up_texture(const Texture *picture)
{
    enable_texture_unit(0);
    disable_texture_unit(1);
    set_texture_unit_color(0, GL_REPLACE, GL_TEXTURE, GL_PRIMARY_COLOR_ARB, TEXARG_NONE);
    set_texture_unit_alpha(0, GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR_ARB, TEXARG_NONE);
    set_texture_coord_index(0, 0);
    set_texture(0, picture);
}

void OverlayBatch::change_texture(const Texture *next)
{
    if (next == texture)
        return;
    end_draw();
    if (texture && texture->fixed_level >= 0)
        set_texture_level(0, *texture, -1);
    if (!next)
        disable_texture_unit(0);  // as the textured overlay before would have left it
    else if (!texture)
        set_up_texture(next);
    else
        set_texture(0, next);
    texture = next;
}

// The first colour of a draw is set before glBegin, as a single overlay sets it: the driver
// then treats it as constant over the draw, with the same pixels as before.
void OverlayBatch::draw_in(unsigned mode, const Color &c)
{
    if (drawing != mode) {
        end_draw();
        glColor4f(c.r, c.g, c.b, c.a);
        glBegin(mode);
        drawing = mode;
        color = c;
    } else if (!(c.r == color.r && c.g == color.g && c.b == color.b && c.a == color.a)) {
        glColor4f(c.r, c.g, c.b, c.a);
        color = c;
    }
}

void OverlayBatch::end_draw()
{
    if (drawing)
        glEnd();
    drawing = 0;
}

namespace {

// How far from the edge between two levels a rectangle's level of detail must be for its level
// to be fixed: the driver's logarithm is approximate.
constexpr float LEVEL_MARGIN = 0.05f;

// The mipmap level GL_LINEAR_MIPMAP_NEAREST samples at every pixel of `picture` shown from
// corner1 to corner2 of the viewport, whose texels per pixel are the same all over: the level
// of detail log2 of the larger of the two axes' texels per pixel, rounded to the nearest level
// and kept within the levels. -1 when it is too near the edge between two to be sure.
int rectangle_level(const Texture &picture, const Vector2 &corner1, const Vector2 &corner2)
{
    int width = 0, height = 0;
    get_viewport_size(width, height);
    const float across = std::fabs(corner2.x - corner1.x) * float(width);
    const float down = std::fabs(corner2.y - corner1.y) * float(height);
    if (!(across > 0.0f && down > 0.0f) || picture.width == 0 || picture.height == 0)
        return -1;
    const float lod =
        std::log2(std::max(float(picture.width) / across, float(picture.height) / down));
    if (lod < 0.5f - LEVEL_MARGIN)
        return 0;  // magnified, or minified less than half a level: level 0
    const float nearest = std::floor(lod + 0.5f);
    if (std::fabs(lod - nearest) > 0.5f - LEVEL_MARGIN)
        return -1;
    int last = 0;
    while ((std::max(picture.width, picture.height) >> (last + 1)) > 0)
        ++last;
    return std::min(int(nearest), last);
}

}  // namespace

// A picture minified within its nearest level has the same level everywhere on a rectangle:
// fixed for the draw, that level is sampled as before without the driver working it out at
// every pixel.
void OverlayBatch::fix_level(const Vector2 &corner1, const Vector2 &corner2)
{
    if (!texture || texture->min_filter != GL_LINEAR_MIPMAP_NEAREST ||
        !get_system_capabilities().texture_lod)
        return;
    const int level = rectangle_level(*texture, corner1, corner2);
    if (level == texture->fixed_level)
        return;
    end_draw();
    set_texture_level(0, *texture, level);
}

namespace {

// Corner k of a rectangle, counted as add() sends them: corner1, then on around the rectangle;
// texture (0, 0) at corner1 and (1, 1) at corner2.
void send_corner(const Vector2 &corner1, const Vector2 &corner2, int k)
{
    const bool right = k == 1 || k == 2, low = k >= 2;
    glTexCoord2f(right ? 1.0f : 0.0f, low ? 1.0f : 0.0f);
    glVertex3f(right ? corner2.x : corner1.x, low ? corner2.y : corner1.y, -0.5f);
}

// Whether screen coordinate v (0..1 across the picture) is left in place by clipping: the test
// made on the clip coordinate 2 v - 1 that the overlays' projection gives, in the same float
// arithmetic (for y the projection gives 1 - 2 v, which rounds alike).
bool unclipped(float v)
{
    const float c = 2.0f * v - 1.0f;
    return c >= -1.0f && c <= 1.0f;
}

}  // namespace

void OverlayBatch::add(const Vector2 &corner1, const Vector2 &corner2, const Color &c)
{
    fix_level(corner1, corner2);
    draw_in(GL_QUADS, c);
    for (int k = 0; k < 4; ++k)
        send_corner(corner1, corner2, k);
}

void OverlayBatch::add_sprite(const Vector2 &corner1, const Vector2 &corner2, const Color &c)
{
    fix_level(corner1, corner2);
    draw_in(GL_TRIANGLES, c);
    const bool inside = unclipped(corner1.x) && unclipped(corner2.x) && unclipped(corner1.y) &&
                        unclipped(corner2.y);
    static const int ALONG_0_2[6] = {0, 1, 2, 0, 2, 3};
    static const int ALONG_1_3[6] = {0, 1, 3, 1, 2, 3};
    for (int k : inside ? ALONG_0_2 : ALONG_1_3)
        send_corner(corner1, corner2, k);
}

OverlayBatch::~OverlayBatch()
{
    end_draw();
    if (texture && texture->fixed_level >= 0)
        set_texture_level(0, *texture, -1);

    if (texture)
        disable_texture_unit(0);
    if (blend)
        set_alpha_blending(false);
    set_backface_culling(true);
    set_zbuffering(true);
    set_lighting(true);

    set_matrix_mode(GL_PROJECTION);
    glPopMatrix();
    set_matrix_mode(GL_MODELVIEW);
    glPopMatrix();
}

void overlay(const Texture *texture, const Vector2 &corner1, const Vector2 &corner2,
             const Color &color, bool blend)
{
    OverlayBatch batch(texture, blend);
    batch.add(corner1, corner2, color);
}

void draw_blur_layers(const Texture *texture, float amount, const Vector2 &center, bool additive)
{
    // Render targets hold the frame buffer bottom row first: this orientation shows them upright.
    const Vector2 corner1(0.0f, 1.0f);
    const Vector2 corner2(1.0f, 0.0f);

    set_alpha_blending(true);
    set_blend_func(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);

    const float a = amount + 1.0f;
    const int n = int(a * 20.0f);
    if (n > 0) {
        const float step = (a - 1.0f) / float(n);
        float scale = 1.0f;
        OverlayBatch layers(texture, false);
        for (int i = 0; i < n; ++i) {
            const Vector2 c1 = center + (corner1 - center) * scale;
            const Vector2 c2 = center + (corner2 - center) * scale;
            const float alpha = float(n - 1 - i) / float(n);
            layers.add(c1, c2, Color(1.0f, 1.0f, 1.0f, alpha));
            scale += step;
        }
    }

    set_alpha_blending(false);
}

namespace {

// A target shown over the whole current viewport, upright, with the caller's blending state.
void show_target(const Texture *target)
{
    overlay(target, Vector2(0.0f, 1.0f), Vector2(1.0f, 0.0f), Color(1.0f), false);
}

void fill_black()
{
    overlay(nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(0.0f, 0.0f, 0.0f, 1.0f),
            false);
}

}  // namespace

// The layers cover the whole screen many times over, so they are drawn on the target's pixels
// (a quarter to a half of the screen's) into BLUR_TARGET and laid over the screen once. A
// render target is a corner of the frame buffer copied out: drawing there overwrites the
// picture beneath, which an opaque blur replaces anyway (the first layer alone leaves 1/n of
// it, the rest far less) but an added one must keep, so SAVE_TARGET holds that corner meanwhile.
// A slight blur leaves sharp lines that the stretched target would soften (36.7 dB against the
// screen's layers on the opening's grid at 0.07): below SHARP_BELOW it is drawn on the screen.
void radial_blur(const Texture *texture, float amount, const Vector2 &center, bool additive)
{
    constexpr float SHARP_BELOW = 0.15f;
    Texture *into = rt_tex[BLUR_TARGET];
    Texture *save = rt_tex[SAVE_TARGET];
    if (amount < SHARP_BELOW || get_render_target() || !into || !save || texture == into ||
        texture == save) {
        // On the screen, or already at a target's size, or without the spare targets.
        draw_blur_layers(texture, amount, center, additive);
        return;
    }

    if (additive) {
        set_render_target(save);
        set_render_target(into);  // copies the corner into `save`
    } else {
        set_render_target(into);
    }
    if (!draw_blur_pass(texture, amount, center, additive)) {
        fill_black();
        draw_blur_layers(texture, amount, center, additive);
    }
    if (additive) {
        set_render_target(save);  // copies the blur into `into`
        show_target(save);
    }
    set_render_target(nullptr);

    if (additive) {
        set_alpha_blending(true);
        set_blend_func(GL_ONE, GL_ONE);
    }
    show_target(into);
    set_alpha_blending(false);
}

void negative(const Vector2 &corner1, const Vector2 &corner2)
{
    set_alpha_blending(true);
    set_blend_func(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    overlay(nullptr, corner1, corner2, Color(1.0f, 1.0f, 1.0f, 1.0f), false);
    set_alpha_blending(false);
}

void flash(unsigned long time, unsigned long when, unsigned long duration)
{
    const unsigned long half = duration / 2;
    if (time <= when - half || time >= when + half)
        return;

    const float d = duration / 1000.0f;
    const float s = (when - half) / 1000.0f;
    const float t = time / 1000.0f;
    float v = 5.0f * std::sin(PI * (t - s) / d);
    if (v > 1.0f)
        v = 1.0f;
    overlay(nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, v), true);
}

}  // namespace dsys
