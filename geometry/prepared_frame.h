// Frame preparation in one read of the depth frame: the kept copy, the
// gradient image and the grey view of the spike-filtered frame.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

namespace geom {

// Makes `image` a rows x cols image of `type` whose buffer no other matrix
// shares: a buffer that only `image` holds is kept (its pixels are left as
// they were), any other is let go for a fresh one. Whoever still holds an
// earlier image of ours therefore keeps it as it was.
void own_image(cv::Mat& image, int rows, int cols, int type);

// dst becomes a deep copy of src in a buffer that no other matrix shares.
void copy_to_own(const cv::Mat& src, cv::Mat& dst);

// From a width x height frame, read once:
// - copy: the frame's samples, row-major;
// - gradient: depth_gradient of the frame (CV_16S);
// - view and second_view: each the grey BGR view minmax_gray_view gives of
//   the spike_filter-ed frame, in a buffer of its own (own_image).
// Every result is exactly what those passes give one after another. A frame
// without rows or columns empties all four.
void prepare_frame(const uint16_t* depth, int width, int height, std::vector<uint16_t>& copy,
                   cv::Mat& gradient, cv::Mat& view, cv::Mat& second_view);

}  // namespace geom
