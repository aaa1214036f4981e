#include "platform/core/StableMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace engine {
namespace {

// Our sine, cosine and tangent agree with the C library's to a float's rounding over the
// angles a game uses (the cross-target check proves they agree with themselves everywhere).
TEST(StableMath, AgreesWithTheLibraryToAFloatsLastBit) {
    for (double x = -400.0; x <= 400.0; x += 0.0137) {
        const float f = static_cast<float>(x);
        const double d = static_cast<double>(f);
        EXPECT_NEAR(stable::sin(f), static_cast<float>(std::sin(d)), 1.5e-7f) << x;
        EXPECT_NEAR(stable::cos(f), static_cast<float>(std::cos(d)), 1.5e-7f) << x;
        EXPECT_NEAR(stable::sin(d), std::sin(d), 1e-14) << x;
        EXPECT_NEAR(stable::cos(d), std::cos(d), 1e-14) << x;
        const double t = std::tan(d);
        if (std::fabs(t) < 1e3) {
            EXPECT_NEAR(stable::tan(d), t, 1e-14 * std::max(1.0, t * t)) << x;
        }
    }
}

TEST(StableMath, ExactWhereTheAnswerIs) {
    EXPECT_EQ(stable::sin(0.0), 0.0);
    EXPECT_EQ(stable::cos(0.0), 1.0);
    EXPECT_EQ(stable::sin(0.5f * static_cast<float>(M_PI)), 1.0f);
    EXPECT_EQ(stable::cos(static_cast<float>(M_PI)), -1.0f);
    EXPECT_EQ(stable::tan(0.25 * M_PI), std::tan(0.25 * M_PI));
}

TEST(StableMath, AngleAxisIsGlms) {
    const Vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, glm::normalize(Vec3(1, 2, -3))};
    for (const Vec3 axis : axes) {
        for (float a = -7.0f; a <= 7.0f; a += 0.37f) {
            const Quat ours = stable::angleAxis(a, axis), theirs = glm::angleAxis(a, axis);
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(ours[i], theirs[i], 2e-7f) << a;
        }
    }
}

}  // namespace
}  // namespace engine
