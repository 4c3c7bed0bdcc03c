// Measures the box that stands under the depth camera, one 640x480 depth
// frame at a time: prepare_depth_frame keeps the frame and builds its view,
// measure_box runs the measuring stages and, when all succeed, returns the
// view with the box drawn into it.
//
// Fields and stages are public: the records are plain data, and tests and
// tools drive single stages.
#pragma once

#include <Eigen/Core>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "geometry/grid_samples.h"
#include "geometry/line_inliers.h"
#include "geometry/measure_records.h"
#include "geometry/plane_fit.h"
#include "geometry/plane_selection.h"

class BoxMeasurer {
public:
    BoxMeasurer();
    ~BoxMeasurer();

    // ---- Frame preparation and driver -------------------------------------

    // Keeps the frame (width x height samples, mm), rebuilds gradient_image and
    // display_image; out receives a deep copy of the view. Always true.
    bool prepare_depth_frame(const uint16_t* depth, cv::Mat& out);
    // Runs the stages on the kept frame. On success out receives a deep copy
    // of the view with the drawn box; on failure out is left untouched.
    bool measure_box(cv::Mat& out);
    // all_points rebuilt from depth_data and intrinsics. Always true.
    bool depth_to_points();

    // Not called by the program; kept as part of the measurer's interface.
    bool set_depth_data(const uint16_t* depth);
    bool compute_gradient_image(const uint16_t* depth);
    // Sets mask(p.x, p.y) = 255 for each pixel (x = row, y = column); pixels
    // outside the mask are skipped.
    bool fill_points_mask(cv::Mat& mask, const std::vector<cv::Point>& pixels);

    // ---- Top-face plane ---------------------------------------------------

    bool select_points_by_center();
    bool fit_top_plane(int max_iterate);
    bool ransacPlaneFitting(const std::vector<Eigen::Vector3f>& points, int iterations,
                            float threshold, float* mean_dist_out, bool first);
    bool fit_plane_eigen(const std::vector<Eigen::Vector3f>& points, Eigen::Vector3f& normal,
                         float& d);
    bool select_points_by_plane(int threshold);
    bool keep_center_region();

    // ---- Corners, length and width ----------------------------------------

    bool cal_box_length_width();
    bool find_corner_indices(std::vector<int>& corner_indices);
    bool find_edge_corner_indices(int first_idx, int second_idx, int& third_idx, int& fourth_idx);
    bool cal_side_lengths(const std::vector<cv::Point2f>& corners,
                          std::vector<cv::Point3f>& corners_3d, std::vector<float>& side_lengths);

    // ---- Edge lines -------------------------------------------------------

    float point_line_distance(const cv::Point2f& base, const cv::Point2f& normal,
                              const cv::Point2f& point);
    bool ransac_fitline(const std::vector<cv::Point>& points, cv::Vec4f& line);
    bool fit_coarse_lines(const std::vector<int>& corner_indices);
    bool fit_refined_lines(std::vector<cv::Vec4f>& lines);
    bool cal_four_lines_intersection(const std::vector<cv::Vec4f>& lines,
                                     std::vector<cv::Point2f>& corners);

    // Implemented in box_height.cpp, side_height_estimate.cpp, ring_dists.cpp,
    // qualifying_height.cpp, result_drawing.cpp and dists_diagnostics.cpp.

    // Box height
    bool cal_box_height();
    bool find_lowest_corners(int* lowest_index, int* second_lowest_index);
    bool estimate_side_height(const int& lowest_index, const int& second_lowest_index);
    bool cal_height_by_dists(int method);
    bool cal_dists2org();
    bool cal_dists2org_again();
    bool select_qualifying_height(const std::vector<float>& dists, float* height_out);

    // Result drawing
    bool draw_box_result();

    // Distance-list diagnostics (nothing in the program calls them)
    bool show_dists_histogram(const std::vector<float>& dists);
    bool save_dists(const std::vector<float>& dists);
    bool trim_dists(std::vector<float>& dists);

    // ---- Data, in declaration order ----------------------------------------

    int width;   // frame columns
    int height;  // frame rows
    int center_row_begin;
    int center_row_end;  // exclusive
    int center_col_begin;
    int center_col_end;  // exclusive

    // A block of sixteen images; only gradient_image (the twelfth) is filled.
    cv::Mat spare_image_1;
    cv::Mat spare_image_2;
    cv::Mat spare_image_3;
    cv::Mat spare_image_4;
    cv::Mat spare_image_5;
    cv::Mat spare_image_6;
    cv::Mat spare_image_7;
    cv::Mat spare_image_8;
    cv::Mat spare_image_9;
    cv::Mat spare_image_10;
    cv::Mat spare_image_11;
    cv::Mat gradient_image;  // CV_16S, |d/dx| + |d/dy| of the depth frame
    cv::Mat spare_image_13;
    cv::Mat spare_image_14;
    cv::Mat spare_image_15;
    cv::Mat spare_image_16;

    std::vector<uint16_t> depth_data;  // the kept frame, row-major, mm
    std::vector<uint16_t> spare_samples_1;
    std::vector<uint16_t> spare_samples_2;
    std::vector<Eigen::Vector3f> all_points;         // one point per pixel, index row * width + col
    std::vector<cv::Point> sel_pixels;               // x = row, y = column
    std::vector<Eigen::Vector3f> sel_points;         // entry i belongs to sel_pixels[i]
    std::vector<cv::Point> top_rect_contour_points;  // quarter resolution, x = col / 4
    std::vector<cv::Point> contour_corners;
    std::vector<cv::Point2f> coarse_corners;  // full resolution
    std::vector<cv::Point3f> top_corners_3d;  // mm, on plane
    std::vector<float> side_lengths;          // mm
    std::vector<float> dists;                 // plane-normal coordinates of the floor ring, mm
    std::vector<cv::Point> dist_pixels;       // x = row, y = column
    std::vector<cv::Point2f> ring_bottom_corners;
    std::vector<cv::Point3f> ring_bottom_corners_3d;
    std::vector<cv::Point3f> bottom_corners_3d;
    PlaneEquation plane;       // box top face
    PlaneEquation prev_plane;  // previous fitting pass
    float mean_dist;           // mean inlier distance of the last RANSAC plane fit, mm
    CameraIntrinsics intrinsics;
    std::vector<cv::Point2f> top_corners;  // refined corners, full resolution
    std::vector<cv::Point2f> bottom_corners;
    float box_length;                     // mm
    float box_width;                      // mm
    float box_height;                     // mm
    cv::Mat display_image;                // BGR view with the centre mark (and the box)
    std::vector<cv::Point> plane_pixels;  // copy of sel_pixels after the plane fit

    // ---- Scratch buffers ----------------------------------------------------
    // Working storage of the stages, kept between frames only so that a warm
    // frame does not allocate it anew; no stage reads what an earlier call
    // left in it.
    geom::PlaneFitBuffers plane_fit_scratch;
    geom::CenterRegionBuffers center_region_scratch;
    geom::GridSamples plane_grid_scratch;  // all_points' grid, gathered once per fit_top_plane
    std::vector<int> corner_indices_scratch;
    std::vector<cv::Vec4f> coarse_lines_scratch;
    std::vector<cv::Vec4f> refined_lines_scratch;
    std::vector<cv::Point> line_side_scratch;
    std::vector<cv::Point2f> line_inliers_scratch;
    geom::LinePoints line_points_scratch;
    struct RingBuffers {
        std::vector<cv::Point> outer, inner;  // polygons around the box
        std::vector<cv::Point> outer_hull, inner_hull, shifted;
        cv::Mat outer_inside, inner_inside;  // storage of the maps, grown as needed
        geom::PolygonMapBuffers polygon_map;
        std::vector<float> sort_spare;
    };
    RingBuffers ring_scratch;
};
