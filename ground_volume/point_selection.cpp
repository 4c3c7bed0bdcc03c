// Calibration points: every second pixel of the middle third of the view that
// lies inside the measured region, with the corner marks drawn into the view.
#include <iostream>
#include <opencv2/imgproc.hpp>

#include "ground_volume/volume_measurer.h"

namespace {

// Corners of the calibrated and measured region, x = column, y = row.
const cv::Point kRegionCorners[] = {{100, 68}, {225, 65}, {232, 190}, {100, 190}};

constexpr int kScanMargin = 15;
constexpr int kScanStep = 2;
constexpr uint16_t kMinDepth = 100;  // mm, exclusive
constexpr size_t kMinPoints = 50;
constexpr int kMarkLength = 15;

// Marks the corners of the middle third of the view with two strokes each.
void draw_corner_marks(cv::Mat& image, int width, int height) {
    const int w3 = width / 3, h3 = height / 3;
    const int w23 = 2 * width / 3, h23 = 2 * height / 3;
    const cv::Scalar green(0, 255, 0);
    const cv::Point strokes[][2] = {
        {{w3, h3}, {w3 + kMarkLength, h3}},     {{w3, h3}, {w3, h3 + kMarkLength}},
        {{w23, h3}, {w23 - kMarkLength, h3}},   {{w23, h3}, {w23, h3 + kMarkLength}},
        {{w3, h23}, {w3 + kMarkLength, h23}},   {{w3, h23}, {w3, h23 - kMarkLength}},
        {{w23, h23}, {w23 - kMarkLength, h23}}, {{w23, h23}, {w23, h23 - kMarkLength}},
    };
    for (const auto& stroke : strokes) cv::line(image, stroke[0], stroke[1], green, 1, 8, 0);
}

}  // namespace

bool VolumeMeasurer::select_points_by_center() {
    sel_points.clear();
    sel_pixels.clear();
    spare_image2.release();
    region_polygon.assign(std::begin(kRegionCorners), std::end(kRegionCorners));

    const size_t samples = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (depth_data.size() >= samples && all_points.size() >= samples) {
        for (int r = height / 3 + kScanMargin; r < 2 * height / 3 - kScanMargin; r += kScanStep) {
            for (int c = width / 3 + kScanMargin; c < 2 * width / 3 - kScanMargin; c += kScanStep) {
                const size_t index = static_cast<size_t>(r) * width + c;
                if (depth_data[index] <= kMinDepth) continue;
                const cv::Point2f pixel(static_cast<float>(c), static_cast<float>(r));
                if (cv::pointPolygonTest(region_polygon, pixel, true) <= 0) continue;
                sel_pixels.emplace_back(c, r);
                sel_points.push_back(all_points[index]);
            }
        }
    }

    if (!display_image.empty()) draw_corner_marks(display_image, width, height);

    if (sel_points.size() < kMinPoints) {
        std::cout << "select_points_by_center select points less than 50;" << std::endl;
        return false;
    }
    return true;
}
