// Per-frame preparation: the kept depth copy, its gradient image, the grey
// view with the centre mark, and the 3-D points.
#include <opencv2/imgproc.hpp>

#include "box_measure/box_measurer.h"
#include "geometry/depth_frame.h"

namespace {

void draw_center_mark(cv::Mat& view, int width, int height) {
    const cv::Scalar green(0, 255, 0);
    const cv::Point center(width / 2, height / 2);
    cv::circle(view, center, 15, green, 1, cv::LINE_8, 0);
    cv::line(view, cv::Point(center.x - 12, center.y), cv::Point(center.x + 12, center.y), green, 1,
             cv::LINE_8, 0);
    cv::line(view, cv::Point(center.x, center.y - 12), cv::Point(center.x, center.y + 12), green, 1,
             cv::LINE_8, 0);
}

}  // namespace

bool BoxMeasurer::prepare_depth_frame(const uint16_t* depth, cv::Mat& out) {
    // Fresh buffers for the gradient and the view: anyone still holding the
    // previous frame's images keeps them as they were.
    gradient_image.release();
    display_image.release();
    spare_image_11.release();
    spare_image_13.release();
    depth_data.assign(depth, depth + static_cast<size_t>(width) * height);

    geom::depth_gradient(depth, width, height, gradient_image);

    // The filter only shapes the view; the points come from the raw frame.
    cv::Mat filtered;
    geom::spike_filter(depth, width, height, filtered);
    geom::minmax_gray_view(filtered, display_image);
    draw_center_mark(display_image, width, height);

    out = display_image.clone();
    return true;
}

bool BoxMeasurer::compute_gradient_image(const uint16_t* depth) {
    spare_image_11.release();
    gradient_image.release();
    spare_image_13.release();
    spare_image_14.release();
    spare_image_15.release();
    geom::depth_gradient(depth, width, height, gradient_image);
    return true;
}

bool BoxMeasurer::depth_to_points() {
    all_points.clear();
    // A frame that was never prepared gives no points rather than a read
    // past the kept copy.
    if (depth_data.size() < static_cast<size_t>(width) * height) return true;
    geom::back_project(depth_data.data(), width, height, intrinsics, all_points);
    return true;
}
