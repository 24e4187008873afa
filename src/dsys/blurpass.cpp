// One fragment program that adds up the blur's layers per pixel, as the layered overlays' blend
// would, and the start-up choice between it and the layers.
#include "dsys/blurpass.h"

#include <string>

#include "dsys/rendertarget.h"
#include "orvalis/glsl.h"
#include "orvalis/log.h"
#include "orvalis/renderstate.h"
#include "orvalis/syscaps.h"
#include "orvalis/textures.h"

namespace dsys {

namespace {

// The most layers one pass adds up: trunc(20 * (amount + 1)) for amounts up to 5.4.
constexpr int MAX_TAPS = 128;

// Layer i is the picture scaled by `scale` about the centre: at this pixel it shows the point
// (p - centre) / scale + centre of the unscaled picture, at alpha texture alpha x (n-1-i)/n,
// blended onto what the layers before left (source alpha with one or with one minus source
// alpha, the alpha channel blended alike). Added layers are summed from the first, each
// rounded to the 8-bit step the frame buffer's blend rounds it to (sixty of them would
// otherwise drift by a few steps from the layers' sum); layers
// blended over each other are taken from the top down, each seen through what lies above it,
// and once less than 1/500 shows through, the layers beneath are left out: they could change
// the picture by half a step of the 8-bit colours at most. The last layer, at alpha 0, adds
// nothing either way.
const char *const BLUR_SOURCE = R"(#version 110
uniform sampler2D picture;
uniform vec2 center;
uniform float count;
uniform float step;
uniform float additive;
void main()
{
    vec2 p = gl_TexCoord[0].st;
    if (additive > 0.5) {
        // In steps of 255: each layer adds round(colour x alpha), alpha in 8 bits; the sum
        // clamps at the end as the blend's does at each step (nothing added is negative). The
        // alpha channel stays the picture's opaque 1.
        vec3 d = vec3(0.0);
        float scale = 1.0;
        for (int i = 0; i < 128; ++i) {
            if (float(i) >= count - 1.0)
                break;
            vec4 c = texture2D(picture, center + (p - center) / scale);
            float a = floor(clamp(c.a * ((count - 1.0 - float(i)) / count), 0.0, 1.0) * 255.0 + 0.5);
            d += floor(c.rgb * a + 0.5);
            scale += step;
        }
        gl_FragColor = vec4(min(d, 255.0) / 255.0, 1.0);
        return;
    }
    // Back to front: d = s_i + d (1 - a_i) for i = 0 .. n-1 over opaque black, unrolled from
    // the top as the sum of s_i times the transparency of the layers above.
    vec4 d = vec4(0.0);
    float through = 1.0;
    float scale = 1.0 + step * (count - 2.0);
    for (int k = 1; k < 128; ++k) {
        if (float(k) >= count || through < 0.002)
            break;
        vec4 c = texture2D(picture, center + (p - center) / scale);
        float a = clamp(c.a * (float(k) / count), 0.0, 1.0);
        d += through * vec4(c.rgb * a, a * a);
        through *= 1.0 - a;
        scale -= step;
    }
    gl_FragColor = d + vec4(0.0, 0.0, 0.0, through);
}
)";
// Written by choose_blur_path() and forget_blur_path() only.
unsigned program = 0;

}  // namespace

void choose_blur_path(bool fixed_function)
{
    const SysCaps caps = get_system_capabilities();
    const bool glsl = !fixed_function && fetch_glsl_entry_points(caps.glslang);
    // Targets made again in the same context (the start-up's warming does) keep the program.
    if (glsl && is_program(program))
        return;
    forget_blur_path();
    std::string why;
    if (glsl)
        program = make_fragment_program(BLUR_SOURCE, &why);
    if (program)
        engine_log("Radial blur: one shader pass\n");
    else if (!why.empty())
        engine_log("Radial blur: layered overlays (the shader failed: " + why + ")\n");
    else
        engine_log("Radial blur: layered overlays\n");
}

void forget_blur_path()
{
    if (is_program(program))
        delete_program(program);
    program = 0;
}

BlurPath blur_path()
{
    return program ? BlurPath::SHADER : BlurPath::LAYERS;
}

bool draw_blur_pass(const Texture *texture, float amount, const Vector2 &center, bool additive)
{
    const float a = amount + 1.0f;
    const int n = int(a * 20.0f);
    if (!program || !texture || n > MAX_TAPS)
        return false;

    set_alpha_blending(false);
    use_program(program);
    set_uniform_int(program, "picture", 0);
    // In texture coordinates: the targets hold the picture bottom row first.
    set_uniform(program, "center", center.x, 1.0f - center.y);
    set_uniform(program, "count", float(n > 0 ? n : 0));
    set_uniform(program, "step", n > 0 ? (a - 1.0f) / float(n) : 0.0f);
    set_uniform(program, "additive", additive ? 1.0f : 0.0f);
    overlay(texture, Vector2(0.0f, 1.0f), Vector2(1.0f, 0.0f), Color(1.0f), false);
    use_program(0);
    return true;
}

}  // namespace dsys
