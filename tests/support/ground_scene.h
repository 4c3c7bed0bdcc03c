// Synthetic 320x240 top-view depth frames of a floor, with objects and pits,
// for the volume measurer's tests and benchmark.
#pragma once

#include <Eigen/Core>
#include <cstdint>
#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "geometry/measure_records.h"

namespace ground_scene {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using Frame = std::vector<uint16_t>;

// The volume measurer's built-in pinhole values.
CameraIntrinsics default_intrinsics();

// Every sample at the same depth (0 gives a frame without measurements).
Frame flat_frame(uint16_t depth_mm);

// The floor normal . p + d = 0 (unit normal, d < 0) seen through the pinhole:
// each pixel's ray meets the plane at the rounded depth.
Frame plane_frame(const Eigen::Vector3f& normal, float d, const CameraIntrinsics& intrinsics);

// Adds uniform integer noise in [-amplitude, amplitude] to every nonzero sample.
void add_noise(Frame& frame, int amplitude, uint64_t seed);

// Sets the samples of a rectangle (x = column, y = row) to one depth: a box
// standing on the floor when nearer, a pit when farther.
void fill_rect(Frame& frame, const cv::Rect& rect, uint16_t depth_mm);

// Sets every pixel of the list (x = column, y = row) to one depth.
void fill_pixels(Frame& frame, const std::vector<cv::Point>& pixels, uint16_t depth_mm);

// The pixels that the calibration scan visits, rows outer, x = column, y = row.
std::vector<cv::Point> scan_pixels();

// count pixels strictly inside the measured region, row by row, x = column.
std::vector<cv::Point> region_pixels(size_t count);

// Points spread over a 400 x 400 mm patch of the plane normal . p + d = 0.
std::vector<Eigen::Vector3f> plane_points(const Eigen::Vector3f& normal, float d);

// The unit normal at `angle` radians from (0, 0, 1), tilted towards +y.
Eigen::Vector3f tilted_normal(double angle);

// A fresh directory that becomes the current directory; the previous current
// directory comes back and the directory is removed on destruction.
class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

}  // namespace ground_scene
