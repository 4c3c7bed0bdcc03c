// Where a camera-space point lies along a plane's normal: its plane-normal
// coordinate n . P and its signed distance n . P + d from the plane.
//
// Every stage that measures along a plane normal (plane selections, floor
// ring, side-face estimate, floor volume, plane fits) goes through these, so
// a point gets the same value wherever it is measured. The three products are
// summed as Eigen's dot() sums a 3-vector, x-term + (y-term + z-term): bit for
// bit n.dot(P), also for points that are not kept as Eigen vectors.
#pragma once

#include <Eigen/Core>
#include <cmath>
#include <opencv2/core/types.hpp>

#include "geometry/measure_records.h"

namespace geom {

// n . (x, y, z), in Eigen's order.
inline float normal_coordinate(const Eigen::Vector3f& n, float x, float y, float z) {
    return n.x() * x + (n.y() * y + n.z() * z);
}

inline float normal_coordinate(const Eigen::Vector3f& n, const Eigen::Vector3f& p) {
    return normal_coordinate(n, p.x(), p.y(), p.z());
}

inline float normal_coordinate(const Eigen::Vector3f& n, const cv::Point3f& p) {
    return normal_coordinate(n, p.x, p.y, p.z);
}

// n . P + d: positive on the side the normal points to.
inline float signed_plane_distance(const PlaneEquation& plane, const Eigen::Vector3f& p) {
    return normal_coordinate(plane.normal, p) + plane.d;
}

inline float signed_plane_distance(const PlaneEquation& plane, const cv::Point3f& p) {
    return normal_coordinate(plane.normal, p) + plane.d;
}

// |n . (x, y, z) + d|, for points kept as coordinate columns.
inline float plane_distance(const Eigen::Vector3f& n, float d, float x, float y, float z) {
    return std::fabs(normal_coordinate(n, x, y, z) + d);
}

}  // namespace geom
