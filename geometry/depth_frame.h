// Frame preparation and back-projection shared by the box and volume measurers.
#pragma once

#include <Eigen/Core>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "geometry/measure_records.h"

namespace geom {

// gradient = |Sobel x| + |Sobel y| (kernel 5, reflected border, CV_16S,
// saturating) of a width x height frame, read in place without a copy. The
// buffers of filtered and gradient are reused when already the right size;
// a frame without rows or columns leaves them empty.
void depth_gradient(const uint16_t* depth, int width, int height, cv::Mat& gradient);

// View-only spike filter: a sample more than 300 mm above the integer mean of
// its in-frame 3x3 block (itself included) becomes 0. Reads only the input.
// filtered becomes CV_16UC1, height x width.
void spike_filter(const uint16_t* depth, int width, int height, cv::Mat& filtered);

// Grey BGR view of a 16-bit frame, min-max stretched to 0..255 exactly as a
// min-max normalisation rounds; empty for an empty frame.
void minmax_gray_view(const cv::Mat& depth16, cv::Mat& view);

// 1/f in double, rounded to float; 0 for a focal length that is 0 or not
// finite, so no pixel turns into an infinite or undefined point.
float focal_reciprocal(float f);

// points = one camera-space point per pixel, row-major; x = z (u - cx) / fx,
// y = z (v - cy) / fy in single precision, as (z * (u - cx)) * (1 / fx); a 0
// sample gives (0, 0, 0) up to the sign of each zero.
void back_project(const uint16_t* depth, int width, int height, const CameraIntrinsics& in,
                  std::vector<Eigen::Vector3f>& points);

}  // namespace geom
