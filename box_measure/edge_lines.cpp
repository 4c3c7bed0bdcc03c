// The four edges of the top face as image lines: coarse lines on the
// quarter-resolution outline, refined lines on the strongest gradient across
// each coarse side, and the corners where neighbouring lines meet.
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <opencv2/imgproc.hpp>

#include "box_measure/box_measurer.h"
#include "box_measure/line_geometry.h"
#include "geometry/line_inliers.h"
#include "geometry/seed_clock.h"
#include "geometry/strongest_gradient.h"

namespace {

constexpr int kLineIterations = 100;
constexpr float kLineInlierDistance = 3.0f;
constexpr size_t kMinLinePoints = 10;
// Corners farther out than this come only from (nearly) parallel lines; a
// side through them would be sampled for minutes.
constexpr float kMaxCornerCoordinate = 100000.0f;

bool usable_corner(const cv::Point2f& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kMaxCornerCoordinate &&
           std::fabs(p.y) <= kMaxCornerCoordinate;
}

}  // namespace

float BoxMeasurer::point_line_distance(const cv::Point2f& base, const cv::Point2f& normal,
                                       const cv::Point2f& point) {
    return geom::line_distance(base, normal, point);
}

bool BoxMeasurer::ransac_fitline(const std::vector<cv::Point>& points, cv::Vec4f& line) {
    const int n = static_cast<int>(points.size());
    if (points.size() < kMinLinePoints) {
        std::cout << " ransac_fitline points less than 10;" << std::endl;
        return false;
    }
    cv::RNG rng(static_cast<uint64_t>(static_cast<uint32_t>(geom::seed_seconds())));

    // The draws do not depend on the counts, so all candidates are drawn
    // first and their normals formed in one run, where the square roots and
    // divisions overlap instead of each waiting for the last count.
    std::array<cv::Point2f, kLineIterations> bases, normals;
    for (int iteration = 0; iteration < kLineIterations; ++iteration) {
        const int i1 = rng.uniform(0, n - 1);
        int i2 = rng.uniform(0, n - 1);
        while (i2 == i1) i2 = rng.uniform(0, n - 1);
        bases[iteration] = points[i1];
        normals[iteration] = points[i2];
    }
    for (int iteration = 0; iteration < kLineIterations; ++iteration)
        normals[iteration] = boxm::unit_normal(bases[iteration], normals[iteration]);

    // Only the best candidate's two points and count are kept; its inlier list
    // is rebuilt once at the end with the same test.
    size_t best_count = 0;
    cv::Point2f best_base, best_normal;
    geom::LinePoints& columns = line_points_scratch;
    columns.assign(points);
    for (int iteration = 0; iteration < kLineIterations; ++iteration) {
        const cv::Point2f& p1 = bases[iteration];
        const cv::Point2f& normal = normals[iteration];
        // Two samples at one pixel span no line: nothing lies within reach.
        if (normal.x == 0 && normal.y == 0) continue;
        const size_t count = geom::count_near_line(columns, p1, normal, kLineInlierDistance);
        if (count > best_count) {
            best_count = count;
            best_base = p1;
            best_normal = normal;
        }
    }
    if (best_count < kMinLinePoints) {
        std::cout << "ransac_fitline error; " << std::endl;
        return false;
    }
    // Kept as floats: the line fit converts integer points to float anyway,
    // exactly, so the fitted line is the same and needs no converted copy.
    std::vector<cv::Point2f>& inliers = line_inliers_scratch;
    inliers.clear();
    for (const cv::Point& p : points) {
        if (geom::line_distance(best_base, best_normal, cv::Point2f(p)) < kLineInlierDistance)
            inliers.emplace_back(p);
    }
    cv::Vec4f fitted;
    cv::fitLine(inliers, fitted, cv::DIST_L2, 0, 0.01, 0.01);
    if (!(std::isfinite(fitted[0]) && std::isfinite(fitted[1]) && std::isfinite(fitted[2]) &&
          std::isfinite(fitted[3]))) {
        std::cout << "ransac_fitline error; " << std::endl;
        return false;
    }
    line = fitted;
    return true;
}

bool BoxMeasurer::fit_coarse_lines(const std::vector<int>& corner_indices) {
    coarse_corners.clear();
    const std::vector<cv::Point>& outline = top_rect_contour_points;
    const int n = static_cast<int>(outline.size());
    if (corner_indices.size() != 4 || n == 0) return false;

    std::vector<cv::Vec4f>& lines = coarse_lines_scratch;
    lines.clear();
    std::vector<cv::Point>& side = line_side_scratch;
    for (int k = 0; k < 4; ++k) {
        const int a = corner_indices[k];
        const int b = k < 3 ? corner_indices[k + 1] : corner_indices[0] + n;
        const int trim = (b - a) / 6;
        side.clear();
        for (int i = a + trim; i < b - trim; ++i) {
            const int index = ((i % n) + n) % n;
            side.push_back(outline[index]);
        }
        cv::Vec4f line(0, 0, 0, 0);
        if (!ransac_fitline(side, line)) return false;
        lines.push_back(line);
    }
    if (!cal_four_lines_intersection(lines, coarse_corners)) return false;
    for (cv::Point2f& corner : coarse_corners) {
        corner.x *= 4;
        corner.y *= 4;
    }
    return true;
}

bool BoxMeasurer::fit_refined_lines(std::vector<cv::Vec4f>& lines) {
    if (coarse_corners.size() != 4) return false;
    float side_length[4];
    for (int k = 0; k < 4; ++k) {
        side_length[k] =
            static_cast<float>(cv::norm(coarse_corners[k] - coarse_corners[(k + 1) % 4]));
    }
    const bool have_gradient = gradient_image.rows == height && gradient_image.cols == width &&
                               gradient_image.type() == CV_16SC1;

    std::vector<cv::Point>& side = line_side_scratch;
    for (int k = 0; k < 4; ++k) {
        const cv::Point2f start = coarse_corners[k];
        const cv::Point2f end = coarse_corners[(k + 1) % 4];
        const float len = side_length[k];
        const cv::Point2f normal = boxm::unit_normal(end, start);  // ((S.y - E.y), (E.x - S.x))
        side.clear();
        for (int t = static_cast<int>(2 * len / 10); 8 * len / 10 > t; ++t) {
            const cv::Point2f m = start + (t / len) * (end - start);
            const cv::Point best_pixel =
                have_gradient ? geom::strongest_across(gradient_image, m, normal) : cv::Point(0, 0);
            side.push_back(best_pixel);
        }
        cv::Vec4f line(0, 0, 0, 0);
        if (!ransac_fitline(side, line)) return false;
        lines.push_back(line);
    }
    return true;
}

bool BoxMeasurer::cal_four_lines_intersection(const std::vector<cv::Vec4f>& lines,
                                              std::vector<cv::Point2f>& corners) {
    if (lines.size() < 4) {
        std::cout << "cal_four_lines_intersection not equal to 4; " << std::endl;
        return false;
    }
    const size_t first_new = corners.size();
    for (size_t i = 0; i < 4; ++i) {
        const cv::Vec4f& l1 = lines[i];
        const cv::Vec4f& l2 = lines[(i + 1) % 4];
        const float a1 = l1[1], b1 = -l1[0], c1 = l1[0] * l1[3] - l1[1] * l1[2];
        const float a2 = l2[1], b2 = -l2[0], c2 = l2[0] * l2[3] - l2[1] * l2[2];
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float denominator = a2 * b1 - a1 * b2;
        const float y = denominator != 0 ? (a1 * c2 - a2 * c1) / denominator : nan;
        float x;
        if (std::fabs(a1) > std::fabs(a2))
            x = (-c1 - b1 * y) / a1;
        else
            x = a2 != 0 ? (-c2 - b2 * y) / a2 : nan;
        corners.emplace_back(x, y);
    }
    if (corners.size() != 4) {
        std::cout << "cal_four_lines_intersection not equal to 4; " << std::endl;
        return false;
    }
    for (size_t i = first_new; i < corners.size(); ++i) {
        if (!usable_corner(corners[i])) {
            corners.resize(first_new);
            std::cout << "cal_four_lines_intersection corners out of range; " << std::endl;
            return false;
        }
    }
    return true;
}
