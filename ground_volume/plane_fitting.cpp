// Plane fits on the selected points (least squares and RANSAC), selection of
// the points near a plane, and the connected region around the middle.
#include <iostream>
#include <opencv2/core.hpp>

#include "geometry/plane_fit.h"
#include "geometry/plane_selection.h"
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
    int best_count = 0;
    size_t refit_count = 0;
    if (!geom::ransac_plane_fit(points, iterations, threshold, mean_dist_out, first,
                                prev_plane.normal, plane, best_count, refit_count)) {
        return false;
    }
    // Input count, points in the refit, and the inlier share as a fraction.
    std::cout << "输入" << points.size() << "个点，参与拟合" << refit_count << "个点；占比： "
              << static_cast<float>(best_count) / static_cast<float>(points.size()) << std::endl;
    if (plane.normal.z() > 0.0f) return true;
    std::cout << "ransacPlaneFitting failed !!" << std::endl;
    return false;
}

bool VolumeMeasurer::select_points_by_plane(int threshold) {
    const size_t selected = geom::select_points_by_plane(
        all_points, width, height, kSampleStep, plane, static_cast<float>(threshold),
        geom::PixelOrder::column_in_x, sel_pixels, sel_points);
    if (selected < kMinPlanePoints) {
        std::cout << "select_points_by_plane select points less than 50;" << std::endl;
        return false;
    }
    return true;
}

bool VolumeMeasurer::keep_center_region() {
    // The region's outline is not kept: this measurer has no member for it.
    std::vector<cv::Point> region;
    geom::keep_center_region(width, height, geom::PixelOrder::column_in_x,
                             geom::quarter_pixel_index, sel_pixels, sel_points, region);
    return true;
}
