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

const GLvoid *at(std::uintptr_t base, std::size_t offset)
{
    return reinterpret_cast<const GLvoid *>(base + offset);
}

// Where the array pointers last pointed: a buffer name and an address (an offset when the name
// is not 0). Valid only within the render-state epoch it was set in. Written only by the draws.
struct PointerState {
    unsigned epoch = 0;
    unsigned buffer = 0;
    std::uintptr_t address = 0;

    bool keep(unsigned b, std::uintptr_t a)
    {
        const unsigned now = render_state_epoch();
        if (epoch == now && buffer == b && address == a)
            return true;
        epoch = now;
        buffer = b;
        address = a;
        return false;
    }
};
PointerState vertex_pointers;
PointerState texcoord_pointer[TEXCOORD_UNITS];

// Sets up the client arrays for one draw: the three vertex arrays, and texture coordinates for
// each of units 0..3 that may have its texture on (the others are switched off).
void begin_arrays(const VertexArray &vertices)
{
    load_xform_matrices();

    const bool use_buffer = !vertices.get_dynamic() && get_system_capabilities().vertex_buffers;

    set_client_array(GL_VERTEX_ARRAY, true);
    set_client_array(GL_COLOR_ARRAY, true);
    set_client_array(GL_NORMAL_ARRAY, true);

    // With the buffer bound, the "pointers" are byte offsets into it.
    std::uintptr_t base = 0;
    unsigned buffer = 0;
    if (use_buffer) {
        buffer = vertices.get_buffer_object();
        bind_buffer(GL_ARRAY_BUFFER_ARB, buffer);
    } else {
        if (gl_bind_buffer)
            bind_buffer(GL_ARRAY_BUFFER_ARB, 0);
        base = reinterpret_cast<std::uintptr_t>(vertices.get_data());
    }

    if (!vertex_pointers.keep(buffer, base)) {
        glVertexPointer(3, GL_FLOAT, STRIDE, at(base, POS_OFFSET));
        glNormalPointer(GL_FLOAT, STRIDE, at(base, NORMAL_OFFSET));
        glColorPointer(4, GL_FLOAT, STRIDE, at(base, COLOR_OFFSET));
    }

    for (int u = 0; u < TEXCOORD_UNITS; ++u) {
        if (!texture_unit_maybe_enabled(u)) {
            set_client_texcoords(u, false);
            continue;
        }
        set_client_texcoords(u, true);
        const std::uintptr_t address =
            base + TEX_OFFSET + sizeof(TexCoord) * get_texture_coord_index(u);
        if (!texcoord_pointer[u].keep(buffer, address)) {
            select_client_unit(u);
            glTexCoordPointer(2, GL_FLOAT, STRIDE, at(address, 0));
        }
    }
}

}  // namespace

void draw(const VertexArray &vertices)
{
    begin_arrays(vertices);
    glDrawArrays(get_primitive_type(), 0, GLsizei(vertices.get_count()));
}

void draw(const VertexArray &vertices, const IndexArray &indices)
{
    begin_arrays(vertices);
    const bool use_buffer = !indices.get_dynamic() && get_system_capabilities().vertex_buffers;
    const GLvoid *first = indices.get_data();
    if (use_buffer) {
        bind_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, indices.get_buffer_object());
        first = nullptr;  // offset 0 in the bound buffer
    } else if (gl_bind_buffer) {
        bind_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }
    glDrawElements(get_primitive_type(), GLsizei(indices.get_count()), GL_UNSIGNED_SHORT, first);
}
