// Start-up warming of the objects and curves that loading left behind.
#include "orvalis/warmup.h"

#include <algorithm>
#include <vector>

#include "orvalis/curve.h"
#include "orvalis/object.h"

namespace {

// Written only by the enter/leave functions, from the constructors and destructors, on the main
// thread; read by warm_up_loaded_content().
std::vector<SceneObject *> &objects()
{
    static std::vector<SceneObject *> list;
    return list;
}

std::vector<Curve *> &curves()
{
    static std::vector<Curve *> list;
    return list;
}

template <class T>
void leave(std::vector<T *> &list, T *item)
{
    auto it = std::find(list.rbegin(), list.rend(), item); // the newest go first, usually
    if (it != list.rend())
        list.erase(std::next(it).base());
}

} // namespace

void warmup_enter(SceneObject *object) { objects().push_back(object); }
void warmup_leave(SceneObject *object) { leave(objects(), object); }
void warmup_enter(Curve *curve) { curves().push_back(curve); }
void warmup_leave(Curve *curve) { leave(curves(), curve); }

void warm_up_loaded_content()
{
    for (SceneObject *o : objects()) {
        Mesh &mesh = o->get_mod_mesh();
        mesh.get_index_array().get_buffer_object();
        mesh.get_vertex_array().get_buffer_object();
    }
    for (Curve *c : curves())
        c->prepare();
}
