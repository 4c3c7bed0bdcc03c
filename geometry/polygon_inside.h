// Inside/outside test of a closed integer polygon for every pixel of a grid.
#pragma once

#include <opencv2/core.hpp>
#include <utility>
#include <vector>

namespace geom {

// inside becomes CV_8SC1, rows x cols: for every pixel (x = column, y = row)
// the value that cv::pointPolygonTest(polygon, (x, y), false) returns
// (1 strictly inside, 0 on the outline, -1 outside), found row by row rather
// than pixel by pixel. With row_step above 1 only every row_step-th row is
// tested: row i of inside holds the answers of the row y = i * row_step.
void polygon_test_map(const std::vector<cv::Point>& polygon, int rows, int cols, cv::Mat& inside,
                      int row_step = 1);

// The working lists of polygon_test_map. A caller that maps polygons frame
// after frame keeps one and passes it in, so that the lists keep their
// capacity instead of being allocated anew per call; the answers are the same.
struct PolygonMapBuffers {
    // One edge (v0, v) of the polygon and the rows it can matter for.
    struct Edge {
        cv::Point v0, v;
        int first_row, last_row;  // min and max of the two rows
    };
    std::vector<Edge> edges;
    std::vector<const Edge*> active;
    std::vector<int> ends;
    std::vector<std::pair<long long, long long>> outline;
};

void polygon_test_map(const std::vector<cv::Point>& polygon, int rows, int cols, cv::Mat& inside,
                      int row_step, PolygonMapBuffers& buffers);

}  // namespace geom
