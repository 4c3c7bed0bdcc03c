// The plane of the box's top face: a RANSAC seed from the centre window,
// then whole-frame selection near the plane, the connected region that holds
// the image centre, and refits until the normal settles.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <opencv2/imgproc.hpp>

#include "box_measure/box_measurer.h"
#include "box_measure/plane_thresholds.h"
#include "geometry/plane_fit.h"
#include "geometry/polygon_inside.h"

namespace {

// Samples of the whole-frame selection and the region mask: every 4th pixel.
constexpr int kGridStep = 4;

}  // namespace

bool BoxMeasurer::select_points_by_center() {
    sel_points.clear();
    sel_pixels.clear();
    for (int r = center_row_begin; r < center_row_end; r += kGridStep) {
        for (int c = center_col_begin; c < center_col_end; c += kGridStep) {
            if (r < 0 || r >= height || c < 0 || c >= width) continue;
            const size_t index = static_cast<size_t>(r) * width + c;
            if (index >= all_points.size()) continue;
            const Eigen::Vector3f& p = all_points[index];
            if (p.z() > 100) {
                sel_pixels.emplace_back(r, c);
                sel_points.push_back(p);
            }
        }
    }
    if (sel_points.size() < 50) {
        std::cout << "select_points_by_center select points less than 50;" << std::endl;
        return false;
    }
    return true;
}

bool BoxMeasurer::ransacPlaneFitting(const std::vector<Eigen::Vector3f>& points, int iterations,
                                     float threshold, float* mean_dist_out, bool first) {
    plane.normal = Eigen::Vector3f::Zero();
    plane.d = 0;
    std::vector<Eigen::Vector3f> best_inliers;
    best_inliers.reserve(points.size());
    int best_count = 0;
    if (!geom::ransac_plane_search(points, iterations, threshold, mean_dist_out, first,
                                   prev_plane.normal, best_inliers, best_count)) {
        return false;
    }
    fit_plane_eigen(best_inliers, plane.normal, plane.d);
    const int num_points = static_cast<int>(points.size());
    std::cout << best_count * 100 / num_points << " " << *mean_dist_out << std::endl;
    if (plane.normal.z() > 0) return true;
    std::cout << "ransacPlaneFitting failed !!" << std::endl;
    return false;
}

bool BoxMeasurer::fit_plane_eigen(const std::vector<Eigen::Vector3f>& points,
                                  Eigen::Vector3f& normal, float& d) {
    return geom::fit_plane_eigen(points, normal, d);
}

bool BoxMeasurer::select_points_by_plane(int threshold) {
    sel_points.clear();
    sel_pixels.clear();
    const float limit = static_cast<float>(threshold);
    const bool have_points = all_points.size() >= static_cast<size_t>(width) * height;
    for (int r = 0; have_points && r < height; r += kGridStep) {
        for (int c = 0; c < width; c += kGridStep) {
            const Eigen::Vector3f& p = all_points[static_cast<size_t>(r) * width + c];
            if (std::fabs(plane.normal.dot(p) + plane.d) < limit) {
                sel_pixels.emplace_back(r, c);
                sel_points.push_back(p);
            }
        }
    }
    if (sel_points.size() < 100) {
        std::cout << "select_points_by_plane select points less than 100;" << std::endl;
        return false;
    }
    return true;
}

bool BoxMeasurer::keep_center_region() {
    top_rect_contour_points.clear();

    const int mask_rows = height / kGridStep;
    const int mask_cols = width / kGridStep;
    cv::Mat mask = cv::Mat::zeros(mask_rows, mask_cols, CV_8UC1);
    const long long mask_size = static_cast<long long>(mask_rows) * mask_cols;
    for (const cv::Point& px : sel_pixels) {  // x = row, y = column
        const long long index = (static_cast<long long>(px.x) * width) / 16 + px.y / kGridStep;
        if (index >= 0 && index < mask_size) mask.data[index] = 255;
    }

    const cv::Mat kernel =
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3), cv::Point(-1, -1));
    cv::Mat opened, closed;
    cv::morphologyEx(mask, opened, cv::MORPH_OPEN, kernel, cv::Point(-1, -1), 1,
                     cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    cv::morphologyEx(opened, closed, cv::MORPH_CLOSE, kernel, cv::Point(-1, -1), 1,
                     cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(closed, contours, hierarchy, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE,
                     cv::Point(0, 0));

    // The kept samples stay in their order, so the lists are compacted in
    // place: no sample is written before it has been read.
    size_t kept = 0;
    const cv::Point2f center(static_cast<float>(width / 8), static_cast<float>(height / 8));
    for (const std::vector<cv::Point>& contour : contours) {
        if (cv::pointPolygonTest(contour, center, false) <= 0) continue;
        top_rect_contour_points = contour;
        // One inside/outside answer per mask pixel, the same answers as a
        // per-sample pointPolygonTest at far less cost.
        cv::Mat inside;
        geom::polygon_test_map(contour, mask_rows, mask_cols, inside);
        const size_t selected = std::min(sel_pixels.size(), sel_points.size());
        for (size_t i = 0; i < selected; ++i) {
            const int row = sel_pixels[i].x / kGridStep;
            const int col = sel_pixels[i].y / kGridStep;
            double test;
            if (row >= 0 && row < mask_rows && col >= 0 && col < mask_cols)
                test = inside.at<int8_t>(row, col);
            else
                test = cv::pointPolygonTest(
                    contour, cv::Point2f(static_cast<float>(col), static_cast<float>(row)), false);
            if (test > 0) {
                sel_points[kept] = sel_points[i];
                sel_pixels[kept] = sel_pixels[i];
                ++kept;
            }
        }
        break;
    }
    sel_points.resize(kept);
    sel_pixels.resize(kept);
    return true;
}

bool BoxMeasurer::fit_top_plane(int max_iterate) {
    if (!ransacPlaneFitting(sel_points, 100, 15.0f, &mean_dist, true)) return false;
    prev_plane = plane;
    select_points_by_plane(boxplane::selection_threshold(mean_dist));
    keep_center_region();

    for (int num_iterate = 0; num_iterate < max_iterate; ++num_iterate) {
        const float ransac_threshold = boxplane::refit_threshold(mean_dist);
        if (!ransacPlaneFitting(sel_points, 100, ransac_threshold, &mean_dist, false)) return false;
        if (!select_points_by_plane(boxplane::selection_threshold(mean_dist))) return false;
        keep_center_region();
        if (plane.normal.dot(prev_plane.normal) > 0.999) {
            std::cout << "num_iterate: " << num_iterate << std::endl;
            break;
        }
        prev_plane = plane;
    }

    std::cout << "last_ransac_equation "
              << ":  " << plane.normal.x() << "x + " << plane.normal.y() << "y + "
              << plane.normal.z() << "z + " << plane.d << " = 0" << std::endl;
    plane_pixels = sel_pixels;
    return true;
}
