// Selection of the grid samples that lie on a plane, and of the connected
// part of them that holds the middle of the view: the same steps for the box
// top and the floor, apart from how each measurer stores a pixel.
#pragma once

#include <Eigen/Core>
#include <cstddef>
#include <opencv2/core.hpp>
#include <vector>

#include "geometry/measure_records.h"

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

// mask: the caller's quarter-resolution CV_8UC1 mask with 255 at the samples.
// Opens and then closes it (3x3 rectangle), traces its outer contours and
// takes the first one that strictly holds the mask's middle (cols / 2,
// rows / 2). Keeps, in their order, the pixels (and their points) whose
// quarter-resolution position (column / 4, row / 4) lies strictly inside that
// contour, and returns the contour. With no such contour, or an empty mask,
// both lists end up empty and the result is empty.
std::vector<cv::Point> keep_center_region(const cv::Mat& mask, PixelOrder order,
                                          std::vector<cv::Point>& pixels,
                                          std::vector<Eigen::Vector3f>& points);

}  // namespace geom
