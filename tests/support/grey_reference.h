// The library's min-max normalisation of a 16-bit frame to 0..255 followed by
// its 8-bit conversion, formed here pixel by pixel as the library forms it
// on a processor with fused multiply-adds: scale and shift in double, held
// in single precision, each level x * scale + shift with one rounding,
// halves to even, saturated to 0..255. The explicit fused multiply-add makes
// this reference the same on every processor.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <opencv2/core.hpp>

namespace grey_reference {

inline cv::Mat levels(const cv::Mat& frame16) {
    double lowest = 0, highest = 0;
    cv::minMaxIdx(frame16, &lowest, &highest);
    const double range = highest - lowest;
    const double scale = 255.0 * (range > DBL_EPSILON ? 1.0 / range : 0.0);
    const float a = static_cast<float>(scale);
    const float b = static_cast<float>(0.0 - lowest * scale);
    cv::Mat grey(frame16.size(), CV_8UC1);
    for (int y = 0; y < frame16.rows; ++y) {
        for (int x = 0; x < frame16.cols; ++x) {
            const float level = std::fma(static_cast<float>(frame16.at<uint16_t>(y, x)), a, b);
            grey.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(level);
        }
    }
    return grey;
}

}  // namespace grey_reference
