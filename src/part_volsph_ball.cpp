// The lava ball drawn with its shells on the soft targets: sixty soft additive layers cost a
// sixteenth of their pixels there, and each pass is stretched over t0 once.
#include "part_volsph.h"

#include "dsys/softtargets.h"
#include "dsys/rendertarget.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"

// The same picture in t0 as drawing everything there: the shells add onto black (the order of
// additions does not change a sum), the core replaces what the inner sides gave beneath it, and
// the outer sides add onto both. Only the shells' own edges come out softer (a few tenths of a
// step of the 8-bit colours on average: 48 dB and more against drawing them in t0).
void PartVolSph::draw_ball_soft()
{
    Texture *inner = dsys::soft_tex[0];
    Texture *outer = dsys::soft_tex[1];

    // The shells' glow from the mipmap level t0's pixels would pick: a coarser one smooths it.
    dsys::set_detail_bias(dsys::SOFT_LEVELS);
    ::set_render_target(inner);
    dsys::clear_target_area();
    set_zbuffering(false);
    // With back faces culled, the counter-clockwise pass shows the shells' inner sides.
    set_front_face(GL_CCW);
    shell_pass();

    ::set_render_target(outer);
    dsys::clear_target_area();
    set_zbuffering(false);
    set_front_face(GL_CW);
    shell_pass();

    dsys::set_detail_bias(0.0f);
    ::set_render_target(dsys::rt_tex[0]);
    dsys::lay_target(inner, false);
    set_zbuffering(false);
    state.core->render(XFORM_LOCAL_PRS);
    dsys::lay_target(outer, true);

    ::set_render_target(nullptr);
}
