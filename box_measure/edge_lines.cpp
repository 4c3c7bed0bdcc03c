// Edge lines (being filled in).
#include "box_measure/box_measurer.h"

float BoxMeasurer::point_line_distance(const cv::Point2f&, const cv::Point2f&, const cv::Point2f&) {
    return 0;
}
bool BoxMeasurer::ransac_fitline(const std::vector<cv::Point>&, cv::Vec4f&) { return false; }
bool BoxMeasurer::fit_coarse_lines(const std::vector<int>&) { return false; }
bool BoxMeasurer::fit_refined_lines(std::vector<cv::Vec4f>&) { return false; }
bool BoxMeasurer::cal_four_lines_intersection(const std::vector<cv::Vec4f>&,
                                              std::vector<cv::Point2f>&) {
    return false;
}
