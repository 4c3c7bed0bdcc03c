// Console profile: one head box and its centre on the counter's canvas.
#include "person_counter/interface_impl.h"

#if defined(PERSON_COUNTER_CONSOLE)
#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace {

// Grey level of each kind of box; any other kind draws in the last level.
int grey_of_kind(int kind) {
    switch (kind) {
        case 0:
            return 0;
        case 1:
            return 35;
        case 2:
            return 70;
        case 3:
            return 120;
        default:
            return 220;
    }
}

}  // namespace

bool InterfaceImpl::draw_rect(Rect rect, int kind, int thickness, int center_row, int center_col,
                              int radius) {
    const int grey = grey_of_kind(kind);
    const int top = std::max(rect.row, 0);
    const int bottom = std::min(rect.row + rect.height, profile::kHeight);
    const int left = std::max(rect.col, 0);
    const int right = std::min(rect.col + rect.width, profile::kWidth);

    // The drawing calls reject thicknesses and radii outside their range by
    // throwing; such requests draw nothing instead.
    if (thickness > 0 && thickness <= profile::kMaxThickness) {
        const cv::Scalar colour(grey, 255, 255, 0);
        cv::line(canvas, cv::Point(left, top), cv::Point(left, bottom), colour, thickness,
                 cv::LINE_8, 0);
        cv::line(canvas, cv::Point(left, bottom), cv::Point(right, bottom), colour, thickness,
                 cv::LINE_8, 0);
        cv::line(canvas, cv::Point(right, bottom), cv::Point(right, top), colour, thickness,
                 cv::LINE_8, 0);
        cv::line(canvas, cv::Point(right, top), cv::Point(left, top), colour, thickness, cv::LINE_8,
                 0);
    }
    if (radius >= 0) {
        cv::circle(canvas, cv::Point(center_col, center_row), radius, cv::Scalar(grey, 0, 0, 0),
                   cv::FILLED, cv::LINE_8, 0);
    }
    return true;
}
#endif
