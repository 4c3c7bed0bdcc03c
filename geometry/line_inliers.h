// The inlier count of the edge-line fit's candidate lines, over the points
// kept as two float columns.
#pragma once

#include <cmath>
#include <cstddef>
#include <opencv2/core.hpp>
#include <vector>

namespace geom {

// |(point - base) . normal| in single precision: the distance of point from
// the line through base with unit normal `normal`, as the edge-line fit and
// the corner search measure it.
inline float line_distance(const cv::Point2f& base, const cv::Point2f& normal,
                           const cv::Point2f& point) {
    return std::fabs((point.x - base.x) * normal.x + (point.y - base.y) * normal.y);
}

// The integer points of one line fit as x and y columns of floats, each the
// conversion cv::Point2f makes. A fit converts its points once and then
// counts candidate after candidate over the columns.
struct LinePoints {
    std::vector<float> x;  // size() points, then padding that never counts
    std::vector<float> y;
    size_t count = 0;

    void assign(const std::vector<cv::Point>& points);
    size_t size() const { return count; }
};

// The number of points p with line_distance(base, normal, p) < limit.
//
// Why it is exact: every point's distance is line_distance itself, the same
// single-precision operations in the same order (two differences, two
// products, one sum, the absolute value) as the test point by point, and the
// products are not fused into multiply-adds, as neither of the builds this
// loop is compiled for (plain x86-64 and AVX2) has such an instruction.
// Vector lanes only let several points take the same steps at once; each
// lane's result is the one the scalar code gets, and the count is a sum of
// whole numbers, which no order of addition changes. A distance that is not
// a number fails the test in both.
size_t count_near_line(const LinePoints& points, const cv::Point2f& base, const cv::Point2f& normal,
                       float limit);

}  // namespace geom
