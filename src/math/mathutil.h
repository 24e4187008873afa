// Shared float constants, the uniform random number and the numeric integrator.
#ifndef ORVALIS_MATH_MATHUTIL_H
#define ORVALIS_MATH_MATHUTIL_H

// Everything is single precision; these are the float values the engine agrees on.
constexpr float PI = 3.14159274f;  // the float nearest to pi
constexpr float TWO_PI = PI + PI;
constexpr float HALF_PI = PI / 2.0f;
constexpr float QUARTER_PI = PI / 4.0f;  // default camera field of view
constexpr float TINY_VALUE = 1e-8f;
constexpr float RAY_EPSILON = 1e-6f;  // nearest ray parameter that counts as a hit

// rand() / RAND_MAX: uniform in [0, 1], both ends included. Never seeds the generator.
float frand();

// Returns hi when v > hi, else lo when v < lo, else v (so a NaN passes through).
inline float clamp(float v, float lo, float hi)
{
    return v > hi ? hi : (v < lo ? lo : v);
}

// Simpson's rule over [start, end] with `steps` intervals (an odd count is accepted).
// Fewer than one step integrates nothing and returns 0.
template <class F>
float integrate(F f, float start, float end, int steps)
{
    if (steps < 1)
        return 0.0f;
    float h = (end - start) / steps;
    float sum = 0.0f;
    for (int i = 0; i <= steps; i++) {
        float x = start + i * h;
        float y = f(x);
        float weight = (i == 0 || i == steps) ? 1.0f : ((i & 1) ? 4.0f : 2.0f);
        sum += weight * y * h / 3.0f;
    }
    return sum;
}

#endif
