// Corners of the top face, its four sides on the plane, and the box's
// length and width as the means of opposite sides.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>

#include "box_measure/box_measurer.h"
#include "box_measure/line_geometry.h"
#include "geometry/depth_frame.h"
#include "geometry/farthest_pair.h"

namespace {

// Distance of two outline points, in double, as the corner search keeps it.
inline double outline_distance(const cv::Point& p, const cv::Point& q) { return cv::norm(p - q); }

// Logs the four outline indices. find_corner_indices calls it before and after the edge-case
// search, so both sets appear.
void print_corner_line(int first, int second, int third, int fourth) {
    std::cout << "first :" << first << "  second:" << second << "  third: " << third
              << "   fourth:" << fourth << std::endl;
}

// Opposite sides may differ by up to about 30 % either way. Sides of 240 and 300 give 0.8 and
// pass; 180 and 300 give 0.6 and fail.
bool within_ratio(float ratio) {
    // Written so that an undefined ratio fails too.
    return static_cast<double>(ratio) >= 0.7 && static_cast<double>(ratio) <= 1.3;
}

}  // namespace

// Runs the stages in order, and any failure ends the call: outline corners, coarse and refined
// edge lines, their intersections as image corners, then those corners put on the plane in 3-D. It
// reads top_rect_contour_points and plane, and fills top_corners, top_corners_3d, side_lengths,
// box_length and box_width.
bool BoxMeasurer::cal_box_length_width() {
    top_corners.clear();
    top_corners_3d.clear();
    side_lengths.clear();

    std::vector<int>& corner_indices = corner_indices_scratch;
    corner_indices.clear();
    if (!find_corner_indices(corner_indices)) return false;
    if (!fit_coarse_lines(corner_indices)) return false;
    std::vector<cv::Vec4f>& lines = refined_lines_scratch;
    lines.clear();
    if (!fit_refined_lines(lines)) return false;
    if (!cal_four_lines_intersection(lines, top_corners)) return false;
    if (!cal_side_lengths(top_corners, top_corners_3d, side_lengths)) return false;

    // Side j runs from corner j to corner j+1, so sides 0 and 2 are opposite, as are 1 and 3.
    // Sides of 400, 302, 398 and 298 give means of 399 and 300, so the length is 399 and the width
    // 300. When the means are equal, both take the same value.
    const float mean_a = (side_lengths[0] + side_lengths[2]) / 2;
    const float mean_b = (side_lengths[1] + side_lengths[3]) / 2;
    if (mean_a > mean_b) {
        box_length = mean_a;
        box_width = mean_b;
    } else {
        box_length = mean_b;
        box_width = mean_a;
    }
    std::cout << "box_length:   " << box_length << "     box_width:  " << box_width << std::endl;
    // Both must reach 50 in the plane's units, which the message gives as 5 cm. On failure the
    // values stay set.
    if (box_length < 50 || box_width < 50) {
        std::cout << "box_length or box_width less than 5 cm" << std::endl;
        return false;
    }
    return true;
}

bool BoxMeasurer::find_corner_indices(std::vector<int>& corner_indices) {
    contour_corners.clear();
    const std::vector<cv::Point>& outline = top_rect_contour_points;
    const int n = static_cast<int>(outline.size());
    if (n == 0) {
        std::cout << "top_rect_contour_points is empty! " << std::endl;
        return false;
    }

    // The two outline points farthest apart become corners a and b. Whether they form a diagonal
    // or one side is settled below.
    const geom::FarthestPair farthest = geom::farthest_pair(outline);
    const float maxdistance = farthest.distance;
    const int first_idx = farthest.first;
    const int second_idx = farthest.second;
    const cv::Point& a = outline[first_idx];
    const cv::Point& b = outline[second_idx];
    contour_corners.push_back(a);
    contour_corners.push_back(b);

    // Third corner: on the outline between first_idx and second_idx, the point whose distances to
    // a and b have the highest sum. An empty run leaves index 0 and a sum of 0.
    float max_distance1 = 0;
    int third_idx = 0;
    for (int k = first_idx + 1; k < second_idx; ++k) {
        const float s =
            static_cast<float>(outline_distance(outline[k], a) + outline_distance(outline[k], b));
        if (s > max_distance1) {
            max_distance1 = s;
            third_idx = k;
        }
    }
    contour_corners.push_back(outline[third_idx]);

    // Fourth corner: the same search over the rest of the outline, which runs past the end and
    // wraps with l % n.
    float max_distance2 = 0;
    int fourth_idx = 0;
    for (int l = second_idx + 1; l < first_idx + n; ++l) {
        const int index = l % n;
        const float s = static_cast<float>(outline_distance(outline[index], a) +
                                           outline_distance(outline[index], b));
        if (s > max_distance2) {
            max_distance2 = s;
            fourth_idx = index;
        }
    }
    contour_corners.push_back(outline[fourth_idx]);

    // A corner off the diagonal of a rectangle has a distance sum above the diagonal's length. For
    // a square of side s that is 2s against about 1.41s, a ratio near 1.41.
    const float ratio1 = max_distance1 / maxdistance;
    const float ratio2 = max_distance2 / maxdistance;
    const uint64_t allnum = static_cast<uint64_t>(n);
    const int num1 = second_idx - first_idx;
    const uint64_t num2 = static_cast<uint64_t>(n - second_idx + first_idx);
    const float num_ratio = static_cast<float>(num1) / static_cast<float>(num2);

    std::cout << "maxdistance : " << maxdistance << "     max_distance1:  " << max_distance1
              << "     max_distance2 : " << max_distance2 << std::endl;
    std::cout << "ratio1: " << ratio1 << "   ratio2:  " << ratio2 << std::endl;
    std::cout << "allnum: " << allnum << "  num1:  " << num1 << "  num2: " << num2 << std::endl;
    std::cout << "num ratio: " << num_ratio << std::endl;

    // a and b count as a diagonal when both ratios pass 1.1, or when the two runs hold nearly
    // equal point counts. For example, n = 400, first 10 and second 210 give 200 and 200, a ratio
    // of 1. Otherwise a and b count as one side, and the other two corners are dropped and found
    // again.
    const bool diagonal =
        (static_cast<double>(ratio1) > 1.1 && static_cast<double>(ratio2) > 1.1) ||
        (static_cast<double>(num_ratio) > 0.9 && static_cast<double>(num_ratio) < 1.1);
    if (diagonal) {
        std::cout << "The first two points are diagonal ;" << std::endl;
    } else {
        contour_corners.resize(2);
        std::cout << "The first two points are the edges; " << std::endl;
    }
    print_corner_line(first_idx, second_idx, third_idx, fourth_idx);
    if (!diagonal) {
        find_edge_corner_indices(first_idx, second_idx, third_idx, fourth_idx);
        contour_corners.push_back(outline[third_idx]);
        contour_corners.push_back(outline[fourth_idx]);
    }
    print_corner_line(first_idx, second_idx, third_idx, fourth_idx);

    // corner_indices is sorted into outline order, while contour_corners keeps the order the
    // corners were found in.
    corner_indices.push_back(first_idx);
    corner_indices.push_back(second_idx);
    corner_indices.push_back(third_idx);
    corner_indices.push_back(fourth_idx);
    std::sort(corner_indices.begin(), corner_indices.end());
    return true;
}

// Treats a and b as the ends of one side. Bad indices or an empty outline return true, with
// third_idx and fourth_idx left as the caller passed them.
bool BoxMeasurer::find_edge_corner_indices(int first_idx, int second_idx, int& third_idx,
                                           int& fourth_idx) {
    const std::vector<cv::Point>& outline = top_rect_contour_points;
    const int n = static_cast<int>(outline.size());
    if (n == 0 || first_idx < 0 || first_idx >= n || second_idx < 0 || second_idx >= n) return true;
    const cv::Point a_px = contour_corners.size() >= 2 ? contour_corners[0] : outline[first_idx];
    const cv::Point b_px = contour_corners.size() >= 2 ? contour_corners[1] : outline[second_idx];
    const cv::Point2f a(a_px), b(b_px);

    const cv::Point2f n_ab = boxm::unit_normal(a, b);
    float best = 0;
    // The third corner maximises its distances to a and b plus its point_line_distance from the
    // line through a with normal n_ab, so a corner across from a–b wins. If no score exceeds 0,
    // third_idx keeps the caller's value, which is range-checked just below.
    for (int i = 0; i < n; ++i) {
        const float s = static_cast<float>(outline_distance(outline[i], a_px) +
                                           outline_distance(outline[i], b_px) +
                                           point_line_distance(a, n_ab, outline[i]));
        if (s > best) {
            best = s;
            third_idx = i;
        }
    }
    if (third_idx < 0 || third_idx >= n) third_idx = 0;
    const cv::Point2f t(outline[third_idx]);

    float temp_dis1 = 0, temp_dis2 = 0;
    int temp_idx1 = 0, temp_idx2 = 0;
    // The fourth corner is the point farthest from a chord to t. run1 scans the outline between a
    // and t against a–t, and run2 scans between t and b against b–t. When t lies across from a–b,
    // one chord runs along a side, where points score near zero, while the missing corner stands
    // off the other chord.
    const cv::Point2f n_at = boxm::unit_normal(a, t);
    const cv::Point2f n_bt = boxm::unit_normal(b, t);
    auto scan_run1 = [&](int from, int to) {  // inclusive
        for (int k = from; k <= to; ++k) {
            const float dist = point_line_distance(a, n_at, outline[k % n]);
            if (dist > temp_dis1) {
                temp_dis1 = dist;
                temp_idx1 = k % n;
            }
        }
    };
    auto scan_run2 = [&](int from, int to) {
        for (int k = from; k <= to; ++k) {
            const float dist = point_line_distance(b, n_bt, outline[k % n]);
            if (dist > temp_dis2) {
                temp_dis2 = dist;
                temp_idx2 = k % n;
            }
        }
    };
    // The branches cover t between first and second, t before first, and all other cases. Runs
    // that pass the end wrap with k % n, and no run includes a, b or t.
    if (first_idx < third_idx && third_idx < second_idx) {
        std::cout << " first_idx < third_idx < second_idx" << std::endl;
        scan_run1(first_idx + 1, third_idx - 1);
        scan_run2(third_idx + 1, second_idx - 1);
    } else if (third_idx < first_idx) {
        std::cout << " 0 < third_idx < first_idx " << std::endl;
        scan_run1(third_idx + 1, first_idx - 1);
        scan_run2(second_idx + 1, third_idx + n - 1);
    } else {
        std::cout << " second_idx < third_idx < top_rect_contour_points.size " << std::endl;
        scan_run1(third_idx + 1, first_idx + n - 1);
        scan_run2(second_idx + 1, third_idx - 1);
    }
    std::cout << "temp_dis1 : " << temp_dis1 << "  temp_dis2:   " << temp_dis2
              << "  temp_idx1: " << temp_idx1 << " temp_idx2: " << temp_idx2 << std::endl;
    fourth_idx = temp_dis1 > temp_dis2 ? temp_idx1 : temp_idx2;
    return true;
}

// Each corner's viewing ray (xn, yn, 1)·t meets the plane n·p + d = 0 at t = −d / (n·(xn, yn, 1)).
// With normal (0, 0, 1) and d = −1000, t is 1000, and a corner 0.1 focal lengths right of cx lands
// at x = 100. Only the first four corners are used.
bool BoxMeasurer::cal_side_lengths(const std::vector<cv::Point2f>& corners,
                                   std::vector<cv::Point3f>& corners_3d,
                                   std::vector<float>& side_lengths) {
    if (corners.size() < 4) return false;
    const float ifx = geom::focal_reciprocal(intrinsics.fx);
    const float ify = geom::focal_reciprocal(intrinsics.fy);
    const float a = plane.normal.x(), b = plane.normal.y(), c = plane.normal.z();
    // Results are appended. The sizes on entry let a non-finite result be rolled back, but after a
    // ratio failure the appended values stay.
    const size_t first_corner = corners_3d.size();
    const size_t first_length = side_lengths.size();
    for (size_t k = 0; k < 4; ++k) {
        const float xn = (corners[k].x - intrinsics.cx) * ifx;
        const float yn = (corners[k].y - intrinsics.cy) * ify;
        const float along_normal = a * xn + b * yn + c;
        const float t =
            along_normal != 0 ? -plane.d / along_normal : std::numeric_limits<float>::infinity();
        corners_3d.emplace_back(xn * t, yn * t, t);
    }
    bool finite = true;
    for (size_t j = 0; j < 4; ++j) {
        const cv::Point3f& p = corners_3d[first_corner + j];
        const cv::Point3f& q = corners_3d[first_corner + (j + 1) % 4];
        const float length = static_cast<float>(cv::norm(p - q));
        side_lengths.push_back(length);
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
                 std::isfinite(length);
    }
    if (!finite) {
        // A viewing ray that runs along the plane meets it nowhere.
        corners_3d.resize(first_corner);
        side_lengths.resize(first_length);
        std::cout << "cal_side_lengths corners not finite;" << std::endl;
        return false;
    }
    // A zero side makes its ratio infinite or undefined, and within_ratio rejects it.
    const float r1 = side_lengths[first_length] / side_lengths[first_length + 2];
    const float r2 = side_lengths[first_length + 1] / side_lengths[first_length + 3];
    if (!within_ratio(r1) || !within_ratio(r2)) {
        std::cout << "length and width ratio error;" << std::endl;
        return false;
    }
    return true;
}
