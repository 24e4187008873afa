// Text output of vectors and colours.
#include <ostream>

#include "math/color.h"
#include "math/vector2.h"
#include "math/vector3.h"
#include "math/vector4.h"

// Writes the components in declaration order inside square brackets with single spaces between
// them, so a Vector2 of 1 and 2 prints as [1 2]. Precision follows the stream's settings, and no
// line end is added.
std::ostream &operator<<(std::ostream &out, const Vector2 &v)
{
    return out << "[" << v.x << " " << v.y << "]";
}

std::ostream &operator<<(std::ostream &out, const Vector3 &v)
{
    return out << "[" << v.x << " " << v.y << " " << v.z << "]";
}

std::ostream &operator<<(std::ostream &out, const Vector4 &v)
{
    return out << "[" << v.x << " " << v.y << " " << v.z << " " << v.w << "]";
}

std::ostream &operator<<(std::ostream &out, const Color &c)
{
    return out << "[" << c.r << " " << c.g << " " << c.b << " " << c.a << "]";
}
