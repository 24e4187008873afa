// The two geometry draw operations: a vertex array in element order, or through 16-bit indices.
#ifndef ORVALIS_DRAW_H
#define ORVALIS_DRAW_H

#include "orvalis/geometry.h"

// Both load the render-state matrices, set up the interleaved client arrays for one call (from the
// buffer object for a static array, from client memory otherwise), draw with the render-state
// primitive mode and tear every client array and the array-buffer binding down again.
// Indices always come from client memory. Nothing is allocated and nothing is reported.
void draw(const VertexArray &vertices);
void draw(const VertexArray &vertices, const IndexArray &indices);

#endif
