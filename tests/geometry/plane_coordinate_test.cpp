// The plane-normal coordinate and signed plane distance are Eigen's dot()
// bit for bit, also on vectors where the order of the three additions
// decides the result.
#include "geometry/plane_coordinate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <opencv2/core.hpp>

namespace {

uint32_t bits_of(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Same bits, or both not a number (whose payload no one reads).
::testing::AssertionResult same_float(float expected, float actual) {
    if (bits_of(expected) == bits_of(actual) || (std::isnan(expected) && std::isnan(actual)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::hexfloat << "expected " << expected << ", got " << actual;
}

struct AwkwardCase {
    const char* name;
    Eigen::Vector3f n;
    Eigen::Vector3f p;
    float d;
    // The sum (x + y) + z gives other bits than Eigen's x + (y + z).
    bool orders_differ;
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

const AwkwardCase kCases[] = {
    {"cancelling x and y", {1, 1, 1}, {1.0e8f, -1.0e8f, 1.0f}, 0.0f, true},
    {"cancelling y and z", {1, 1, 1}, {1.0f, 1.0e8f, -1.0e8f}, 0.0f, true},
    {"overflow of x + y only", {1, 1, 1}, {kMax, kMax, -kMax}, 0.0f, true},
    {"floor ring value in its last bit",
     {-0.000313355f, 0.156604f, 0.987661f},
     {-140.060745f, 606.116211f, 1244.0f},
     -935.178f,
     true},
    {"unit normal, box top point",
     {0.0124f, 0.1565f, 0.9876f},
     {101.25f, -56.75f, 998.0f},
     -900.5f,
     false},
    {"pixel without depth", {0.3f, -0.4f, 0.866f}, {-0.0f, -0.0f, 0.0f}, -935.0f, false},
    {"all products negative zero", {0.0f, 0.0f, 0.0f}, {-1.0f, -2.0f, -3.0f}, -0.0f, false},
    {"subnormal products", {kTiny, 1.0e-30f, 1.0e-30f}, {1.0f, 1.0e-10f, -1.0e-10f}, 0.0f, false},
    {"infinite coordinate", {0.5f, 0.5f, 0.7071f}, {kInf, 1.0f, 2.0f}, -1.0f, false},
    {"infinities that cancel", {1, 1, 1}, {kInf, -kInf, 1.0f}, 0.0f, false},
    {"not a number", {1, 1, 1}, {std::nanf(""), 1.0f, 2.0f}, 0.0f, false},
};

class PlaneCoordinateAwkward : public ::testing::TestWithParam<AwkwardCase> {};

TEST_P(PlaneCoordinateAwkward, IsEigensDotBitForBit) {
    const AwkwardCase& c = GetParam();
    const float eigen = c.n.dot(c.p);
    EXPECT_TRUE(same_float(eigen, geom::normal_coordinate(c.n, c.p)));
    EXPECT_TRUE(same_float(eigen, geom::normal_coordinate(c.n, c.p.x(), c.p.y(), c.p.z())));
    EXPECT_TRUE(
        same_float(eigen, geom::normal_coordinate(c.n, cv::Point3f(c.p.x(), c.p.y(), c.p.z()))));

    const PlaneEquation plane{c.n, c.d};
    EXPECT_TRUE(same_float(eigen + c.d, geom::signed_plane_distance(plane, c.p)));
    EXPECT_TRUE(same_float(
        eigen + c.d, geom::signed_plane_distance(plane, cv::Point3f(c.p.x(), c.p.y(), c.p.z()))));
    EXPECT_TRUE(same_float(std::fabs(eigen + c.d),
                           geom::plane_distance(c.n, c.d, c.p.x(), c.p.y(), c.p.z())));

    // The table holds rows where summing left to right would be caught.
    const float left_to_right = c.n.x() * c.p.x() + c.n.y() * c.p.y() + c.n.z() * c.p.z();
    EXPECT_EQ(!same_float(eigen, left_to_right), c.orders_differ);
}

INSTANTIATE_TEST_SUITE_P(Table, PlaneCoordinateAwkward, ::testing::ValuesIn(kCases));

// Camera-space points and unit normals of every size and sign, including
// exponents far outside a depth frame's.
TEST(PlaneCoordinate, IsEigensDotOnManyRandomVectors) {
    cv::RNG rng(20261212);
    auto component = [&rng](int min_exp, int max_exp) {
        const float mantissa = static_cast<float>(rng.uniform(-1.0, 1.0));
        return std::ldexp(mantissa, rng.uniform(min_exp, max_exp + 1));
    };
    int mismatches = 0;
    int order_matters = 0;
    for (int i = 0; i < 200000; ++i) {
        const bool wide = i % 4 == 0;
        const Eigen::Vector3f n =
            wide ? Eigen::Vector3f(component(-60, 60), component(-60, 60), component(-60, 60))
                 : Eigen::Vector3f(component(-12, 0), component(-12, 0), component(-12, 0))
                       .normalized();
        const Eigen::Vector3f p =
            wide ? Eigen::Vector3f(component(-60, 60), component(-60, 60), component(-60, 60))
                 : Eigen::Vector3f(component(0, 11), component(0, 11), component(0, 11));
        const float d = component(0, 11);
        const PlaneEquation plane{n, d};
        mismatches += !same_float(n.dot(p), geom::normal_coordinate(n, p));
        mismatches += !same_float(n.dot(p) + d, geom::signed_plane_distance(plane, p));
        order_matters += !same_float(n.dot(p), n.x() * p.x() + n.y() * p.y() + n.z() * p.z());
    }
    EXPECT_EQ(mismatches, 0);
    // The draws reach sums where the order of the additions shows.
    EXPECT_GT(order_matters, 1000);
}

}  // namespace
