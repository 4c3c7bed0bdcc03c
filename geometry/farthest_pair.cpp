#include "geometry/farthest_pair.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/pixel_loops.h"

namespace geom {
namespace {

// Coordinates up to this size give squared distances below 2^31
// (2 * 32766^2), so that the scans can run in 32-bit lanes.
constexpr int kSmallCoordinate = 16383;

int64_t squared_distance(const cv::Point& p, const cv::Point& q) {
    const int64_t dx = static_cast<int64_t>(p.x) - q.x;
    const int64_t dy = static_cast<int64_t>(p.y) - q.y;
    return dx * dx + dy * dy;
}

// The distance as the corner search rounds it.
float rounded_distance(int64_t squared) {
    return static_cast<float>(std::sqrt(static_cast<double>(squared)));
}

bool small_coordinates(const cv::Point* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i].x < -kSmallCoordinate || p[i].x > kSmallCoordinate || p[i].y < -kSmallCoordinate ||
            p[i].y > kSmallCoordinate)
            return false;
    }
    return true;
}

// The largest squared distance from p[i] to the points after it, in 32-bit
// lanes; the caller checked that the coordinates are small.
inline int32_t row_largest_small(const cv::Point* p, size_t i, size_t n) {
    const int32_t x = p[i].x, y = p[i].y;
    int32_t largest = 0;
    for (size_t j = i + 1; j < n; ++j) {
        const int32_t dx = p[j].x - x;
        const int32_t dy = p[j].y - y;
        largest = std::max(largest, dx * dx + dy * dy);
    }
    return largest;
}

inline int64_t row_largest(const cv::Point* p, size_t i, size_t n) {
    int64_t largest = 0;
    for (size_t j = i + 1; j < n; ++j) largest = std::max(largest, squared_distance(p[i], p[j]));
    return largest;
}

// The first row i whose largest squared distance reaches `at_least` (n when
// none does), and, with at_least above every pair, the largest of all rows.
struct RowScan {
    size_t row;
    int64_t largest;
};

GEOM_PIXEL_LOOP RowScan scan_rows(const cv::Point* p, size_t n, bool small, int64_t at_least) {
    int64_t largest = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const int64_t row = small ? row_largest_small(p, i, n) : row_largest(p, i, n);
        if (row >= at_least) return RowScan{i, row};
        largest = std::max(largest, row);
    }
    return RowScan{n, largest};
}

}  // namespace

FarthestPair farthest_pair(const std::vector<cv::Point>& points) {
    const size_t n = points.size();
    const cv::Point* p = points.data();
    const bool small = small_coordinates(p, n);
    const int64_t largest = scan_rows(p, n, small, INT64_MAX).largest;
    FarthestPair result;
    if (largest == 0) return result;
    result.distance = rounded_distance(largest);

    // Smallest squared distance that rounds to the same float.
    int64_t low = 0;  // rounds below
    int64_t high = largest;
    while (high - low > 1) {
        const int64_t mid = low + (high - low) / 2;
        if (rounded_distance(mid) == result.distance)
            high = mid;
        else
            low = mid;
    }
    // The first pair at or above it: in the first row that reaches it, the
    // first point that does.
    const size_t i = scan_rows(p, n, small, high).row;
    for (size_t j = i + 1; j < n; ++j) {
        if (squared_distance(p[i], p[j]) >= high) {
            result.first = static_cast<int>(i);
            result.second = static_cast<int>(j);
            return result;
        }
    }
    return result;  // not reached: the largest pair qualifies
}

}  // namespace geom
