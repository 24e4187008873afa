// Start-up warming: scene objects and curves alive at the end of loading do their lazy first-use
// work (index arrays, buffer uploads, arc-length tables) before the first frame, not during it.
#ifndef ORVALIS_WARMUP_H
#define ORVALIS_WARMUP_H

#include "orvalis/warmuplist.h"

// For every living object: its index array built, the buffer objects of its static arrays made
// and filled; for every curve: its arc-length table, when it uses one. Needs the GL context.
void warm_up_loaded_content();

#endif
