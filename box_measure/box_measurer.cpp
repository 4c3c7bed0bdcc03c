// Construction, destruction and the operations that the program keeps but
// does not call.
#include "box_measure/box_measurer.h"

#include <opencv2/core.hpp>

namespace {

// Writes a reserved list over its whole capacity and empties it again: the
// memory is then mapped, so a frame that fills the list takes no page
// faults for it.
template <typename T>
void first_touch(std::vector<T>& list, const T& value) {
    list.assign(list.capacity(), value);
    list.clear();
}

void zero_plane(PlaneEquation& plane) {
    plane.normal = Eigen::Vector3f::Zero();
    plane.d = 0;
}

}  // namespace

BoxMeasurer::BoxMeasurer()
    : width(640),
      height(480),
      center_row_begin(1000),
      center_row_end(0),
      center_col_begin(1000),
      center_col_end(0),
      mean_dist(0),
      intrinsics{506.426f, 506.605f, 323.018f, 231.166f},
      box_length(0),
      box_width(0),
      box_height(0) {
    const size_t frame = static_cast<size_t>(width) * height;
    depth_data.reserve(frame);
    spare_samples_1.reserve(frame);
    spare_samples_2.reserve(frame);
    all_points.reserve(frame);
    sel_pixels.reserve(frame);
    sel_points.reserve(frame);
    top_rect_contour_points.reserve(frame);
    contour_corners.reserve(4);
    coarse_corners.reserve(4);
    top_corners_3d.reserve(4);
    side_lengths.reserve(4);
    dists.reserve(frame);
    dist_pixels.reserve(frame);
    ring_bottom_corners.reserve(4);
    ring_bottom_corners_3d.reserve(4);
    bottom_corners_3d.reserve(4);
    zero_plane(plane);
    zero_plane(prev_plane);
    top_corners.reserve(4);
    bottom_corners.reserve(4);
    plane_pixels.reserve(frame);

    // The lists a frame fills, up to a whole frame's worth each.
    first_touch(depth_data, uint16_t{0});
    first_touch(all_points, Eigen::Vector3f::Zero().eval());
    first_touch(sel_pixels, cv::Point());
    first_touch(sel_points, Eigen::Vector3f::Zero().eval());
    first_touch(top_rect_contour_points, cv::Point());
    first_touch(dists, 0.0f);
    first_touch(dist_pixels, cv::Point());
    first_touch(plane_pixels, cv::Point());
}

BoxMeasurer::~BoxMeasurer() {
    depth_data.clear();
    spare_samples_1.clear();
    spare_samples_2.clear();
    all_points.clear();
    sel_pixels.clear();
    sel_points.clear();
    top_rect_contour_points.clear();
    contour_corners.clear();
    coarse_corners.clear();
    top_corners_3d.clear();
    side_lengths.clear();
    dists.clear();
    dist_pixels.clear();
    ring_bottom_corners.clear();
    ring_bottom_corners_3d.clear();
    bottom_corners_3d.clear();
    top_corners.clear();
    bottom_corners.clear();
    plane_pixels.clear();
    zero_plane(plane);
    zero_plane(prev_plane);
}

bool BoxMeasurer::set_depth_data(const uint16_t* depth) {
    depth_data.clear();
    cv::Mat* first_ten[] = {&spare_image_1, &spare_image_2, &spare_image_3, &spare_image_4,
                            &spare_image_5, &spare_image_6, &spare_image_7, &spare_image_8,
                            &spare_image_9, &spare_image_10};
    for (cv::Mat* image : first_ten) image->release();
    depth_data.assign(depth, depth + static_cast<size_t>(width) * height);
    return true;
}

bool BoxMeasurer::fill_points_mask(cv::Mat& mask, const std::vector<cv::Point>& pixels) {
    // Pixels carry the row in x and the column in y.
    if (mask.type() != CV_8UC1) return true;
    for (const cv::Point& p : pixels) {
        if (p.x < 0 || p.y < 0 || p.x >= mask.rows || p.y >= mask.cols) continue;
        mask.at<uint8_t>(p.x, p.y) = 255;
    }
    return true;
}
