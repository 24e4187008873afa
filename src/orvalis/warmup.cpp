// Start-up warming of the objects and curves that loading left behind.
#include "orvalis/warmup.h"

#include "orvalis/curve.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"

void prepare_loaded_content()
{
    for (SceneObject *o : warmup_objects()) {
        Mesh &mesh = o->get_mod_mesh();
        mesh.get_index_array().get_buffer_object();
        mesh.get_vertex_array().get_buffer_object();
    }
    for (Curve *c : warmup_curves())
        c->prepare();
}

void warm_up_objects(const std::vector<SceneObject *> &objects)
{
    // The driver builds its code for a state combination at the first draw that uses it.
    ObjectRun run;
    for (SceneObject *o : objects) {
        const Matrix4x4 kept = o->world_mat;
        run.render(*o, XFORM_LOCAL_PRS);
        o->world_mat = kept;
    }
}

void warm_up_loaded_content()
{
    prepare_loaded_content();
    warm_up_objects(warmup_objects());
    clear(Color(0));
    clear_zbuffer(1.0f);
    glFinish();
}
