// Color: an RGBA colour of four float channels, always kept within [0, 1].
#ifndef ORVALIS_MATH_COLOR_H
#define ORVALIS_MATH_COLOR_H

#include <iosfwd>
#include <type_traits>

#include "math/mathutil.h"

struct Color {
    float r, g, b, a;

    // Opaque white.
    constexpr Color() : r(1.0f), g(1.0f), b(1.0f), a(1.0f) {}
    // Grey v with alpha 1: Color(0) is opaque black, Color(1) opaque white.
    explicit Color(float v) : r(clamp(v, 0.0f, 1.0f)), g(r), b(r), a(1.0f) {}
    // Float channels, each clamped to [0, 1].
    Color(float r, float g, float b, float a)
        : r(clamp(r, 0.0f, 1.0f)),
          g(clamp(g, 0.0f, 1.0f)),
          b(clamp(b, 0.0f, 1.0f)),
          a(clamp(a, 0.0f, 1.0f))
    {
    }
    // Four integer arguments are 0..255 channels, so Color(0, 0, 0, 255) is opaque black
    // and Color(1, 1, 1, 1) is nearly black. Any float argument selects the float form:
    // write Color(1.0f, 1.0f, 1.0f, 1.0f) for opaque white.
    template <class R, class G, class B, class A,
              class = std::enable_if_t<std::is_integral<R>::value && std::is_integral<G>::value &&
                                       std::is_integral<B>::value && std::is_integral<A>::value>>
    Color(R r, G g, B b, A a)
        : r(byte_channel(r)), g(byte_channel(g)), b(byte_channel(b)), a(byte_channel(a))
    {
    }

    Color &operator+=(const Color &q);
    Color &operator-=(const Color &q);
    Color &operator*=(const Color &q);
    Color &operator*=(float s);

private:
    template <class I>
    static float byte_channel(I v)
    {
        if constexpr (std::is_signed<I>::value) {
            if (v < 0)
                return 0.0f;
        }
        if (static_cast<unsigned long long>(v) > 255)
            return 1.0f;
        return static_cast<float>(v) / 255.0f;
    }
};

// Part of the interleaved vertex layout handed to OpenGL.
static_assert(sizeof(Color) == 16, "Color is four packed floats");

// Channel-wise, then clamped (alpha included).
inline Color operator+(const Color &p, const Color &q)
{
    return Color(p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a);
}
inline Color operator-(const Color &p, const Color &q)
{
    return Color(p.r - q.r, p.g - q.g, p.b - q.b, p.a - q.a);
}
inline Color operator*(const Color &p, const Color &q)
{
    return Color(p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a);
}
// Scales red, green and blue, clamped; alpha is unchanged.
inline Color operator*(const Color &p, float s)
{
    return Color(p.r * s, p.g * s, p.b * s, p.a);
}

inline Color &Color::operator+=(const Color &q)
{
    return *this = *this + q;
}
inline Color &Color::operator-=(const Color &q)
{
    return *this = *this - q;
}
inline Color &Color::operator*=(const Color &q)
{
    return *this = *this * q;
}
inline Color &Color::operator*=(float s)
{
    return *this = *this * s;
}

inline bool operator==(const Color &p, const Color &q)
{
    return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
}
inline bool operator!=(const Color &p, const Color &q)
{
    return !(p == q);
}

// "[r g b a]"
std::ostream &operator<<(std::ostream &out, const Color &c);

#endif
