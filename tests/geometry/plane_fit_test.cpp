// The scatter matrix of the least-squares plane fit: the exact sums of the
// products about the centroid, rounded once, whatever machine forms them.
#include "geometry/plane_fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Points with integer coordinates in pairs mirrored about `centre`, so the
// centroid is exact and every sum can be formed exactly in integers.
std::vector<Eigen::Vector3f> mirrored_pairs(int count, const Eigen::Vector3i& centre, int spread) {
    std::vector<Eigen::Vector3f> points;
    for (int i = 0; i < count; ++i) {
        const Eigen::Vector3i offset((i * 37) % spread - spread / 2, (i * 53) % spread - spread / 2,
                                     (i * 11) % 7 - 3);
        points.push_back((centre + offset).cast<float>());
        points.push_back((centre - offset).cast<float>());
    }
    return points;
}

struct ScatterCase {
    const char* name;
    int pairs;
    Eigen::Vector3i centre;
    int spread;
};

class Scatter : public testing::TestWithParam<ScatterCase> {};

// Sums far beyond 2^24 are rounded once, at the end, as the exact integer
// sums rounded to float; a float accumulation would have lost their low bits.
TEST_P(Scatter, IsTheExactSumOfProductsRoundedOnce) {
    const ScatterCase& c = GetParam();
    const std::vector<Eigen::Vector3f> points = mirrored_pairs(c.pairs, c.centre, c.spread);
    const Eigen::Vector3f centroid = c.centre.cast<float>();
    int64_t exact[3][3] = {};
    for (const Eigen::Vector3f& p : points) {
        const Eigen::Vector3f q = p - centroid;
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                exact[r][k] += static_cast<int64_t>(q[r]) * static_cast<int64_t>(q[k]);
            }
        }
    }
    const Eigen::Matrix3f scatter = geom::scatter_about(points, centroid);
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(scatter(r, k), static_cast<float>(exact[r][k])) << r << ", " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clouds, Scatter,
    testing::Values(ScatterCase{"one_pair", 1, {0, 0, 1000}, 100},
                    ScatterCase{"a_frame_of_points", 4500, {-120, 80, 1200}, 640},
                    ScatterCase{"far_off_the_axis", 20000, {3000, -2500, 900}, 4000}),
    [](const testing::TestParamInfo<ScatterCase>& info) { return std::string(info.param.name); });

}  // namespace
