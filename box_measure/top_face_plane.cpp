// Top-face plane (being filled in).
#include "box_measure/box_measurer.h"
#include "geometry/plane_fit.h"

bool BoxMeasurer::select_points_by_center() { return false; }
bool BoxMeasurer::fit_top_plane(int) { return false; }
bool BoxMeasurer::ransacPlaneFitting(const std::vector<Eigen::Vector3f>&, int, float, float*,
                                     bool) {
    return false;
}
bool BoxMeasurer::fit_plane_eigen(const std::vector<Eigen::Vector3f>& points,
                                  Eigen::Vector3f& normal, float& d) {
    return geom::fit_plane_eigen(points, normal, d);
}
bool BoxMeasurer::select_points_by_plane(int) { return false; }
bool BoxMeasurer::keep_center_region() { return true; }
