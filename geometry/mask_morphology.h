// Opening and closing of a small 0/255 mask with a 3x3 square, without the
// library's filter engine.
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
// Why it is exact: an erosion (dilation) with a 3x3 square is the minimum
// (maximum) of the nine pixels, and a square is the row 3-neighbourhood of
// the column 3-neighbourhood, so each step is a minimum (maximum) of three
// across each row followed by one of three down each column, byte by byte in
// vector lanes. The library's default border for morphology is the identity
// of each step: outside the image every pixel counts as 255 for an erosion
// and 0 for a dilation, so a pixel beyond the border is simply left out of
// its minimum or maximum. A pool of threads is never asked.
void open_close_3x3(const cv::Mat& mask, cv::Mat& result);
// The same, with the intermediate images in storage, which a caller that runs it
// frame after frame keeps so that it is not allocated anew per call.
void open_close_3x3(const cv::Mat& mask, cv::Mat& result, std::vector<uint8_t>& storage);

}  // namespace geom
