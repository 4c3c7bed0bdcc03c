// Per-frame preparation: the kept depth copy, its gradient image, the grey
// view with the centre mark, and the 3-D points.
#include <opencv2/imgproc.hpp>

#include "box_measure/box_measurer.h"
#include "geometry/depth_frame.h"
#include "geometry/prepared_frame.h"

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
    spare_image_11.release();
    spare_image_13.release();
    // The gradient, the view and the caller's image are rebuilt in buffers
    // that nobody else holds: anyone still holding an image of an earlier
    // frame keeps it as it was. The spike filter only shapes the views; the
    // points come from the raw frame. The caller's image is written with the
    // view rather than copied from it.
    geom::prepare_frame(depth, width, height, depth_data, gradient_image, display_image, out);
    draw_center_mark(display_image, width, height);
    draw_center_mark(out, width, height);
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
