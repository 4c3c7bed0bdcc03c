// The measuring driver: runs the stages in order and stops at the first that
// fails; each stage reports its own failure.
#include "box_measure/box_measurer.h"
#include "geometry/prepared_frame.h"

bool BoxMeasurer::measure_box(cv::Mat& out) {
    depth_to_points();

    const int half = 15;
    center_row_begin = height / 2 - half;
    center_row_end = height / 2 + half;
    center_col_begin = width / 2 - half;
    center_col_end = width / 2 + half;

    if (!select_points_by_center()) return false;
    if (!fit_top_plane(5)) return false;
    if (!cal_box_length_width()) return false;
    if (!cal_box_height()) return false;
    draw_box_result();

    // A deep copy, into the caller's own buffer when nobody else holds it.
    geom::copy_to_own(display_image, out);
    return true;
}
