#include <cmath>
#include <iostream>
#include <opencv2/imgproc.hpp>

#include "geometry/plane_fit.h"
#include "ground_volume/volume_measurer.h"

namespace {

constexpr size_t kMinPlanePoints = 50;
constexpr int kSampleStep = 4;

}  // namespace

bool VolumeMeasurer::fit_plane_eigen(const std::vector<Eigen::Vector3f>& points,
                                     Eigen::Vector3f& normal, float& d) {
    return geom::fit_plane_eigen(points, normal, d);
}

bool VolumeMeasurer::ransacPlaneFitting(const std::vector<Eigen::Vector3f>& points, int iterations,
                                        float threshold, float* mean_dist_out, bool first) {
    plane.normal.setZero();
    plane.d = 0.0f;
    float unused_mean = 0.0f;
    float* mean_out = mean_dist_out != nullptr ? mean_dist_out : &unused_mean;

    std::vector<Eigen::Vector3f> inliers;
    int best_count = 0;
    if (!geom::ransac_plane_search(points, iterations, threshold, mean_out, first,
                                   prev_plane.normal, inliers, best_count)) {
        return false;
    }
    fit_plane_eigen(inliers, plane.normal, plane.d);

    // Input count, points in the refit, and the inlier share as a fraction.
    std::cout << "输入" << points.size() << "个点，参与拟合" << inliers.size() << "个点；占比： "
              << static_cast<float>(best_count) / static_cast<float>(points.size()) << std::endl;

    if (plane.normal.z() > 0.0f) return true;
    std::cout << "ransacPlaneFitting failed !!" << std::endl;
    return false;
}

bool VolumeMeasurer::select_points_by_plane(int threshold) {
    sel_points.clear();
    sel_pixels.clear();
    const size_t samples = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (all_points.size() >= samples) {
        const float limit = static_cast<float>(threshold);
        for (int r = 0; r < height; r += kSampleStep) {
            for (int c = 0; c < width; c += kSampleStep) {
                const Eigen::Vector3f& p = all_points[static_cast<size_t>(r) * width + c];
                if (std::abs(plane.normal.dot(p) + plane.d) < limit) {
                    sel_pixels.emplace_back(c, r);
                    sel_points.push_back(p);
                }
            }
        }
    }
    if (sel_points.size() < kMinPlanePoints) {
        std::cout << "select_points_by_plane select points less than 50;" << std::endl;
        return false;
    }
    return true;
}

bool VolumeMeasurer::keep_center_region() {
    cv::Mat mask = cv::Mat::zeros(height / 4, width / 4, CV_8UC1);
    for (const cv::Point& pixel : sel_pixels) {
        const int row = pixel.y / 4, col = pixel.x / 4;
        if (row >= 0 && row < mask.rows && col >= 0 && col < mask.cols) {
            mask.at<uint8_t>(row, col) = 255;
        }
    }
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::Mat opened, closed;
    cv::morphologyEx(mask, opened, cv::MORPH_OPEN, kernel);
    cv::morphologyEx(opened, closed, cv::MORPH_CLOSE, kernel);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(closed, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);

    const std::vector<Eigen::Vector3f> points_copy = sel_points;
    const std::vector<cv::Point> pixels_copy = sel_pixels;
    sel_points.clear();
    sel_pixels.clear();

    const cv::Point2f centre(static_cast<float>(width / 8), static_cast<float>(height / 8));
    for (const auto& contour : contours) {
        if (cv::pointPolygonTest(contour, centre, false) <= 0) continue;
        for (size_t i = 0; i < pixels_copy.size() && i < points_copy.size(); ++i) {
            const cv::Point2f quarter(static_cast<float>(pixels_copy[i].x / 4),
                                      static_cast<float>(pixels_copy[i].y / 4));
            if (cv::pointPolygonTest(contour, quarter, false) > 0) {
                sel_points.push_back(points_copy[i]);
                sel_pixels.push_back(pixels_copy[i]);
            }
        }
        break;
    }
    return true;
}
