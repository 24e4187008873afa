// The lists of living objects and curves that start-up warming visits.
#include "orvalis/warmuplist.h"

#include <algorithm>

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
    auto it = std::find(list.rbegin(), list.rend(), item);  // the newest go first, usually
    if (it != list.rend())
        list.erase(std::next(it).base());
}

}  // namespace

void warmup_enter(SceneObject *object)
{
    objects().push_back(object);
}
void warmup_leave(SceneObject *object)
{
    leave(objects(), object);
}
void warmup_enter(Curve *curve)
{
    curves().push_back(curve);
}
void warmup_leave(Curve *curve)
{
    leave(curves(), curve);
}

const std::vector<SceneObject *> &warmup_objects()
{
    return objects();
}
const std::vector<Curve *> &warmup_curves()
{
    return curves();
}
