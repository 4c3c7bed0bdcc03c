// The row-wise inside/outside map agrees with OpenCV's per-point test.
#include "geometry/polygon_inside.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

// Row i of the map answers for the row y = i * row_step.
void expect_same_as_point_test(const std::vector<cv::Point>& polygon, int rows, int cols,
                               int row_step = 1) {
    cv::Mat map;
    // The map holds one signed byte per pixel, in the -1, 0, +1 code that pointPolygonTest gives
    // with measureDist false.
    geom::polygon_test_map(polygon, rows, cols, map, row_step);
    ASSERT_EQ(map.type(), CV_8SC1);
    ASSERT_EQ(map.cols, cols);
    // The map must cover every tested row. With 40 rows and row_step 3 it needs at least 14 rows,
    // since 13 * 3 = 39 misses row 39.
    ASSERT_GE(map.rows * row_step, rows);
    int mismatches = 0;
    // The loop stops at the first map row whose y reaches rows, so any extra map rows go
    // unchecked.
    for (int i = 0; i < map.rows && i * row_step < rows; ++i) {
        const int y = i * row_step;
        for (int x = 0; x < cols; ++x) {
            const double expected = cv::pointPolygonTest(
                polygon, cv::Point2f(static_cast<float>(x), static_cast<float>(y)), false);
            // pointPolygonTest returns exactly -1, 0 or +1 here, so the cast to int8_t loses
            // nothing.
            mismatches += map.at<int8_t>(i, x) != static_cast<int8_t>(expected);
        }
    }
    EXPECT_EQ(mismatches, 0);

    // Buffers that earlier, different polygons have used change no answer.
    static geom::PolygonMapBuffers reused;
    cv::Mat again;
    geom::polygon_test_map(polygon, rows, cols, again, row_step, reused);
    ASSERT_EQ(again.size(), map.size());
    // again != map is 255 wherever the two maps differ.
    EXPECT_EQ(cv::countNonZero(again != map), 0);
}

TEST(PolygonTestMap, MatchesPointPolygonTestOnTracedOutlines) {
    cv::RNG rng(12345);
    for (int trial = 0; trial < 40; ++trial) {
        cv::Mat mask = cv::Mat::zeros(120, 160, CV_8UC1);
        for (int blob = 0; blob < 6; ++blob) {
            std::vector<cv::Point> poly;
            for (int k = 0; k < 5; ++k)
                poly.emplace_back(rng.uniform(-5, 165), rng.uniform(-5, 125));
            cv::fillConvexPoly(mask, poly, cv::Scalar(255));
            // Odd trials cut black circles out and even ones add white disks, giving concave,
            // holed and split outlines.
            cv::circle(mask, cv::Point(rng.uniform(0, 160), rng.uniform(0, 120)),
                       rng.uniform(1, 30), cv::Scalar(trial % 2 ? 0 : 255), cv::FILLED);
        }
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        for (const auto& contour : contours) expect_same_as_point_test(contour, 120, 160);
    }
}

TEST(PolygonTestMap, MatchesOnCrossingPolygonsReachingPastTheMap) {
    cv::RNG rng(777);
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<cv::Point> polygon;
        const int vertices = rng.uniform(3, 12);
        for (int k = 0; k < vertices; ++k)
            polygon.emplace_back(rng.uniform(-40, 80), rng.uniform(-30, 70));
        expect_same_as_point_test(polygon, 40, 50);
        // Row steps from 1 to 5.
        expect_same_as_point_test(polygon, 40, 50, 1 + trial % 5);
    }
}

TEST(PolygonTestMap, MatchesOnHandMadePolygonsAndDegenerateOnes) {
    expect_same_as_point_test({cv::Point(10, 10), cv::Point(50, 12), cv::Point(30, 40)}, 60, 60);
    expect_same_as_point_test(
        {cv::Point(5, 5), cv::Point(40, 5), cv::Point(40, 30), cv::Point(20, 18), cv::Point(5, 30)},
        40, 50);
    expect_same_as_point_test({cv::Point(-20, -10), cv::Point(90, 15), cv::Point(10, 70)}, 60, 60);
    // Degenerate input: a single point here and a two-point segment next.
    expect_same_as_point_test({cv::Point(7, 7)}, 15, 15);
    expect_same_as_point_test({cv::Point(3, 3), cv::Point(12, 3)}, 15, 15);
    cv::Mat map;
    // An empty polygon must mark all 16 cells as outside.
    geom::polygon_test_map({}, 4, 4, map);
    EXPECT_EQ(cv::countNonZero(map == -1), 16);
}

}  // namespace
