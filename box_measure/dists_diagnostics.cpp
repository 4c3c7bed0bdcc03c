// Inspection of a list of plane-normal coordinates.
#include "box_measure/box_measurer.h"

bool BoxMeasurer::show_dists_histogram(const std::vector<float>& dists) {
    (void)dists;
    return false;
}

bool BoxMeasurer::save_dists(const std::vector<float>& dists) {
    (void)dists;
    return false;
}

bool BoxMeasurer::trim_dists(std::vector<float>& dists) {
    (void)dists;
    return false;
}
