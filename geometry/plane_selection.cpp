#include "geometry/plane_selection.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "geometry/plane_coordinate.h"
#include "geometry/polygon_inside.h"

namespace geom {
namespace {

// Samples are every 4th pixel, so the region mask has one pixel per sample.
constexpr int kQuarter = 4;

cv::Point stored_pixel(int row, int col, PixelOrder order) {
    return order == PixelOrder::row_in_x ? cv::Point(row, col) : cv::Point(col, row);
}

}  // namespace

size_t select_points_by_plane(const std::vector<Eigen::Vector3f>& all_points, int width, int height,
                              int step, const PlaneEquation& plane, float threshold,
                              PixelOrder order, std::vector<cv::Point>& pixels,
                              std::vector<Eigen::Vector3f>& points) {
    pixels.clear();
    points.clear();
    if (width <= 0 || height <= 0 || step < 1) return 0;
    if (all_points.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return 0;
    for (int r = 0; r < height; r += step) {
        for (int c = 0; c < width; c += step) {
            const Eigen::Vector3f& p = all_points[static_cast<size_t>(r) * width + c];
            if (std::fabs(signed_plane_distance(plane, p)) < threshold) {
                pixels.push_back(stored_pixel(r, c, order));
                points.push_back(p);
            }
        }
    }
    return points.size();
}

std::vector<cv::Point> keep_center_region(const cv::Mat& mask, PixelOrder order,
                                          std::vector<cv::Point>& pixels,
                                          std::vector<Eigen::Vector3f>& points) {
    std::vector<cv::Point> region;
    size_t kept = 0;
    if (!mask.empty()) {
        const cv::Mat kernel =
            cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3), cv::Point(-1, -1));
        cv::Mat opened, closed;
        cv::morphologyEx(mask, opened, cv::MORPH_OPEN, kernel, cv::Point(-1, -1), 1,
                         cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
        cv::morphologyEx(opened, closed, cv::MORPH_CLOSE, kernel, cv::Point(-1, -1), 1,
                         cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(closed, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE,
                         cv::Point(0, 0));

        const cv::Point2f center(static_cast<float>(mask.cols / 2),
                                 static_cast<float>(mask.rows / 2));
        for (const std::vector<cv::Point>& contour : contours) {
            if (cv::pointPolygonTest(contour, center, false) <= 0) continue;
            region = contour;
            // One inside/outside answer per mask pixel, the same answers as a
            // per-sample pointPolygonTest at far less cost.
            cv::Mat inside;
            polygon_test_map(contour, mask.rows, mask.cols, inside);
            // The kept samples stay in their order, so the lists are compacted
            // in place: no sample is written before it has been read.
            const size_t selected = std::min(pixels.size(), points.size());
            for (size_t i = 0; i < selected; ++i) {
                const bool row_in_x = order == PixelOrder::row_in_x;
                const int row = (row_in_x ? pixels[i].x : pixels[i].y) / kQuarter;
                const int col = (row_in_x ? pixels[i].y : pixels[i].x) / kQuarter;
                double test;
                if (row >= 0 && row < mask.rows && col >= 0 && col < mask.cols)
                    test = inside.at<int8_t>(row, col);
                else
                    test = cv::pointPolygonTest(
                        contour, cv::Point2f(static_cast<float>(col), static_cast<float>(row)),
                        false);
                if (test > 0) {
                    points[kept] = points[i];
                    pixels[kept] = pixels[i];
                    ++kept;
                }
            }
            break;
        }
    }
    points.resize(kept);
    pixels.resize(kept);
    return region;
}

}  // namespace geom
