// Corners, length and width (being filled in).
#include "box_measure/box_measurer.h"

bool BoxMeasurer::cal_box_length_width() { return false; }
bool BoxMeasurer::find_corner_indices(std::vector<int>&) { return false; }
bool BoxMeasurer::find_edge_corner_indices(int, int, int&, int&) { return true; }
bool BoxMeasurer::cal_side_lengths(const std::vector<cv::Point2f>&, std::vector<cv::Point3f>&,
                                   std::vector<float>&) {
    return false;
}
