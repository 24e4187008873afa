// Start-up warming: scene objects and curves alive at the end of loading do their lazy first-use
// work (index arrays, buffer uploads, arc-length tables) before the first frame, not during it.
#ifndef ORVALIS_WARMUP_H
#define ORVALIS_WARMUP_H

class SceneObject;
class Curve;

// Every SceneObject and Curve enters itself on construction and leaves on destruction.
void warmup_enter(SceneObject *object);
void warmup_leave(SceneObject *object);
void warmup_enter(Curve *curve);
void warmup_leave(Curve *curve);

// For every living object: its index array built, the buffer objects of its static arrays made
// and filled; for every curve: its arc-length table, when it uses one. Needs the GL context.
void warm_up_loaded_content();

#endif
