// Grey-level drawings of what the counter sees, and a false-colour view of
// them with the running totals. The library profile draws nothing.
#include "person_counter/interface_impl.h"

#if defined(PERSON_COUNTER_CONSOLE)

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <string>

namespace {

// Drawings assume the canvas that the constructor made; anything else is
// replaced by a blank one rather than drawn out of bounds.
void ensure_canvas(cv::Mat& canvas) {
    if (canvas.rows != profile::kHeight || canvas.cols != profile::kWidth ||
        canvas.type() != CV_8UC1)
        canvas = cv::Mat::zeros(profile::kHeight, profile::kWidth, CV_8UC1);
}

}  // namespace

bool InterfaceImpl::draw_rects() {
    const int boxes = std::clamp(head_rect_count, 0, profile::kHeadRectTable);
    for (int i = 0; i < boxes; ++i) {
        const HeadRect& box = head_rects[i];
        draw_rect(box.rect, 4, 2, box.center_row, box.center_col, 8);
    }
    return true;
}

bool InterfaceImpl::draw_zrc_points() {
    ensure_canvas(canvas);
    const int count = std::clamp(zrc_count, 0, profile::kCandidateCapacity);
    for (int i = 0; i < count; ++i)
        cv::circle(canvas, cv::Point(zrc_list[i].col, zrc_list[i].row), 2, cv::Scalar(200, 0, 0, 0),
                   cv::FILLED, cv::LINE_8);
    return true;
}

bool InterfaceImpl::draw_tracks() {
    for (int t = 0; t < profile::kTrackSlots; ++t) {
        const int n = static_cast<int>(persons_tract[t].rects.size());
        if (n >= 1) draw_track_line(t, n);
    }
    return true;
}

bool InterfaceImpl::draw_track_line(int slot, int n) {
    if (slot < 0 || slot >= profile::kTrackSlots) return false;
    ensure_canvas(canvas);
    const PersonTrack& track = persons_tract[slot];
    const int length = static_cast<int>(
        std::min({track.rects.size(), track.center_rows.size(), track.center_cols.size()}));
    // From the newest centre back to the oldest; a count that disagrees with
    // the track only skips the segments it would take from outside it.
    for (int j = 1; j < length; ++j) {
        const int from = n - j - 1;
        const int to = n - j;
        if (from < 0 || to >= length) continue;
        cv::line(canvas, cv::Point(track.center_cols[from], track.center_rows[from]),
                 cv::Point(track.center_cols[to], track.center_rows[to]),
                 cv::Scalar(210, 255, 255, 0), 2, cv::LINE_8);
    }
    return true;
}

bool InterfaceImpl::draw_depth_view(unsigned short* depth) {
    if (depth == nullptr) return false;
    ensure_canvas(canvas);
    const int pixels = profile::kHeight * profile::kWidth;
    for (int i = 0; i < pixels; ++i) {
        const int row = i / profile::kWidth;
        const int col = i - row * profile::kWidth;
        canvas.at<unsigned char>(row, col) =
            static_cast<unsigned char>(std::min(depth[i] >> 4, 255));
    }
    return true;
}

bool InterfaceImpl::draw_count_view() {
    ensure_canvas(canvas);
    cv::applyColorMap(canvas, color_view, cv::COLORMAP_RAINBOW);
    const cv::Scalar white(255, 255, 255, 0);
    cv::putText(color_view, "input:" + std::to_string(total_in), cv::Point(25, 25),
                cv::FONT_HERSHEY_SIMPLEX, 0.5, white, 1, cv::LINE_8, false);
    cv::putText(color_view, "output:" + std::to_string(total_out), cv::Point(25, 215),
                cv::FONT_HERSHEY_SIMPLEX, 0.5, white, 1, cv::LINE_8, false);
    drawn_frames += 1;
    return true;
}

#endif
