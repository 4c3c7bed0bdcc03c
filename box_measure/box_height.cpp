// Box height against the floor around the box.
#include "box_measure/box_measurer.h"

bool BoxMeasurer::cal_box_height() { return false; }

bool BoxMeasurer::find_lowest_corners(int* lowest_index, int* second_lowest_index) {
    (void)lowest_index;
    (void)second_lowest_index;
    return false;
}

bool BoxMeasurer::estimate_side_height(const int& lowest_index, const int& second_lowest_index) {
    (void)lowest_index;
    (void)second_lowest_index;
    return false;
}

bool BoxMeasurer::cal_height_by_dists(int method) {
    (void)method;
    return false;
}

bool BoxMeasurer::cal_dists2org() { return false; }

bool BoxMeasurer::cal_dists2org_again() { return false; }

bool BoxMeasurer::select_qualifying_height(const std::vector<float>& dists, float* height_out) {
    (void)dists;
    (void)height_out;
    return false;
}
