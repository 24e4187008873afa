// The lists start-up warming visits: every living SceneObject and Curve. GL-free, so that curves
// can enter themselves without the engine's GL half; the warming itself is in warmup.cpp.
#ifndef ORVALIS_WARMUPLIST_H
#define ORVALIS_WARMUPLIST_H

#include <vector>

class SceneObject;
class Curve;

// Every SceneObject and Curve enters itself on construction and leaves on destruction.
void warmup_enter(SceneObject *object);
void warmup_leave(SceneObject *object);
void warmup_enter(Curve *curve);
void warmup_leave(Curve *curve);

// The living ones, oldest first.
const std::vector<SceneObject *> &warmup_objects();
const std::vector<Curve *> &warmup_curves();

#endif
