// The two geometry draw operations over interleaved 56-byte vertices.
#include "orvalis/draw.h"

#include <cstddef>
#include <cstdint>

#include "orvalis/glext.h"
#include "orvalis/renderstate.h"
#include "orvalis/syscaps.h"

namespace {

// Byte offsets inside a Vertex, as OpenGL reads them.
const std::size_t POS_OFFSET = offsetof(Vertex, pos);
const std::size_t NORMAL_OFFSET = offsetof(Vertex, normal);
const std::size_t COLOR_OFFSET = offsetof(Vertex, color);
const std::size_t TEX_OFFSET = offsetof(Vertex, tex);
const GLsizei STRIDE = sizeof(Vertex);

const GLvoid *at(std::uintptr_t base, std::size_t offset) {
    return reinterpret_cast<const GLvoid *>(base + offset);
}

void select_client_unit(int u) {
    if (gl_client_active_texture)
        gl_client_active_texture(GL_TEXTURE0_ARB + u);
}

// Sets up every client array for one draw; returns whether the array buffer was bound.
bool begin_arrays(const VertexArray &vertices) {
    load_xform_matrices();

    const bool use_buffer = !vertices.get_dynamic() && get_system_capabilities().vertex_buffers;

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);

    // With the buffer bound, the "pointers" are byte offsets into it.
    std::uintptr_t base = 0;
    if (use_buffer)
        gl_bind_buffer(GL_ARRAY_BUFFER_ARB, vertices.get_buffer_object());
    else
        base = reinterpret_cast<std::uintptr_t>(vertices.get_data());

    glVertexPointer(3, GL_FLOAT, STRIDE, at(base, POS_OFFSET));
    glNormalPointer(GL_FLOAT, STRIDE, at(base, NORMAL_OFFSET));
    glColorPointer(4, GL_FLOAT, STRIDE, at(base, COLOR_OFFSET));

    for (int u = 0; u < TEXCOORD_UNITS; ++u) {
        select_client_unit(u);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, STRIDE,
                          at(base, TEX_OFFSET + sizeof(TexCoord) * get_texture_coord_index(u)));
    }
    return use_buffer;
}

// Leaves no client array and no array-buffer binding behind for the next draw.
void end_arrays(bool used_buffer) {
    if (used_buffer)
        gl_bind_buffer(GL_ARRAY_BUFFER_ARB, 0);

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    for (int u = 0; u < TEXCOORD_UNITS; ++u) {
        select_client_unit(u);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

} // namespace

void draw(const VertexArray &vertices) {
    const bool used_buffer = begin_arrays(vertices);
    glDrawArrays(get_primitive_type(), 0, GLsizei(vertices.get_count()));
    end_arrays(used_buffer);
}

void draw(const VertexArray &vertices, const IndexArray &indices) {
    const bool used_buffer = begin_arrays(vertices);
    glDrawElements(get_primitive_type(), GLsizei(indices.get_count()), GL_UNSIGNED_SHORT,
                   indices.get_data());
    end_arrays(used_buffer);
}
