// Volume and occupancy over the floor: height times pixel area summed inside
// the region, printed and drawn into the view.
#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>

#include "geometry/plane_coordinate.h"
#include "geometry/polygon_inside.h"
#include "ground_volume/volume_measurer.h"

namespace {

constexpr uint16_t kMinDepth = 200;   // mm, exclusive
constexpr float kMinHeight = 150.0f;  // mm off the floor, exclusive
constexpr double kMm3PerCm3 = 1000.0;
constexpr double kMinVolume = 4000.0;  // cm3; smaller results are reported as 0
constexpr double kOccupancyDivisor = 86490.0;

}  // namespace

bool VolumeMeasurer::measure_volume() {
    sel_pixels.clear();
    spare_image1.release();
    volume = 0.0;

    const size_t samples = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (depth_data.size() >= samples && all_points.size() >= samples) {
        // Strictly inside the region: the sign of the polygon test, found for
        // the whole frame at once.
        cv::Mat inside;
        geom::polygon_test_map(region_polygon, height, width, inside);
        for (int i = 0; i < height; ++i) {
            const int8_t* inside_row = inside.ptr<int8_t>(i);
            for (int j = 0; j < width; ++j) {
                const size_t index = static_cast<size_t>(i) * width + j;
                if (depth_data[index] <= kMinDepth) continue;
                if (inside_row[j] <= 0) continue;
                // Pits below the floor count like objects above it.
                const float h = std::fabs(geom::signed_plane_distance(plane, all_points[index]));
                if (h > kMinHeight) {
                    sel_pixels.emplace_back(j, i);
                    volume += static_cast<double>(h) * pixel_factor;
                }
            }
        }
    }
    volume /= kMm3PerCm3;
    if (volume < kMinVolume) volume = 0.0;

    // Truncated toward zero; a volume beyond the int range (only reachable
    // with extreme intrinsics or pixel_factor) is shown as the largest int.
    const int volume_cm3 = volume < static_cast<double>(std::numeric_limits<int>::max())
                               ? static_cast<int>(volume)
                               : std::numeric_limits<int>::max();
    std::ostringstream occupancy;
    occupancy << std::fixed << std::setprecision(2) << volume / kOccupancyDivisor;
    const std::string volume_text = "V:" + std::to_string(volume_cm3) + "cm3";
    const std::string occupancy_text = "occupancy:" + occupancy.str() + "%";
    std::cout << "volume:" << volume_cm3 << "cm3   occupancy:" << occupancy.str() << "%"
              << std::endl;

    if (!display_image.empty()) {
        // Counted pixels are marked even when the volume was dropped to 0.
        for (const cv::Point& pixel : sel_pixels) {
            cv::circle(display_image, pixel, 1, cv::Scalar(0, 255, 0), -1, 8, 0);
        }
        const cv::Scalar red(0, 0, 255);
        cv::putText(display_image, volume_text, cv::Point(10, 15), cv::FONT_HERSHEY_SIMPLEX, 0.5,
                    red, 0, 8, false);
        cv::putText(display_image, occupancy_text, cv::Point(10, height - 15),
                    cv::FONT_HERSHEY_SIMPLEX, 0.5, red, 0, 8, false);
    }
    return true;
}
