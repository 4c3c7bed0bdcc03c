// Opening and closing of a small 0/255 mask with a 3x3 square, on the mask's
// bits rather than its bytes.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

namespace geom {

// result = closing of (opening of mask), both with the 3x3 square anchored
// at its centre, one iteration each: the image that
//   cv::morphologyEx(mask, opened, MORPH_OPEN, square3x3, (-1, -1), 1,
//                    BORDER_CONSTANT, morphologyDefaultBorderValue());
//   cv::morphologyEx(opened, result, MORPH_CLOSE, ...same arguments...);
// gives, byte for byte, for a CV_8UC1 mask whose bytes are 0 or 255.
//
// Why it is exact: on a 0/255 image the minimum (erosion) and maximum
// (dilation) over a 3x3 square are the AND and OR of the nine pixels' set
// bits, and a square is the row 3-neighbourhood of the column
// 3-neighbourhood, so each step is two shifts-and-combines of 64 pixels at a
// time. The library's default border for morphology is the identity of each
// step: outside the image every pixel counts as set for an erosion (255) and
// as clear for a dilation (0); the packed rows carry exactly those bits past
// their ends and above and below the image. A pool of threads is never asked.
void open_close_3x3(const cv::Mat& mask, cv::Mat& result);
// The same, with the packed images in storage, which a caller that runs it
// frame after frame keeps so that it is not allocated anew per call.
void open_close_3x3(const cv::Mat& mask, cv::Mat& result, std::vector<uint64_t>& storage);

}  // namespace geom
