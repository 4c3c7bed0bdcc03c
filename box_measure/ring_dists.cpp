// Plane-normal coordinates of the pixels in a ring around the box: around the
// top face (method 1) or around the whole estimated box body (method 2).
#include <algorithm>
#include <array>
#include <iostream>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "box_measure/box_measurer.h"
#include "box_measure/image_projection.h"
#include "geometry/float_sort.h"
#include "geometry/plane_coordinate.h"
#include "geometry/polygon_inside.h"

namespace {

constexpr float kPushOut = 0.3f;  // share of each diagonal added at both ends
constexpr float kRingNearMm = 50.0f;
constexpr float kRingFarTopMm = 1100.0f;
constexpr float kRingFarBodyMm = 1000.0f;
constexpr size_t kMinRingValues = 50;

bool all_pixel_positions(const std::vector<cv::Point2f>& corners) {
    return corners.size() >= 4 &&
           std::all_of(corners.begin(), corners.begin() + 4, boxm::is_pixel_position);
}

// The four corners with each diagonal lengthened by 30 % at both ends, in
// the order c2 - E0, c0 + E0, c3 - E1, c1 + E1.
void append_pushed_out(const std::vector<cv::Point2f>& c, std::vector<cv::Point>& polygon) {
    const cv::Point2f e0 = (c[0] - c[2]) * kPushOut;
    const cv::Point2f e1 = (c[1] - c[3]) * kPushOut;
    polygon.push_back(boxm::round_to_pixel(c[2] - e0));
    polygon.push_back(boxm::round_to_pixel(c[0] + e0));
    polygon.push_back(boxm::round_to_pixel(c[3] - e1));
    polygon.push_back(boxm::round_to_pixel(c[1] + e1));
}

// moved = the polygon moved so that origin becomes (0, 0).
const std::vector<cv::Point>& shifted(const std::vector<cv::Point>& polygon,
                                      const cv::Point& origin, std::vector<cv::Point>& moved) {
    moved.clear();
    for (const cv::Point& v : polygon) moved.push_back(v - origin);
    return moved;
}

// A rows x cols view into storage, which grows only when a view needs more:
// the ring's map size changes from frame to frame, a new image each time
// would be allocated anew. An empty size gives an empty image.
cv::Mat map_view(cv::Mat& storage, int rows, int cols) {
    if (rows <= 0 || cols <= 0) return cv::Mat();
    if (storage.rows < rows || storage.cols < cols)
        storage.create(std::max(storage.rows, rows), std::max(storage.cols, cols), CV_8SC1);
    return storage(cv::Rect(0, 0, cols, rows));
}

// Collects v = n . P of the pixels strictly inside the outer hull and
// strictly outside the inner hull whose v lies strictly between low and
// high, on a coarse grid that turns fine inside the outer hull; then sorts.
void collect_ring(BoxMeasurer& m, const std::vector<cv::Point>& outer_polygon,
                  const std::vector<cv::Point>& inner_polygon, float low, float high) {
    BoxMeasurer::RingBuffers& scratch = m.ring_scratch;
    std::vector<cv::Point>& outer_hull = scratch.outer_hull;
    std::vector<cv::Point>& inner_hull = scratch.inner_hull;
    cv::convexHull(outer_polygon, outer_hull, false, true);
    cv::convexHull(inner_polygon, inner_hull, false, true);

    const cv::Rect bounds = cv::boundingRect(outer_hull);
    const int row_begin = std::max(0, bounds.y);
    const int row_end = std::min(bounds.y + bounds.height - 1, m.height);
    const int col_begin = std::max(0, bounds.x);
    const int col_end = std::min(bounds.x + bounds.width - 1, m.width);

    const int row_step = row_end - row_begin > m.height / 2 ? 4 : 2;
    const int col_unit = col_end - col_begin > m.width / 2 ? 2 : 1;

    // Both hulls' inside/outside answers for the visited rows of the
    // rectangle, found once: the same answers as a pointPolygonTest per
    // pixel. The hulls are shifted so that the rectangle starts at (0, 0);
    // integer shifts leave every answer as it is.
    const cv::Point origin(col_begin, row_begin);
    const int map_rows = std::max(0, (row_end - row_begin + row_step - 1) / row_step);
    const int map_cols = std::max(0, col_end - col_begin);
    cv::Mat outer_inside = map_view(scratch.outer_inside, map_rows, map_cols);
    cv::Mat inner_inside = map_view(scratch.inner_inside, map_rows, map_cols);
    geom::polygon_test_map(shifted(outer_hull, origin, scratch.shifted), map_rows, map_cols,
                           outer_inside, row_step, scratch.polygon_map);
    geom::polygon_test_map(shifted(inner_hull, origin, scratch.shifted), map_rows, map_cols,
                           inner_inside, row_step, scratch.polygon_map);

    // The column step follows the pixel just visited, across rows too.
    int col_step = 6;
    const Eigen::Vector3f& n = m.plane.normal;
    for (int r = row_begin; r < row_end; r += row_step) {
        const int map_row = (r - row_begin) / row_step;
        const int8_t* outer_row = outer_inside.ptr<int8_t>(map_row);
        const int8_t* inner_row = inner_inside.ptr<int8_t>(map_row);
        for (int c = col_begin; c < col_end; c += col_step) {
            if (outer_row[c - col_begin] <= 0) {
                col_step = 6 * col_unit;
                continue;
            }
            col_step = 2 * col_unit;
            if (inner_row[c - col_begin] >= 0) {
                col_step = 6 * col_unit;
                continue;
            }
            const size_t index =
                static_cast<size_t>(r) * static_cast<size_t>(m.width) + static_cast<size_t>(c);
            if (index >= m.all_points.size()) continue;
            const Eigen::Vector3f& p = m.all_points[index];
            const float v = geom::normal_coordinate(n, p);
            if (low < v && v < high) {
                m.dists.push_back(v);
                m.dist_pixels.emplace_back(r, c);
            }
        }
    }
    // Every value kept lies above low = 50 - d, and a fitted plane has d <= 0,
    // so the list is positive and finite and sorts by its bit patterns.
    geom::sort_ascending(m.dists, scratch.sort_spare);
}

bool enough_ring_values(const std::vector<float>& dists) {
    if (dists.size() >= kMinRingValues) return true;
    std::cout << "cal_dists2org_again points less than 50;" << std::endl;
    return false;
}

}  // namespace

bool BoxMeasurer::cal_dists2org() {
    dists.clear();
    dist_pixels.clear();
    // Corners without an image position leave the ring empty.
    if (all_pixel_positions(top_corners)) {
        std::vector<cv::Point>& outer = ring_scratch.outer;
        outer.clear();
        append_pushed_out(top_corners, outer);
        std::vector<cv::Point>& inner = ring_scratch.inner;
        inner.clear();
        for (int k = 0; k < 4; ++k) {
            inner.emplace_back(static_cast<int>(top_corners[k].x),
                               static_cast<int>(top_corners[k].y));
        }
        collect_ring(*this, outer, inner, kRingNearMm - plane.d, kRingFarTopMm - plane.d);
    }
    return enough_ring_values(dists);
}

bool BoxMeasurer::cal_dists2org_again() {
    ring_bottom_corners.assign(4, cv::Point2f());
    ring_bottom_corners_3d.assign(4, cv::Point3f());
    dists.clear();
    dist_pixels.clear();
    if (top_corners.size() < 4 || top_corners_3d.size() < 4) return enough_ring_values(dists);

    const Eigen::Vector3f o = box_height * plane.normal;
    const cv::Point3f offset(o.x(), o.y(), o.z());
    for (int k = 0; k < 4; ++k) {
        ring_bottom_corners_3d[k] = top_corners_3d[k] + offset;
        ring_bottom_corners[k] = boxm::project_to_image(ring_bottom_corners_3d[k], intrinsics);
    }
    // Corners without an image position leave the ring empty.
    if (all_pixel_positions(top_corners) && all_pixel_positions(ring_bottom_corners)) {
        std::vector<cv::Point>& inner = ring_scratch.inner;
        inner.clear();
        for (const cv::Point2f& c : ring_bottom_corners) inner.push_back(boxm::round_to_pixel(c));
        for (int k = 0; k < 4; ++k) inner.push_back(boxm::round_to_pixel(top_corners[k]));
        std::vector<cv::Point>& outer = ring_scratch.outer;
        outer.clear();
        append_pushed_out(top_corners, outer);
        append_pushed_out(ring_bottom_corners, outer);
        collect_ring(*this, outer, inner, kRingNearMm - plane.d, kRingFarBodyMm - plane.d);
    }
    return enough_ring_values(dists);
}
