// Image-line helpers that the corner search and the edge-line fits share.
#pragma once

#include <cmath>
#include <opencv2/core.hpp>

namespace boxm {

// Unit normal of the line from p to q; (0, 0) when the points coincide.
inline cv::Point2f unit_normal(const cv::Point2f& p, const cv::Point2f& q) {
    const float nx = q.y - p.y;
    const float ny = p.x - q.x;
    const float length = std::sqrt(nx * nx + ny * ny);
    if (length == 0) return cv::Point2f(0, 0);
    return cv::Point2f(nx / length, ny / length);
}

}  // namespace boxm
