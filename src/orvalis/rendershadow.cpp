// The render-state layer's record of what it last sent to OpenGL, and forgetting it.
#include "orvalis/rendershadow.h"

#include "orvalis/glext.h"
#include "orvalis/renderstate.h"

namespace render_shadow {

Shadow shadow;
unsigned epoch = 1;

// Without the multitexture entry point (reported at context creation) unit 0 stays active.
void select_unit(int u)
{
    if (!gl_active_texture || shadow.active_unit.keep(u))
        return;
    gl_active_texture(GL_TEXTURE0_ARB + u);
}

UnitState *unit_state(int u)
{
    return u >= 0 && u < SHADOWED_UNITS ? &shadow.unit[u] : nullptr;
}

void set_capability(Sent<bool> &sent, GLenum cap, bool on)
{
    if (sent.keep(on))
        return;
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

}  // namespace render_shadow

using namespace render_shadow;

void invalidate_render_state()
{
    shadow = Shadow();
    ++epoch;
}

unsigned render_state_epoch()
{
    return epoch;
}
