// First height estimate from the side face under the lowest top edge: that
// edge is pushed away from the camera along the top-face normal in 50 mm
// steps until the image under it stops receding by 50 mm per step, i.e. until
// both sample lines land on the floor.
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>

#include "box_measure/box_measurer.h"
#include "box_measure/image_projection.h"
#include "geometry/depth_frame.h"
#include "geometry/plane_coordinate.h"

namespace {

constexpr int kDepthStepMm = 50;
constexpr int kDepthLimitMm = 10000;
constexpr int kSamplesPerLine = 7;
constexpr float kFlatStepMm = 10.0f;
constexpr float kMinEstimateMm = 50.0f;

cv::Point3f to_cv(const Eigen::Vector3f& v) { return {v.x(), v.y(), v.z()}; }

// a + (b - a) t per coordinate: difference in float, product in double
// rounded to float, sum in float.
cv::Point2f interpolate(const cv::Point2f& a, const cv::Point2f& b, double t) {
    return {a.x + static_cast<float>(static_cast<double>(b.x - a.x) * t),
            a.y + static_cast<float>(static_cast<double>(b.y - a.y) * t)};
}

bool strictly_inside(const cv::Point2f& p, int width, int height) {
    return p.x > 0.0f && p.x < static_cast<float>(width) && p.y > 0.0f &&
           p.y < static_cast<float>(height);
}

}  // namespace

bool BoxMeasurer::estimate_side_height(const int& lowest_index, const int& second_lowest_index) {
    const int corner_count = static_cast<int>(top_corners_3d.size());
    if (lowest_index < 0 || second_lowest_index < 0 || lowest_index >= corner_count ||
        second_lowest_index >= corner_count) {
        std::cout << "There are no conditions for calculating height_3;" << std::endl;
        return false;
    }

    const Eigen::Vector3f& n = plane.normal;
    const cv::Point3f& c1 = top_corners_3d[lowest_index];
    const cv::Point3f& c2 = top_corners_3d[second_lowest_index];
    const Eigen::Vector3f p1(c1.x, c1.y, c1.z);
    const Eigen::Vector3f p2(c2.x, c2.y, c2.z);
    const float ifx = geom::focal_reciprocal(intrinsics.fx);
    const float ify = geom::focal_reciprocal(intrinsics.fy);

    // The camera-space point seen at an image position, or false when the
    // position lies outside the frame (its sample is never read) or its sample
    // holds no measurement: a 0 would stand for a point at the camera centre
    // and pull the averaged height about one camera distance off.
    auto point_at = [&](const cv::Point2f& pos, Eigen::Vector3f& point) {
        if (!(pos.x >= 0.0f && pos.x < static_cast<float>(width) && pos.y >= 0.0f &&
              pos.y < static_cast<float>(height))) {
            return false;
        }
        const size_t index =
            static_cast<size_t>(static_cast<int>(pos.y)) * static_cast<size_t>(width) +
            static_cast<size_t>(static_cast<int>(pos.x));
        if (index >= depth_data.size()) return false;
        if (depth_data[index] == 0) return false;
        const float z = static_cast<float>(depth_data[index]);
        point = Eigen::Vector3f((z * (pos.x - intrinsics.cx)) * ifx,
                                (z * (pos.y - intrinsics.cy)) * ify, z);
        return true;
    };

    // Steps along n and near points of the last completed sampling pass.
    std::array<float, kSamplesPerLine> steps{};
    std::array<cv::Point3f, kSamplesPerLine> near_points{};
    bool have_pass = false;
    bool first_pass = true;
    int pass_count = 0;

    for (int h = 0; h < kDepthLimitMm; h += kDepthStepMm) {
        ++pass_count;
        const Eigen::Vector3f near_offset = static_cast<float>(h) * n;
        const Eigen::Vector3f far_offset = static_cast<float>(h + kDepthStepMm) * n;
        const cv::Point2f a1 = boxm::project_to_image(to_cv(p1 + near_offset), intrinsics);
        const cv::Point2f b1 = boxm::project_to_image(to_cv(p1 + far_offset), intrinsics);
        const cv::Point2f a2 = boxm::project_to_image(to_cv(p2 + near_offset), intrinsics);
        const cv::Point2f b2 = boxm::project_to_image(to_cv(p2 + far_offset), intrinsics);

        if (static_cast<double>(a1.y) >= static_cast<double>(b1.y) - 0.5 ||
            static_cast<double>(a2.y) >= static_cast<double>(b2.y) - 0.5) {
            std::cout << "Box approximately vertical_1;" << std::endl;
            box_height = 0.0f;
            return true;
        }

        if (first_pass) {
            first_pass = false;
            const float len1 = static_cast<float>(cv::norm(b1 - a1));
            const float len2 = static_cast<float>(cv::norm(b2 - a2));
            const float ratio = len1 / len2;
            if ((static_cast<double>(ratio) > 5.0 || static_cast<double>(ratio) < 0.2) &&
                std::max(len1, len2) > 2.0f) {
                std::cout << "There are no conditions for calculating height_1;" << std::endl;
                return false;
            }
        }

        if (!strictly_inside(a1, width, height) || !strictly_inside(a2, width, height)) {
            std::cout << "There are no conditions for calculating height_2;" << std::endl;
            continue;
        }

        std::array<float, kSamplesPerLine> pass_steps{};
        std::array<cv::Point3f, kSamplesPerLine> pass_near{};
        bool complete = true;
        for (int k = 1; k <= kSamplesPerLine && complete; ++k) {
            const double t = (k + 1) / 10.0;
            Eigen::Vector3f x1;
            Eigen::Vector3f x2;
            complete = point_at(interpolate(a1, a2, t), x1) && point_at(interpolate(b1, b2, t), x2);
            if (!complete) break;
            pass_steps[k - 1] = geom::normal_coordinate(n, x2 - x1);
            pass_near[k - 1] = to_cv(x1);
        }
        // A sample outside the frame or without depth leaves the pass
        // incomplete, like an upper-line corner outside the frame.
        if (!complete) {
            std::cout << "There are no conditions for calculating height_2;" << std::endl;
            continue;
        }
        steps = pass_steps;
        near_points = pass_near;
        have_pass = true;

        std::sort(steps.begin(), steps.end());
        if (steps[kSamplesPerLine / 2] < kFlatStepMm) {
            if (pass_count == 1) {
                std::cout << "Box approximately vertical_2;" << std::endl;
                box_height = 0.0f;
                return true;
            }
            break;
        }
    }

    if (!have_pass) {
        std::cout << "There are no conditions for calculating height_4;" << std::endl;
        return false;
    }

    std::cout << " temp_height:    ";
    float sum = 0.0f;
    for (const cv::Point3f& x : near_points) {
        const float temp_height = geom::signed_plane_distance(plane, x);
        sum += temp_height;
        std::cout << temp_height << "  ";
    }
    box_height = sum / static_cast<float>(kSamplesPerLine);
    std::cout << std::endl;
    std::cout << " box_height: " << box_height << std::endl;
    return box_height > kMinEstimateMm;
}
