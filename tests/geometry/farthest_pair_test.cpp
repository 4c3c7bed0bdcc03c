// The farthest pair is the pair the plain scan of all pairs ends on, ties
// and float rounding included.
#include "geometry/farthest_pair.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

// The plain reading: every pair in order, a strictly greater float distance
// replaces the best.
geom::FarthestPair plain_scan(const std::vector<cv::Point>& points) {
    geom::FarthestPair best;
    const int n = static_cast<int>(points.size());
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const float distance = static_cast<float>(cv::norm(points[i] - points[j]));
            if (distance > best.distance) best = {i, j, distance};
        }
    }
    return best;
}

void expect_same(const std::vector<cv::Point>& points) {
    const geom::FarthestPair expected = plain_scan(points);
    const geom::FarthestPair actual = geom::farthest_pair(points);
    EXPECT_EQ(actual.first, expected.first);
    EXPECT_EQ(actual.second, expected.second);
    EXPECT_EQ(actual.distance, expected.distance);
}

// Outlines as the region step traces them, on random blob masks.
TEST(FarthestPair, MatchesThePlainScanOnTracedOutlines) {
    cv::RNG rng(4242);
    for (int trial = 0; trial < 150; ++trial) {
        cv::Mat mask = cv::Mat::zeros(120, 160, CV_8UC1);
        std::vector<cv::Point> poly;
        for (int k = 0; k < 4 + trial % 5; ++k)
            poly.emplace_back(rng.uniform(0, 160), rng.uniform(0, 120));
        cv::fillConvexPoly(mask, poly, cv::Scalar(255));
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        for (const std::vector<cv::Point>& contour : contours) expect_same(contour);
    }
}

// Squares and lattices: many pairs share the largest distance, and nearby
// squared distances round to one float at large coordinates.
struct PointSet {
    const char* name;
    std::vector<cv::Point> points;
};

class FarthestPairTies : public ::testing::TestWithParam<PointSet> {};

TEST_P(FarthestPairTies, MatchesThePlainScan) { expect_same(GetParam().points); }

std::vector<cv::Point> lattice(int side, int spacing, cv::Point origin) {
    std::vector<cv::Point> points;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            points.emplace_back(origin.x + x * spacing, origin.y + y * spacing);
    return points;
}

INSTANTIATE_TEST_SUITE_P(
    Sets, FarthestPairTies,
    ::testing::Values(
        PointSet{"empty", {}}, PointSet{"one point", {{3, 4}}},
        PointSet{"coincident points", {{5, 5}, {5, 5}, {5, 5}}},
        PointSet{"square corners", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        PointSet{"lattice", lattice(9, 3, {2, 1})},
        PointSet{"far lattice", lattice(6, 20011, {-50000, 70000})},
        PointSet{"huge coordinates", {{-1000000, 3}, {999999, -2}, {1000000, 2}, {-999999, -3}}},
        PointSet{"negative", {{-5, -7}, {-1, -1}, {-9, -3}, {-2, -8}}},
        PointSet{"largest coordinates of the 32-bit scan",
                 {{-16383, -16383}, {16383, 16383}, {16383, -16383}, {-16383, 16383}}},
        PointSet{"just past them",
                 {{-16384, -16384}, {16384, 16384}, {16384, -16384}, {-16384, 16384}}},
        PointSet{"one coordinate past them", {{-16384, 5}, {16383, -16383}, {0, 16383}}}));

// Random points spread wide, where float rounding of the distances merges
// neighbouring squared distances.
TEST(FarthestPair, MatchesThePlainScanOnWideRandomPoints) {
    cv::RNG rng(77);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<cv::Point> points;
        const int spread = trial % 3 == 0 ? 200 : (trial % 3 == 1 ? 60000 : 3000000);
        for (int k = 0; k < 2 + trial % 40; ++k)
            points.emplace_back(rng.uniform(-spread, spread), rng.uniform(-spread, spread));
        if (trial % 4 == 0) points.push_back(points.front());  // a repeated point
        expect_same(points);
    }
}

// Points as far apart as the 32-bit scan takes them: distances up to about
// 46000, where many neighbouring squared distances round to one float.
TEST(FarthestPair, MatchesThePlainScanAtTheEdgeOfThe32BitScan) {
    cv::RNG rng(1616);
    for (int trial = 0; trial < 100; ++trial) {
        std::vector<cv::Point> points;
        for (int k = 0; k < 2 + 3 * trial; ++k)
            points.emplace_back(rng.uniform(-16383, 16384), rng.uniform(-16383, 16384));
        expect_same(points);
    }
}

}  // namespace
