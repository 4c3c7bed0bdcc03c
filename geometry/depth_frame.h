// Frame preparation and back-projection shared by the box and volume measurers.
#pragma once

#include <Eigen/Core>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "geometry/measure_records.h"

namespace geom {

// gradient = |Sobel x| + |Sobel y| (kernel 5, reflected border, CV_16S,
// saturating) of a width x height frame, read in place without a copy.
// gradient's buffer is reused when it already has the right size and type
// (cv::Mat::create); a frame without rows or columns leaves it empty.
// prepared_frame.h computes the same image within the whole preparation.
void depth_gradient(const uint16_t* depth, int width, int height, cv::Mat& gradient);

// View-only spike filter: a sample more than 300 mm above the integer mean of
// its in-frame 3x3 block (itself included) becomes 0. Reads only the input.
// filtered becomes CV_16UC1, height x width (its buffer reused as above).
void spike_filter(const uint16_t* depth, int width, int height, cv::Mat& filtered);

// Grey BGR view of a 16-bit one-channel frame: min-max normalised to
// 0..255, converted to 8 bits and turned to three channels, exactly as the
// library's normalisation and 8-bit conversion give it, in one pass and
// without a thread pool. Empty for an empty frame or one of another type.
void minmax_gray_view(const cv::Mat& depth16, cv::Mat& view);

// Grey levels of a 16-bit one-channel frame: min-max normalised to 0..255
// and converted to 8 bits, as the library's normalisation and 8-bit
// conversion give them where they use a fused multiply-add, on every
// processor. levels becomes CV_8UC1; empty for an empty frame or one of
// another type.
void minmax_gray_levels(const cv::Mat& depth16, cv::Mat& levels);

// 1/f in double, rounded to float; 0 for a focal length that is 0 or not
// finite, so no pixel turns into an infinite or undefined point.
float focal_reciprocal(float f);

// points = one camera-space point per pixel, row-major; x = z (u - cx) / fx,
// y = z (v - cy) / fy in single precision, as (z * (u - cx)) * (1 / fx); a 0
// sample gives (0, 0, 0) up to the sign of each zero.
void back_project(const uint16_t* depth, int width, int height, const CameraIntrinsics& in,
                  std::vector<Eigen::Vector3f>& points);

}  // namespace geom
