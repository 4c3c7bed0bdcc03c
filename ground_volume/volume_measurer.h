// Floor calibration and volume above the floor for a camera looking down.
//
// While not calibrated, each 320x240 depth frame contributes one least-squares
// fit of the floor over a fixed region in the middle of the view; once enough
// consecutive fits agree they are averaged into the floor plane, the frame's
// points are written as a PLY file, and every later frame reports the volume
// and occupancy of what stands above (or sinks below) that floor.
#pragma once

#include <Eigen/Core>
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "geometry/measure_records.h"  // CameraIntrinsics, PlaneEquation

class VolumeMeasurer {
public:
    VolumeMeasurer();
    ~VolumeMeasurer();

    // Per-frame entry: calibrates while not calibrated, measures afterwards.
    // out receives deep copies of display_image.
    bool process_frame(const uint16_t* depth, cv::Mat* out);

    // Frame preparation and back-projection.
    bool prepare_depth_frame(const uint16_t* depth);
    bool depth_to_points();

    // Calibration points inside region_polygon, and the corner marks.
    bool select_points_by_center();

    // Plane fits, the same as the box measurer's; calibration uses
    // fit_plane_eigen, nothing in the program calls the other three. These
    // keep pixels as x = column, y = row and need at least 50 points.
    bool fit_plane_eigen(const std::vector<Eigen::Vector3f>& points, Eigen::Vector3f& normal,
                         float& d);
    bool ransacPlaneFitting(const std::vector<Eigen::Vector3f>& points, int iterations,
                            float threshold, float* mean_dist_out, bool first);
    bool select_points_by_plane(int threshold);
    bool keep_center_region();

    // Ground calibration and PLY export of the floor points.
    bool calibrate_ground();
    void save_ground_points_ply(const std::vector<Eigen::Vector3f>& points, std::string prefix);

    // Volume (cm3) and occupancy above the calibrated floor inside region_polygon.
    bool measure_volume();

    int width;
    int height;
    CameraIntrinsics intrinsics;
    cv::Mat display_image;  // BGR view of the current frame with the current stage's drawing
    cv::Mat spare_image1;
    cv::Mat spare_image2;
    std::vector<uint16_t> depth_data;         // width*height samples, mm, 0 = no measurement
    std::vector<Eigen::Vector3f> all_points;  // one point per pixel of depth_data
    std::vector<cv::Point> sel_pixels;        // x = column, y = row
    std::vector<Eigen::Vector3f> sel_points;  // index for index with sel_pixels
    std::vector<cv::Point> region_polygon;    // x = column, y = row
    double pixel_factor;                      // floor area of one pixel, mm2
    double volume;                            // cm3
    bool calibrated;
    std::vector<Eigen::Vector3f> normal_history;
    std::vector<float> d_history;
    PlaneEquation plane;       // latest fit while calibrating, the averaged floor afterwards
    PlaneEquation prev_plane;  // normal gate of ransacPlaneFitting
};
