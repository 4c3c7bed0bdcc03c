// Box height against the floor around the box: a side-face estimate first,
// then the floor level in a ring of pixels around the box.
#include <cmath>
#include <iostream>

#include "box_measure/box_measurer.h"

namespace {

constexpr float kMinHeightMm = 50.0f;

}  // namespace

bool BoxMeasurer::cal_box_height() {
    int lowest_index = -1;
    int second_lowest_index = -1;
    find_lowest_corners(&lowest_index, &second_lowest_index);
    if (!estimate_side_height(lowest_index, second_lowest_index)) return false;
    // A non-zero value here is always a side-face estimate above 50 mm.
    const int method = box_height == 0.0f ? 1 : 2;
    return cal_height_by_dists(method);
}

bool BoxMeasurer::find_lowest_corners(int* lowest_index, int* second_lowest_index) {
    int best_index = -1;
    int second_index = -1;
    int best_row = 0;
    int second_row = 0;
    const int corner_count = std::min<int>(4, static_cast<int>(top_corners.size()));
    for (int k = 0; k < corner_count; ++k) {
        const float row = top_corners[k].y;
        // A truncated row of 0 or less is never chosen; rows that are not
        // finite or exceed int are skipped as well, keeping the cast defined.
        if (!(row >= 1.0f && row < 1.0e9f)) continue;
        const int y = static_cast<int>(row);
        if (y > best_row) {
            second_row = best_row;
            second_index = best_index;
            best_row = y;
            best_index = k;
        } else if (y > second_row) {
            second_row = y;
            second_index = k;
        }
    }
    if (lowest_index != nullptr) *lowest_index = best_index;
    if (second_lowest_index != nullptr) *second_lowest_index = second_index;
    return true;
}

bool BoxMeasurer::cal_height_by_dists(int method) {
    if (method == 1) {
        if (!cal_dists2org()) return false;
    } else if (method == 2) {
        if (!cal_dists2org_again()) return false;
    } else {
        return false;
    }
    if (!select_qualifying_height(dists, &box_height)) return false;
    std::cout << "box_height: " << box_height << std::endl;
    if (box_height < kMinHeightMm) {
        std::cout << "box_height less than 5 cm;" << std::endl;
        return false;
    }
    return true;
}
