#include "platform/core/StableMath.h"

#include <cmath>

namespace engine::stable {

namespace {

// π/2 in three parts (Cody and Waite): k · part is exact for the k a game meets, so the
// reduction x − k·π/2 loses nothing.
constexpr double kPio2Hi = 1.5707963267341256e+00;   // the first 33 bits of π/2
constexpr double kPio2Mid = 6.0771005065061922e-11;  // the next 33
constexpr double kPio2Lo = 2.0222662487959506e-21;   // the rest
constexpr double kTwoOverPi = 6.3661977236758138e-01;

/// x − k·π/2 with k the nearest integer to x·2/π, and k mod 4.
double reduce(double x, int& quadrant) {
    const double k = std::nearbyint(x * kTwoOverPi);
    quadrant = static_cast<int>(static_cast<long long>(k) & 3);
    return ((x - k * kPio2Hi) - k * kPio2Mid) - k * kPio2Lo;
}

// Taylor series on |r| ≤ π/4: the first term left out is below 2⁻⁶⁰ of the result.
double sinPoly(double r) {
    const double r2 = r * r;
    double p = 1.0 / 355687428096000.0;  // 1/17!
    p = p * r2 - 1.0 / 1307674368000.0;  // 1/15!
    p = p * r2 + 1.0 / 6227020800.0;     // 1/13!
    p = p * r2 - 1.0 / 39916800.0;       // 1/11!
    p = p * r2 + 1.0 / 362880.0;         // 1/9!
    p = p * r2 - 1.0 / 5040.0;           // 1/7!
    p = p * r2 + 1.0 / 120.0;            // 1/5!
    p = p * r2 - 1.0 / 6.0;              // 1/3!
    return r + r * r2 * p;
}

double cosPoly(double r) {
    const double r2 = r * r;
    double p = 1.0 / 6402373705728000.0;  // 1/18!
    p = p * r2 - 1.0 / 20922789888000.0;  // 1/16!
    p = p * r2 + 1.0 / 87178291200.0;     // 1/14!
    p = p * r2 - 1.0 / 479001600.0;       // 1/12!
    p = p * r2 + 1.0 / 3628800.0;         // 1/10!
    p = p * r2 - 1.0 / 40320.0;           // 1/8!
    p = p * r2 + 1.0 / 720.0;             // 1/6!
    p = p * r2 - 1.0 / 24.0;              // 1/4!
    p = p * r2 + 0.5;                     // 1/2!
    return 1.0 - r2 * p;
}

}  // namespace

double sin(double x) {
    int q;
    const double r = reduce(x, q);
    switch (q) {
        case 0:
            return sinPoly(r);
        case 1:
            return cosPoly(r);
        case 2:
            return -sinPoly(r);
        default:
            return -cosPoly(r);
    }
}

double cos(double x) {
    int q;
    const double r = reduce(x, q);
    switch (q) {
        case 0:
            return cosPoly(r);
        case 1:
            return -sinPoly(r);
        case 2:
            return -cosPoly(r);
        default:
            return sinPoly(r);
    }
}

double tan(double x) {
    int q;
    const double r = reduce(x, q);
    const double s = sinPoly(r), c = cosPoly(r);
    return q % 2 ? -c / s : s / c;
}

float sin(float x) {
    return static_cast<float>(sin(static_cast<double>(x)));
}
float cos(float x) {
    return static_cast<float>(cos(static_cast<double>(x)));
}
float tan(float x) {
    return static_cast<float>(tan(static_cast<double>(x)));
}

Quat angleAxis(float angleRadians, Vec3 axis) {
    const float half = angleRadians * 0.5f;
    const float s = sin(half);
    return Quat(cos(half), axis.x * s, axis.y * s, axis.z * s);
}

}  // namespace engine::stable
