// Start-up warming: scene objects and curves alive at the end of loading do their lazy first-use
// work (index arrays, buffer uploads, arc-length tables) before the first frame, not during it.
#ifndef ORVALIS_WARMUP_H
#define ORVALIS_WARMUP_H

#include <vector>

#include "orvalis/warmuplist.h"

// For every living object: its index array built, the buffer objects of its static arrays made
// and filled; for every curve: its arc-length table, when it uses one. Needs the GL context.
void prepare_loaded_content();

// One draw of each of `objects` into the back buffer, each at its own values (XFORM_LOCAL_PRS),
// so the driver builds its code for their state combinations now. Each keeps the world matrix of
// its own last render. The caller clears what they drew.
void warm_up_objects(const std::vector<SceneObject *> &objects);

// prepare_loaded_content(), then every living object drawn once; the back buffer is cleared
// (colour black, depth 1) afterwards and the GL finished.
void warm_up_loaded_content();

#endif
