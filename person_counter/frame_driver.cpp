// One frame through the counter: detection, tracking, line crossing count.
#include <algorithm>
#include <string>
#include <vector>

#include "person_counter/interface_impl.h"

#if defined(PERSON_COUNTER_CONSOLE)
#include <opencv2/imgproc.hpp>

#include "geometry/depth_frame.h"
#endif

#if defined(PERSON_COUNTER_CONSOLE)
namespace {

// The copy keeps every sample even, so the marker value 11 can only come from
// a head border written during this frame.
void double_near_samples(const unsigned short* depth, unsigned short* copy) {
    std::transform(depth, depth + profile::kPixels, copy, [](unsigned short v) {
        return static_cast<unsigned short>(v > profile::kInputLimit ? 0 : v * 2);
    });
}

}  // namespace

bool InterfaceImpl::process(unsigned short* depth, int& in, int& out, cv::Mat& view) {
    // A missing frame counts as one without measurements.
    std::vector<unsigned short> copy(profile::kPixels, 0);
    if (depth != nullptr) double_near_samples(depth, copy.data());
    unsigned short* frame = copy.data();

    // The library's own normalisation rounds differently on processors
    // without fused multiply-adds; these levels are the same everywhere.
    geom::minmax_gray_levels(cv::Mat(profile::kHeight, profile::kWidth, CV_16UC1, frame), view);
#else
bool InterfaceImpl::process(unsigned short* depth, int& in, int& out) {
    unsigned short* frame = depth;
#endif

    // The console's copy is never missing; a missing library frame has no
    // candidates, and the tracks still age.
    init_frame();
    if (frame == nullptr) {
        zrc_cursor = -1;
        zrc_count = 0;
    } else if (Get_zrc(frame)) {
        while (get_zrc_headheight()) get_new_rect(frame);
    }
    clear_still_person();
    update_person_long_last();
    create_dist_array();
    match_dist_array();
    clear_lost_person();
    add_new_person();
    move_direction_fun(in, out);

#if defined(PERSON_COUNTER_CONSOLE)
    cv::putText(view, "input:" + std::to_string(total_in), cv::Point(25, 48),
                cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(255, 255, 255), 2, cv::LINE_8);
    cv::putText(view, "output:" + std::to_string(total_out), cv::Point(25, 432),
                cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(255, 255, 255), 2, cv::LINE_8);
#endif
    return true;
}

bool InterfaceImpl::IOU_fun(Rect a, Rect b, int& inter, int& outer) {
    const int a_bottom = a.row + a.height, b_bottom = b.row + b.height;
    const int a_right = a.col + a.width, b_right = b.col + b.width;
    inter = std::max(0, std::min(a_bottom, b_bottom) - std::max(a.row, b.row)) *
            std::max(0, std::min(a_right, b_right) - std::max(a.col, b.col));
    outer = (std::max(a_right, b_right) - std::min(a.col, b.col)) *
            (std::max(a_bottom, b_bottom) - std::min(a.row, b.row));
    return true;
}
