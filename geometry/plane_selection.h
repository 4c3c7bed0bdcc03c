// Selection of the grid samples that lie on a plane, and of the connected
// part of them that holds the middle of the view: the same steps for the box
// top and the floor, apart from how each measurer stores a pixel.
#pragma once

#include <Eigen/Core>
#include <cstddef>
#include <opencv2/core.hpp>
#include <vector>

#include "geometry/measure_records.h"
#include "geometry/polygon_inside.h"

namespace geom {

// How a pixel list stores a full-resolution pixel as a cv::Point.
enum class PixelOrder {
    row_in_x,     // x = row, y = column
    column_in_x,  // x = column, y = row
};

// Empties pixels and points, then visits rows 0, step, 2 step, ... below
// height (outer loop) and columns 0, step, ... below width of the row-major
// grid all_points and keeps every sample p with |n . p + d| < threshold,
// appending its pixel (in the given order) and p. Returns the number kept;
// the minimum count and its message are the caller's. A list shorter than
// width x height, or a step below 1, keeps nothing.
size_t select_points_by_plane(const std::vector<Eigen::Vector3f>& all_points, int width, int height,
                              int step, const PlaneEquation& plane, float threshold,
                              PixelOrder order, std::vector<cv::Point>& pixels,
                              std::vector<Eigen::Vector3f>& points);

// Linear index, into the quarter-resolution mask of a width x height frame
// (height / 4 rows, width / 4 columns, row-major), of the byte that the
// sample at full-resolution (row, col) marks; outside [0, rows x cols) it
// marks nothing.
using MaskIndex = long long (*)(int row, int col, int width, int height);

// The mask pixel (row / 4, col / 4); -1 when that lies outside the mask.
long long quarter_pixel_index(int row, int col, int width, int height);

// Builds the quarter-resolution mask of a width x height frame: 0, with 255
// at mask_index of every pixel. Opens and then closes it (3x3 square, the
// library's border rule), traces its outer contours and takes the first one
// that strictly holds the mask's middle (width / 8, height / 8). Keeps, in
// their order, the pixels (and their points) whose quarter-resolution
// position (column / 4, row / 4) lies strictly inside that contour; region
// receives the contour. With no such contour, or no mask, both lists and
// region end up empty.
void keep_center_region(int width, int height, PixelOrder order, MaskIndex mask_index,
                        std::vector<cv::Point>& pixels, std::vector<Eigen::Vector3f>& points,
                        std::vector<cv::Point>& region);

// The images and lists keep_center_region works in. A measurer that runs it
// frame after frame keeps one and passes it in, so that they keep their
// storage instead of being allocated anew per call; the results are the same.
struct CenterRegionBuffers {
    cv::Mat mask;
    cv::Mat closed;
    std::vector<uint8_t> morphology;
    std::vector<std::vector<cv::Point>> contours;
    cv::Mat inside;
    PolygonMapBuffers polygon_map;
};

void keep_center_region(int width, int height, PixelOrder order, MaskIndex mask_index,
                        std::vector<cv::Point>& pixels, std::vector<Eigen::Vector3f>& points,
                        std::vector<cv::Point>& region, CenterRegionBuffers& buffers);

}  // namespace geom
