/*
 * Builds flat 640x480 depth frames and measurer set-ups. fill_flat_points copies a constant frame
 * into depth_data before converting it to points; set_center_window fixes the centre window.
 */
#include "tests/support/box_measure_frames.h"

namespace boxframes {

std::vector<uint16_t> flat_frame(uint16_t value) {
    return std::vector<uint16_t>(static_cast<size_t>(kWidth) * kHeight, value);
}

void set_center_window(BoxMeasurer& m) {
    m.center_row_begin = 225;
    m.center_row_end = 255;
    m.center_col_begin = 305;
    m.center_col_end = 335;
}

void fill_flat_points(BoxMeasurer& m, float depth) {
    // The depth is truncated to whole units, e.g. 1000.7 becomes 1000.
    std::vector<uint16_t> frame = flat_frame(static_cast<uint16_t>(depth));
    m.depth_data = frame;
    m.depth_to_points();
}

}  // namespace boxframes
