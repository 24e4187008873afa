// Start-up warming of the objects and curves that loading left behind.
#include "orvalis/warmup.h"

#include "orvalis/curve.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"

void warm_up_loaded_content()
{
    for (SceneObject *o : warmup_objects()) {
        Mesh &mesh = o->get_mod_mesh();
        mesh.get_index_array().get_buffer_object();
        mesh.get_vertex_array().get_buffer_object();
    }
    for (Curve *c : warmup_curves())
        c->prepare();

    // The driver builds its code for a state combination at the first draw that uses it: one
    // draw of every object now, into the back buffer, which is cleared again, takes that out of
    // the parts' first frames. Each object keeps the world matrix of its own last render.
    {
        ObjectRun run;
        for (SceneObject *o : warmup_objects()) {
            const Matrix4x4 kept = o->world_mat;
            run.render(*o, XFORM_LOCAL_PRS);
            o->world_mat = kept;
        }
    }
    clear(Color(0));
    clear_zbuffer(1.0f);
    glFinish();
}
