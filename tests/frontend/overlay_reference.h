// What the frame handler's pictures and overlays must look like, made
// independently with the library calls, fonts, colours, thicknesses and line
// types the views are made with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <string>

#include "tests/support/grey_reference.h"

namespace overlay_reference {

// The grey picture of a 16-bit frame: min-max normalised to 0..255, converted
// to 8 bits (tests/support/grey_reference.h), grey to BGR.
inline cv::Mat grey_view(const uint16_t* samples, int width, int height) {
    const cv::Mat frame(height, width, CV_16UC1, const_cast<uint16_t*>(samples));
    cv::Mat view;
    cv::cvtColor(grey_reference::levels(frame), view, cv::COLOR_GRAY2BGR);
    return view;
}

// The frame-rate text "<first>x<second> fps:<rate>", centred on the top edge.
inline void draw_rate(cv::Mat& view, const std::string& text) {
    int baseline = 0;
    const cv::Size size = cv::getTextSize(text, cv::FONT_HERSHEY_COMPLEX, 1.0, 2, &baseline);
    cv::putText(view, text, cv::Point(view.cols / 2 - size.width / 2, size.height),
                cv::FONT_HERSHEY_COMPLEX, 1.0, cv::Scalar(0, 255, 255), 2, 2);
}

// The readout of a click at `point` on a frame of `rows` rows showing depth
// `d`: text from min(x, rows - 10), a circle of radius 3 around the point.
inline void draw_readout(cv::Mat& view, cv::Point point, int rows, int d) {
    char text[64];
    std::snprintf(text, sizeof(text), " (x:%d,y:%d,d:%d)", point.x, point.y, d);
    cv::putText(view, text, cv::Point(std::min(point.x, rows - 10), point.y),
                cv::FONT_HERSHEY_PLAIN, 1.0, cv::Scalar(255, 255, 255), 1, 1);
    cv::circle(view, point, 3, cv::Scalar(255, 255, 255), 0, 8, 0);
}

}  // namespace overlay_reference
