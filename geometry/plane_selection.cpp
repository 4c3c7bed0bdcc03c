/*
 * Picks the samples of a row-major point grid that lie near a plane, then narrows them to the
 * connected patch holding the middle of the view. select_points_by_plane fills a pixel list and a
 * point list side by side, one entry each per kept sample. keep_center_region maps those pixels
 * onto a quarter-resolution mask through the supplied index function and cleans the mask with an
 * open and a close. It then traces the outer contours and compacts both lists in place to the
 * samples strictly inside the first contour that holds the mask centre, so the two lists must stay
 * index-aligned between the calls.
 */
#include "geometry/plane_selection.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "geometry/mask_morphology.h"
#include "geometry/plane_coordinate.h"
#include "geometry/polygon_inside.h"

namespace geom {
namespace {

// Samples are every 4th pixel, so the region mask has one pixel per sample.
constexpr int kQuarter = 4;

}  // namespace

size_t select_points_by_plane(const std::vector<Eigen::Vector3f>& all_points, int width, int height,
                              int step, const PlaneEquation& plane, float threshold,
                              PixelOrder order, std::vector<cv::Point>& pixels,
                              std::vector<Eigen::Vector3f>& points) {
    pixels.clear();
    points.clear();
    if (width <= 0 || height <= 0 || step < 1) return 0;
    // A shorter grid would be read past its end, so it keeps nothing and leaves both lists empty.
    if (all_points.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return 0;
    // The plane's values in locals: the appends below could otherwise, as far
    // as the compiler knows, change them, and every sample would reload them.
    const Eigen::Vector3f n = plane.normal;
    const float d = plane.d;
    const bool row_in_x = order == PixelOrder::row_in_x;
    for (int r = 0; r < height; r += step) {
        const Eigen::Vector3f* row = all_points.data() + static_cast<size_t>(r) * width;
        for (int c = 0; c < width; c += step) {
            const float x = row[c].x(), y = row[c].y(), z = row[c].z();
            if (plane_distance(n, d, x, y, z) < threshold) {
                // For example, the sample at row 8, column 12 is stored as (8, 12) with row_in_x
                // and as (12, 8) otherwise.
                pixels.emplace_back(row_in_x ? r : c, row_in_x ? c : r);
                points.emplace_back(x, y, z);
            }
        }
    }
    return points.size();
}

long long quarter_pixel_index(int row, int col, int width, int height) {
    const int mask_row = row / kQuarter;
    const int mask_col = col / kQuarter;
    if (mask_row < 0 || mask_row >= height / kQuarter || mask_col < 0 ||
        mask_col >= width / kQuarter)
        return -1;
    return static_cast<long long>(mask_row) * (width / kQuarter) + mask_col;
}

void keep_center_region(int width, int height, PixelOrder order, MaskIndex mask_index,
                        std::vector<cv::Point>& pixels, std::vector<Eigen::Vector3f>& points,
                        std::vector<cv::Point>& region) {
    CenterRegionBuffers buffers;
    keep_center_region(width, height, order, mask_index, pixels, points, region, buffers);
}

void keep_center_region(int width, int height, PixelOrder order, MaskIndex mask_index,
                        std::vector<cv::Point>& pixels, std::vector<Eigen::Vector3f>& points,
                        std::vector<cv::Point>& region, CenterRegionBuffers& buffers) {
    region.clear();
    const bool row_in_x = order == PixelOrder::row_in_x;
    // A frame under 4 pixels in either direction has no mask; kept stays 0, so both lists end up
    // emptied.
    const int mask_rows = height / kQuarter;
    const int mask_cols = width / kQuarter;
    size_t kept = 0;
    if (mask_rows > 0 && mask_cols > 0) {
        cv::Mat& mask = buffers.mask;
        mask.create(mask_rows, mask_cols, CV_8UC1);  // continuous: created, never a view
        // create keeps the previous frame's bytes when the size is unchanged, so the marks are
        // cleared by hand.
        std::fill(mask.data, mask.data + mask.total(), uint8_t{0});
        const long long mask_size = static_cast<long long>(mask_rows) * mask_cols;
        for (const cv::Point& px : pixels) {
            const long long index = row_in_x ? mask_index(px.x, px.y, width, height)
                                             : mask_index(px.y, px.x, width, height);
            // The bounds check guards against a mask_index that returns an index past the mask.
            if (index >= 0 && index < mask_size) mask.data[index] = 255;
        }
        cv::Mat& closed = buffers.closed;
        open_close_3x3(mask, closed, buffers.morphology);
        std::vector<std::vector<cv::Point>>& contours = buffers.contours;
        cv::findContours(closed, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE,
                         cv::Point(0, 0));

        // Integer halves in (x = column, y = row) order: a 160 x 120 mask gives the centre (80,
        // 60).
        const cv::Point2f center(static_cast<float>(mask_cols / 2),
                                 static_cast<float>(mask_rows / 2));
        for (const std::vector<cv::Point>& contour : contours) {
            // pointPolygonTest without distance returns 0 on the outline, so a contour whose edge
            // passes through the centre is skipped.
            if (cv::pointPolygonTest(contour, center, false) <= 0) continue;
            region = contour;
            // One inside/outside answer per mask pixel, the same answers as a
            // per-sample pointPolygonTest at far less cost.
            cv::Mat& inside = buffers.inside;
            // Map entries are 1 inside, 0 on the outline and -1 outside, so only entries above 0
            // count as strictly inside.
            polygon_test_map(contour, mask_rows, mask_cols, inside, 1, buffers.polygon_map);
            // The kept samples stay in their order, so the lists are compacted
            // in place: no sample is written before it has been read.
            // The map in locals: the writes below could, as far as the
            // compiler knows, move it.
            const int8_t* map = inside.ptr<int8_t>(0);
            const size_t map_step = inside.step[0];
            cv::Point* pixel = pixels.data();
            Eigen::Vector3f* point = points.data();
            // Taking the smaller size keeps both indexed writes within both lists.
            const size_t selected = std::min(pixels.size(), points.size());
            for (size_t i = 0; i < selected; ++i) {
                const int row = (row_in_x ? pixel[i].x : pixel[i].y) / kQuarter;
                const int col = (row_in_x ? pixel[i].y : pixel[i].x) / kQuarter;
                bool strictly_inside;
                // A sample whose quarter position falls outside the mask is tested against the
                // contour directly and is kept only if strictly inside.
                if (row >= 0 && row < mask_rows && col >= 0 && col < mask_cols)
                    strictly_inside = map[static_cast<size_t>(row) * map_step + col] > 0;
                else
                    strictly_inside =
                        cv::pointPolygonTest(
                            contour, cv::Point2f(static_cast<float>(col), static_cast<float>(row)),
                            false) > 0;
                if (strictly_inside) {
                    // kept never exceeds i, so this write lands on a slot that has already been
                    // read.
                    point[kept] = point[i];
                    pixel[kept] = pixel[i];
                    ++kept;
                }
            }
            // Only the first contour that holds the centre is used, even if a later one also holds
            // it.
            break;
        }
    }
    points.resize(kept);
    pixels.resize(kept);
}

}  // namespace geom
