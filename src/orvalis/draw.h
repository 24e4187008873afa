// The two geometry draw operations: a vertex array in element order, or through 16-bit indices.
#ifndef ORVALIS_DRAW_H
#define ORVALIS_DRAW_H

#include "orvalis/geometry.h"

// Both load the render-state matrices, set up the interleaved client arrays (from the buffer
// object for a static array, from client memory otherwise) and draw with the render-state
// primitive mode. Texture coordinates are given to units 0..3 unless a unit's texture is known
// to be off. Static indices are read from their element buffer, dynamic ones from client
// memory. Through the render-state layer only changes reach GL: the arrays, pointers and
// bindings stay set after a draw for the next one. Nothing is allocated and nothing is reported.
void draw(const VertexArray &vertices);
void draw(const VertexArray &vertices, const IndexArray &indices);

#endif
