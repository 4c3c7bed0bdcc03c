// The histogram canvas that BoxMeasurer::show_dists_histogram shows.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace boxm {

// Ten bins over [first value, last value) of an ascending list, scaled to
// the 400 x 512 white canvas and drawn as a red polyline through the bin
// heights. False, with the canvas untouched, when the list is empty or its
// first value is not below its last (no range to bin over).
bool draw_dists_histogram(const std::vector<float>& dists, cv::Mat& canvas);

}  // namespace boxm
