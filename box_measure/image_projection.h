// Pinhole projection of camera-space points into the depth image, as the box
// measurer's height and drawing stages use it.
#pragma once

#include <cmath>
#include <opencv2/core.hpp>

#include "geometry/measure_records.h"

namespace boxm {

// (X / Z * fx + cx, Y / Z * fy + cy) in single precision, the division first.
inline cv::Point2f project_to_image(const cv::Point3f& p, const CameraIntrinsics& in) {
    return cv::Point2f(p.x / p.z * in.fx + in.cx, p.y / p.z * in.fy + in.cy);
}

// True when the position can become an integer pixel: finite and far inside
// the int range, so rounding and the drawing and polygon calls stay defined.
inline bool is_pixel_position(const cv::Point2f& p) {
    constexpr float kLimit = 1.0e7f;
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < kLimit &&
           std::fabs(p.y) < kLimit;
}

inline cv::Point round_to_pixel(const cv::Point2f& p) { return {cvRound(p.x), cvRound(p.y)}; }

}  // namespace boxm
