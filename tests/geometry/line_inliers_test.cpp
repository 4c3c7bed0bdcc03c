// The candidate-line count over float columns is the count of the plain
// per-point test, on random lists and on the lists where rounding decides.
#include "geometry/line_inliers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The plain reading: each point converted to float, its distance from the
// line formed and compared, one point after another.
size_t plain_count(const std::vector<cv::Point>& points, const cv::Point2f& base,
                   const cv::Point2f& normal, float limit) {
    size_t count = 0;
    for (const cv::Point& p : points) {
        if (geom::line_distance(base, normal, cv::Point2f(p)) < limit) ++count;
    }
    return count;
}

cv::Point2f unit_normal(const cv::Point2f& p, const cv::Point2f& q) {
    const float nx = q.y - p.y, ny = p.x - q.x;
    const float length = std::sqrt(nx * nx + ny * ny);
    return cv::Point2f(nx / length, ny / length);
}

void expect_same(const std::vector<cv::Point>& points, const cv::Point2f& base,
                 const cv::Point2f& normal, float limit = 3.0f) {
    geom::LinePoints columns;
    columns.assign(points);
    ASSERT_EQ(columns.size(), points.size());
    EXPECT_EQ(geom::count_near_line(columns, base, normal, limit),
              plain_count(points, base, normal, limit));
}

struct LineCase {
    const char* name;
    std::vector<cv::Point> points;
    cv::Point2f base;
    cv::Point2f normal;
};

// Failures name the case.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CountNearLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CountNearLine, MatchesThePlainCount) {
    const LineCase& c = GetParam();
    expect_same(c.points, c.base, c.normal);
}

// Integer points around the line with normal (0.6, 0.8) through the origin,
// whose distances land on 3 or round to either side of it.
std::vector<cv::Point> around_slanted_line() {
    std::vector<cv::Point> points;
    for (int x = -20; x <= 20; ++x)
        for (int y = -20; y <= 20; ++y) points.emplace_back(x, y);
    return points;
}

std::vector<cv::Point> on_a_line(int count, cv::Point origin, cv::Point step) {
    std::vector<cv::Point> points;
    for (int k = 0; k < count; ++k) points.push_back(origin + k * step);
    return points;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CountNearLine,
    ::testing::Values(
        LineCase{"empty", {}, {0, 0}, {0, 1}}, LineCase{"one point", {{1, 2}}, {0, 0}, {0, 1}},
        LineCase{"collinear, on the line",
                 on_a_line(37, {3, 4}, {2, 1}),
                 {3, 4},
                 unit_normal({3, 4}, {5, 5})},
        LineCase{"collinear, across the line", on_a_line(23, {0, -11}, {0, 1}), {0, 0}, {0, 1}},
        LineCase{"duplicates", std::vector<cv::Point>(13, cv::Point(7, 9)), {7, 6}, {0, 1}},
        LineCase{"distances of exactly 3",
                 {{0, 3}, {0, -3}, {5, 3}, {9, -3}, {1, 2}, {4, -2}},
                 {0, 0},
                 {0, 1}},
        LineCase{"rounding at 3 on a slanted line", around_slanted_line(), {0, 0}, {0.6f, 0.8f}},
        LineCase{"rounding at 3 from an offset base",
                 around_slanted_line(),
                 {0.1f, -0.3f},
                 unit_normal({1, 1}, {4, 8})},
        LineCase{"large coordinates",
                 on_a_line(19, {16777215, -16777217}, {3, 1}),
                 {16777216.0f, -16777216.0f},
                 unit_normal({16777216.0f, -16777216.0f}, {16777220.0f, -16777214.0f})},
        LineCase{"huge coordinates",
                 on_a_line(11, {2000000000, -2000000000}, {-7, 5}),
                 {2e9f, -2e9f},
                 {0.6f, 0.8f}},
        LineCase{"a normal that is not a number",
                 on_a_line(9, {0, 0}, {1, 1}),
                 {0, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0}}));

// Random lists of every length up to a few groups, with lines through two of
// their points, as the line fit draws them.
TEST(CountNearLine, MatchesThePlainCountOnRandomLists) {
    cv::RNG rng(1616);
    for (int trial = 0; trial < 400; ++trial) {
        const int n = 2 + trial % 41;
        const int spread = trial % 2 ? 40 : 640;
        std::vector<cv::Point> points;
        for (int k = 0; k < n; ++k)
            points.emplace_back(rng.uniform(-spread, spread), rng.uniform(-spread, spread));
        const cv::Point2f p1 = points[rng.uniform(0, n)];
        const cv::Point2f p2 = points[rng.uniform(0, n)];
        if (p1 == p2) continue;
        expect_same(points, p1, unit_normal(p1, p2));
        expect_same(points, p1, unit_normal(p1, p2), rng.uniform(0.0f, 50.0f));
    }
}

// A list used again after a longer one keeps no point of it.
TEST(CountNearLine, AShorterListAfterALongerOneCountsOnlyItsOwnPoints) {
    geom::LinePoints columns;
    columns.assign(on_a_line(20, {0, 0}, {1, 0}));
    columns.assign(on_a_line(3, {0, 0}, {1, 0}));
    EXPECT_EQ(columns.size(), 3u);
    EXPECT_EQ(geom::count_near_line(columns, {0, 0}, {0, 1}, 3.0f), 3u);
}

}  // namespace
