/*
 * Builds and edits synthetic depth frames stored row-major as kWidth x kHeight samples, where 0
 * means no measurement, plus point sets and normals that describe floor planes. plane_frame
 * renders a plane through the pinhole intrinsics, and add_noise, fill_rect and fill_pixels then
 * change samples in place. Every editor writes through index_of, so positions are given as column,
 * then row. scan_pixels and region_pixels list pixel positions for tests to fill or inspect, and
 * ScopedWorkDir moves the process into a fresh temporary directory for the object's lifetime.
 */
#include "tests/support/ground_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

namespace ground_scene {

namespace {

// Corner points (x = column, y = row) of the polygon that region_pixels tests against.
const std::vector<cv::Point> kRegion = {{100, 68}, {225, 65}, {232, 190}, {100, 190}};

// Row-major offset; the caller keeps col within 0..kWidth-1 and row within 0..kHeight-1.
size_t index_of(int col, int row) { return static_cast<size_t>(row) * kWidth + col; }

}  // namespace

CameraIntrinsics default_intrinsics() { return {173.59781f, 173.63875f, 160.30678f, 115.420044f}; }

Frame flat_frame(uint16_t depth_mm) {
    return Frame(static_cast<size_t>(kWidth) * kHeight, depth_mm);
}

Frame plane_frame(const Eigen::Vector3f& normal, float d, const CameraIntrinsics& in) {
    Frame frame(static_cast<size_t>(kWidth) * kHeight, 0);
    for (int v = 0; v < kHeight; ++v) {
        for (int u = 0; u < kWidth; ++u) {
            // Ray through pixel (u, v) scaled to z = 1, so the point at depth z is z * ray.
            const Eigen::Vector3d ray((u - in.cx) / in.fx, (v - in.cy) / in.fy, 1.0);
            const double along = normal.cast<double>().dot(ray);
            // Rays parallel to the plane or facing away from it leave the sample at 0, no
            // measurement.
            if (along <= 0) continue;
            // From normal . (z * ray) + d = 0; e.g. normal (0, 0, 1) and d = -1000 give along = 1
            // and z = 1000 at every pixel.
            const double z = -d / along;
            frame[index_of(u, v)] = static_cast<uint16_t>(std::clamp(std::lround(z), 0L, 65535L));
        }
    }
    return frame;
}

void add_noise(Frame& frame, int amplitude, uint64_t seed) {
    cv::RNG rng(seed);
    for (uint16_t& sample : frame) {
        // Holes stay holes, and the clamp to 1 below keeps noise from turning a sample into 0.
        if (sample == 0) continue;
        // cv::RNG::uniform excludes its upper bound, hence amplitude + 1: amplitude 2 yields
        // offsets -2..2.
        const int noisy = sample + rng.uniform(-amplitude, amplitude + 1);
        sample = static_cast<uint16_t>(std::clamp(noisy, 1, 65535));
    }
}

void fill_rect(Frame& frame, const cv::Rect& rect, uint16_t depth_mm) {
    // Clipping to the frame lets a rectangle overhang the edges; one wholly outside writes
    // nothing.
    const cv::Rect inside = rect & cv::Rect(0, 0, kWidth, kHeight);
    for (int row = inside.y; row < inside.y + inside.height; ++row) {
        for (int col = inside.x; col < inside.x + inside.width; ++col) {
            frame[index_of(col, row)] = depth_mm;
        }
    }
}

void fill_pixels(Frame& frame, const std::vector<cv::Point>& pixels, uint16_t depth_mm) {
    // No clipping here, unlike fill_rect: each point must lie inside the frame.
    for (const cv::Point& p : pixels) frame[index_of(p.x, p.y)] = depth_mm;
}

std::vector<cv::Point> scan_pixels() {
    std::vector<cv::Point> pixels;
    // Rows 95..143 and columns 121..197, both in steps of 2: 25 x 39 = 975 pixels.
    for (int r = kHeight / 3 + 15; r < 2 * kHeight / 3 - 15; r += 2) {
        for (int c = kWidth / 3 + 15; c < 2 * kWidth / 3 - 15; c += 2) pixels.emplace_back(c, r);
    }
    return pixels;
}

std::vector<cv::Point> region_pixels(size_t count) {
    std::vector<cv::Point> pixels;
    for (int r = 0; r < kHeight && pixels.size() < count; ++r) {
        for (int c = 0; c < kWidth && pixels.size() < count; ++c) {
            // With measureDist false the test returns +1 inside, 0 on the edge and -1 outside, so
            // > 0 leaves out edge pixels; fewer than count come back if the region holds fewer.
            if (cv::pointPolygonTest(kRegion, cv::Point2f(c, r), false) > 0)
                pixels.emplace_back(c, r);
        }
    }
    return pixels;
}

std::vector<Eigen::Vector3f> plane_points(const Eigen::Vector3f& normal, float d) {
    std::vector<Eigen::Vector3f> points;
    for (int iy = -5; iy <= 5; ++iy) {
        for (int ix = -5; ix <= 5; ++ix) {
            // An 11 x 11 grid at 40 mm spacing, x and y from -200 to 200; z solves the plane
            // equation, so normal.z() must be nonzero.
            const float x = 40.0f * ix, y = 40.0f * iy;
            const float z = -(d + normal.x() * x + normal.y() * y) / normal.z();
            points.emplace_back(x, y, z);
        }
    }
    return points;
}

Eigen::Vector3f tilted_normal(double angle) {
    return Eigen::Vector3f(0.0f, static_cast<float>(std::sin(angle)),
                           static_cast<float>(std::cos(angle)));
}

ScopedWorkDir::ScopedWorkDir() : previous_(std::filesystem::current_path()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ground_volume_XXXXXX").string();
    // mkdtemp fills in the XXXXXX in the buffer itself; on failure dir_ stays empty and the
    // current directory is left as it was.
    if (mkdtemp(pattern.data()) != nullptr) {
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
}

ScopedWorkDir::~ScopedWorkDir() {
    std::error_code ignored;
    // The error_code overloads keep the destructor from throwing; the old directory is restored
    // before the temporary one is removed.
    std::filesystem::current_path(previous_, ignored);
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

}  // namespace ground_scene
