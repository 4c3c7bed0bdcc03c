#include "geometry/farthest_pair.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace geom {
namespace {

int64_t squared_distance(const cv::Point& p, const cv::Point& q) {
    const int64_t dx = static_cast<int64_t>(p.x) - q.x;
    const int64_t dy = static_cast<int64_t>(p.y) - q.y;
    return dx * dx + dy * dy;
}

// The distance as the corner search rounds it.
float rounded_distance(int64_t squared) {
    return static_cast<float>(std::sqrt(static_cast<double>(squared)));
}

}  // namespace

FarthestPair farthest_pair(const std::vector<cv::Point>& points) {
    const size_t n = points.size();
    int64_t largest = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const cv::Point p = points[i];
        for (size_t j = i + 1; j < n; ++j)
            largest = std::max(largest, squared_distance(p, points[j]));
    }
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
    for (size_t i = 0; i + 1 < n; ++i) {
        const cv::Point p = points[i];
        for (size_t j = i + 1; j < n; ++j) {
            if (squared_distance(p, points[j]) >= high) {
                result.first = static_cast<int>(i);
                result.second = static_cast<int>(j);
                return result;
            }
        }
    }
    return result;  // not reached: the largest pair qualifies
}

}  // namespace geom
