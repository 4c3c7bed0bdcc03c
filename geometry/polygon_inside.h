// Inside/outside test of a closed integer polygon for every pixel of a grid.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace geom {

// inside becomes CV_8SC1, rows x cols: for every pixel (x = column, y = row)
// the value that cv::pointPolygonTest(polygon, (x, y), false) returns
// (1 strictly inside, 0 on the outline, -1 outside), found row by row rather
// than pixel by pixel.
void polygon_test_map(const std::vector<cv::Point>& polygon, int rows, int cols, cv::Mat& inside);

}  // namespace geom
