// The plane of the box's top face: a RANSAC seed from the centre window,
// then whole-frame selection near the plane, the connected region that holds
// the image centre, and refits until the normal settles.
#include <iostream>
#include <opencv2/imgproc.hpp>

#include "box_measure/box_measurer.h"
#include "box_measure/plane_thresholds.h"
#include "geometry/grid_samples.h"
#include "geometry/plane_fit.h"
#include "geometry/plane_selection.h"

namespace {

// Samples of the whole-frame selection and the region mask: every 4th pixel.
constexpr int kGridStep = 4;

// The mask byte a sample marks, (row * width) / 16 + col / 4.
long long scaled_row_mask_index(int row, int col, int width, int /*height*/) {
    // Kept as defined; for the multiple-of-4 rows selected here it is pixel (row / 4, col / 4).
    return (static_cast<long long>(row) * width) / 16 + col / kGridStep;
}

// The result of a whole-frame selection, with its message when it is short.
bool enough_plane_points(size_t selected) {
    if (selected >= 100) return true;
    std::cout << "select_points_by_plane select points less than 100;" << std::endl;
    return false;
}

// select_points_by_plane over the grid gathered from all_points: the same
// selection, without reading the whole point array again.
bool select_grid_points_by_plane(BoxMeasurer& m, int threshold) {
    return enough_plane_points(geom::select_grid_samples_by_plane(
        m.plane_grid_scratch, m.plane, static_cast<float>(threshold), geom::PixelOrder::row_in_x,
        m.sel_pixels, m.sel_points));
}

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
    float dropped_mean = 0;
    float* mean_out = mean_dist_out != nullptr ? mean_dist_out : &dropped_mean;
    int best_count = 0;
    size_t refit_count = 0;
    if (!geom::ransac_plane_fit(points, iterations, threshold, mean_out, first, prev_plane.normal,
                                plane, best_count, refit_count, plane_fit_scratch)) {
        return false;
    }
    const int num_points = static_cast<int>(points.size());
    std::cout << best_count * 100 / num_points << " " << *mean_out << std::endl;
    if (plane.normal.z() > 0) return true;
    std::cout << "ransacPlaneFitting failed !!" << std::endl;
    return false;
}

bool BoxMeasurer::fit_plane_eigen(const std::vector<Eigen::Vector3f>& points,
                                  Eigen::Vector3f& normal, float& d) {
    return geom::fit_plane_eigen(points, normal, d);
}

bool BoxMeasurer::select_points_by_plane(int threshold) {
    return enough_plane_points(geom::select_points_by_plane(
        all_points, width, height, kGridStep, plane, static_cast<float>(threshold),
        geom::PixelOrder::row_in_x, sel_pixels, sel_points));
}

bool BoxMeasurer::keep_center_region() {
    geom::keep_center_region(width, height, geom::PixelOrder::row_in_x, scaled_row_mask_index,
                             sel_pixels, sel_points, top_rect_contour_points,
                             center_region_scratch);
    return true;
}

bool BoxMeasurer::fit_top_plane(int max_iterate) {
    if (!ransacPlaneFitting(sel_points, 100, 15.0f, &mean_dist, true)) return false;
    prev_plane = plane;
    // Nothing below changes all_points: its grid is read once for every
    // selection of this fit.
    geom::gather_grid_samples(all_points, width, height, kGridStep, plane_grid_scratch);
    select_grid_points_by_plane(*this, boxplane::selection_threshold(mean_dist));
    keep_center_region();

    for (int num_iterate = 0; num_iterate < max_iterate; ++num_iterate) {
        const float ransac_threshold = boxplane::refit_threshold(mean_dist);
        if (!ransacPlaneFitting(sel_points, 100, ransac_threshold, &mean_dist, false)) return false;
        if (!select_grid_points_by_plane(*this, boxplane::selection_threshold(mean_dist)))
            return false;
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
