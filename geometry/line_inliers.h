// The inlier count of the edge-line fit's candidate lines, over the points
// kept as two float columns.
#pragma once

#include <cstddef>
#include <opencv2/core.hpp>
#include <vector>

namespace geom {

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

// The number of points p with
//   |(p.x - base.x) * normal.x + (p.y - base.y) * normal.y| < limit,
// the distance the measurer's point_line_distance gives for the point.
//
// Why it is exact: every point's distance is formed by the same
// single-precision operations in the same order as that distance (two
// differences, two products, one sum, the absolute value), and the products
// are not fused into multiply-adds, as neither of the builds this loop is
// compiled for (plain x86-64 and AVX2) has such an instruction. Vector lanes
// only let several points take the same steps at once; each lane's result is
// the one the scalar code gets, and the count is a sum of whole numbers,
// which no order of addition changes. A distance that is not a number fails
// the test in both.
size_t count_near_line(const LinePoints& points, const cv::Point2f& base, const cv::Point2f& normal,
                       float limit);

}  // namespace geom
