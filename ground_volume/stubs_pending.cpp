/*
 * Gives VolumeMeasurer's steps fixed answers that touch no state: center selection, both plane
 * fits and plane selection return false, the export writes nothing, and the rest return true. With
 * these, process_frame stops at center selection, so calibrated stays false.
 */
#include "ground_volume/volume_measurer.h"

bool VolumeMeasurer::prepare_depth_frame(const uint16_t*) { return true; }
bool VolumeMeasurer::depth_to_points() { return true; }
bool VolumeMeasurer::select_points_by_center() { return false; }
bool VolumeMeasurer::fit_plane_eigen(const std::vector<Eigen::Vector3f>&, Eigen::Vector3f&,
                                     float&) {
    return false;
}
bool VolumeMeasurer::ransacPlaneFitting(const std::vector<Eigen::Vector3f>&, int, float, float*,
                                        bool) {
    return false;
}
bool VolumeMeasurer::select_points_by_plane(int) { return false; }
bool VolumeMeasurer::keep_center_region() { return true; }
bool VolumeMeasurer::calibrate_ground() { return true; }
void VolumeMeasurer::save_ground_points_ply(const std::vector<Eigen::Vector3f>&, std::string) {}
bool VolumeMeasurer::measure_volume() { return true; }
