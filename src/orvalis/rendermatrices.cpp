// Render-state layer: the stored world, view, projection and texture matrices, and loading them.
#include <cmath>

#include "orvalis/glext.h"
#include "orvalis/renderstate.h"
#include "orvalis/rendershadow.h"

using namespace render_shadow;

namespace {

// Written only by set_matrix (cameras reach the view matrix through it); read by the draw
// operations through get_matrix.
Matrix4x4 world_matrix;
Matrix4x4 view_matrix;
Matrix4x4 projection_matrix;
Matrix4x4 texture_matrix[TEXTURE_MATRICES];

}  // namespace

// Only stores the matrix, so GL sees nothing until load_xform_matrices. A texture number outside
// 0..7 is dropped silently, and the other types ignore number.
void set_matrix(TransformType type, const Matrix4x4 &matrix, int number)
{
    switch (type) {
    case XFORM_WORLD:
        world_matrix = matrix;
        break;
    case XFORM_VIEW:
        view_matrix = matrix;
        break;
    case XFORM_PROJECTION:
        projection_matrix = matrix;
        break;
    case XFORM_TEXTURE:
        if (number >= 0 && number < TEXTURE_MATRICES)
            texture_matrix[number] = matrix;
        break;
    }
}

Matrix4x4 get_matrix(TransformType type, int number)
{
    switch (type) {
    case XFORM_WORLD:
        return world_matrix;
    case XFORM_VIEW:
        return view_matrix;
    case XFORM_PROJECTION:
        return projection_matrix;
    case XFORM_TEXTURE:
        if (number >= 0 && number < TEXTURE_MATRICES)
            return texture_matrix[number];
        break;
    }
    // Reached for a texture number out of range: the caller gets a default-constructed matrix, not
    // an error.
    return Matrix4x4();
}

void set_matrix_mode(GLenum mode)
{
    if (!shadow.matrix_mode.keep(mode))
        glMatrixMode(mode);
}

void load_xform_matrices()
{
    // The mode is switched only when the projection changed, and before the load, because GL loads
    // into whichever matrix the mode selects.
    if (!shadow.projection.keep(projection_matrix)) {
        set_matrix_mode(GL_PROJECTION);
        load_matrix(projection_matrix);
    }
    // Selected even when the modelview turns out unchanged: the projection branch may have left
    // its own mode current, and code outside this layer counts on GL_MODELVIEW.
    set_matrix_mode(GL_MODELVIEW);
    // The product is what gets compared, so setting view or world again to equal values loads
    // nothing.
    const Matrix4x4 modelview = view_matrix * world_matrix;
    if (!shadow.modelview.keep(modelview))
        load_matrix(modelview);
}

Matrix4x4 default_projection_matrix()
{
    return create_projection_matrix(PI / 4.0f, 1.333333f, 1.0f, 1000.0f);
}

Matrix4x4 create_projection_matrix(float fov, float aspect, float near_z, float far_z)
{
    Matrix4x4 m;
    // With the default projection, fov 45 degrees and aspect 1.333333 give 60 degrees across: 1 /
    // tan(30) is about 1.732 here and 1 / tan(22.5) about 2.414 below.
    m[0][0] = 1.0f / std::tan(fov * aspect / 2.0f);
    m[1][1] = 1.0f / std::tan(fov / 2.0f);
    // near_z and far_z must differ, or this divides by zero. For 1 and 1000, q is about 1.001: eye
    // z 1 gives clip z 0, and eye z 1000 gives clip z 1000.
    const float q = far_z / (far_z - near_z);
    m[2][2] = q;
    m[2][3] = -q * near_z;
    m[3][2] = 1.0f;
    return m;
}
