// Drawing of the measured box into the depth view: top outline, bottom
// outline one box height further along the top-face normal, the vertical
// edges, and the three measured values.
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>

#include "box_measure/box_measurer.h"
#include "box_measure/image_projection.h"

namespace {

const cv::Scalar kBottomColour(255, 0, 0);
const cv::Scalar kTopColour(0, 255, 0);
const cv::Scalar kVerticalColour(0, 0, 255);
const cv::Scalar kLabelColour(0, 0, 255);
constexpr double kLabelScale = 0.6;
constexpr int kLabelInset = 25;

bool is_finite_point(const cv::Point3f& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The value truncated toward zero, in decimal; a value without an int form
// (not finite or out of range) is written as the stream writes it.
std::string label_value(float value) {
    if (std::isfinite(value) && std::fabs(value) < 2.0e9f) {
        return std::to_string(static_cast<int>(value));
    }
    std::ostringstream text;
    text << value;
    return text.str();
}

void draw_label(cv::Mat& image, const std::string& name, float value, int x) {
    cv::putText(image, name + label_value(value) + "mm", cv::Point(x, kLabelInset),
                cv::FONT_HERSHEY_SIMPLEX, kLabelScale, kLabelColour, 1, cv::LINE_8);
}

}  // namespace

bool BoxMeasurer::draw_box_result() {
    bottom_corners.assign(4, cv::Point2f());
    bottom_corners_3d.assign(4, cv::Point3f());
    const Eigen::Vector3f o = plane.normal * box_height;
    const cv::Point3f offset(o.x(), o.y(), o.z());

    // Corners without an image position (behind the camera, not finite) are
    // left out together with the lines that need them.
    std::array<bool, 4> top_drawable{};
    std::array<bool, 4> bottom_drawable{};
    for (size_t k = 0; k < 4; ++k) {
        top_drawable[k] = k < top_corners.size() && boxm::is_pixel_position(top_corners[k]);
        if (k >= top_corners_3d.size()) continue;
        bottom_corners_3d[k] = top_corners_3d[k] + offset;
        bottom_corners[k] = boxm::project_to_image(bottom_corners_3d[k], intrinsics);
        bottom_drawable[k] = is_finite_point(bottom_corners_3d[k]) &&
                             bottom_corners_3d[k].z > 0.0f &&
                             boxm::is_pixel_position(bottom_corners[k]);
    }

    if (display_image.empty()) return true;
    for (size_t k = 0; k < 4; ++k) {
        const size_t next = (k + 1) % 4;
        if (bottom_drawable[k] && bottom_drawable[next]) {
            cv::line(display_image, boxm::round_to_pixel(bottom_corners[k]),
                     boxm::round_to_pixel(bottom_corners[next]), kBottomColour, 1, cv::LINE_8, 0);
        }
        if (top_drawable[k] && top_drawable[next]) {
            cv::line(display_image, boxm::round_to_pixel(top_corners[k]),
                     boxm::round_to_pixel(top_corners[next]), kTopColour, 1, cv::LINE_8, 0);
        }
        if (top_drawable[k] && bottom_drawable[k]) {
            cv::line(display_image, boxm::round_to_pixel(top_corners[k]),
                     boxm::round_to_pixel(bottom_corners[k]), kVerticalColour, 1, cv::LINE_8, 0);
        }
    }
    draw_label(display_image, "L: ", box_length, kLabelInset);
    draw_label(display_image, "W: ", box_width, width / 3 + kLabelInset);
    draw_label(display_image, "H: ", box_height, 2 * width / 3 + kLabelInset);
    return true;
}
