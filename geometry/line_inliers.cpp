#include "geometry/line_inliers.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "geometry/pixel_loops.h"

namespace geom {
namespace {

// The columns are padded to whole groups of this many points with points
// that are not numbers: their distance fails every test, so the counting
// loop needs no remainder.
constexpr size_t kGroup = 8;

}  // namespace

void LinePoints::assign(const std::vector<cv::Point>& points) {
    count = points.size();
    const size_t padded = (count + kGroup - 1) / kGroup * kGroup;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    x.assign(padded, nan);
    y.assign(padded, nan);
    for (size_t i = 0; i < count; ++i) {
        x[i] = static_cast<float>(points[i].x);
        y[i] = static_cast<float>(points[i].y);
    }
}

GEOM_PIXEL_LOOP size_t count_near_line(const LinePoints& points, const cv::Point2f& base,
                                       const cv::Point2f& normal, float limit) {
    // Local copies: no store of the loop can change them, as far as the
    // compiler can tell, so they stay in registers.
    const cv::Point2f base_point = base, unit = normal;
    const float* xs = points.x.data();
    const float* ys = points.y.data();
    const size_t padded = points.x.size();
    // One count per lane, in 32 bits, which halves the work of 64-bit lanes;
    // a lane sees one point in kGroup, so a block of kBlock points keeps each
    // lane's count below 2^31.
    constexpr size_t kBlock = kGroup << 30;
    size_t total = 0;
    for (size_t start = 0; start < padded; start += kBlock) {
        const size_t end = padded - start > kBlock ? start + kBlock : padded;
        uint32_t lanes[kGroup] = {};
        for (size_t i = start; i < end; i += kGroup) {
            for (size_t k = 0; k < kGroup; ++k) {
                const float distance = line_distance(base_point, unit, {xs[i + k], ys[i + k]});
                lanes[k] += distance < limit ? 1u : 0u;
            }
        }
        for (const uint32_t lane : lanes) total += lane;
    }
    return total;
}

}  // namespace geom
