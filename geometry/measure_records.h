// Plain records that both measurers share: the camera's pinhole values and a
// plane in camera coordinates (millimetres).
#pragma once

#include <Eigen/Core>

// Pinhole values of the depth image, in pixels, as the camera reports them.
struct CameraIntrinsics {
    float fx;
    float fy;
    float cx;  // principal point: column
    float cy;  // principal point: row
};

// normal · p + d = 0 for every point p of the plane. The owner zeroes it.
struct PlaneEquation {
    Eigen::Vector3f normal;
    float d;
};
