#include "geometry/depth_frame.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

#include "geometry/pixel_loops.h"

namespace geom {

namespace {

// Index of a sample beyond the edge, mirrored about the edge sample
// (..., 2, 1 | 0, 1, ..., n - 1 | n - 2, ...): the Sobel operator's default border.
inline int reflect_101(int i, int n) { return cv::borderInterpolate(i, n, cv::BORDER_REFLECT_101); }

// |dx| and |dy| each saturated to 32767 as a 16-bit result, then their sum
// saturated the same way.
inline int16_t saturated_abs_sum(int32_t dx, int32_t dy) {
    constexpr int32_t kLimit = 32767;
    const int32_t sum = std::min(std::abs(dx), kLimit) + std::min(std::abs(dy), kLimit);
    return static_cast<int16_t>(std::min(sum, kLimit));
}

}  // namespace

// The 5x5 Sobel kernels are separable: rows smoothed by (1 4 6 4 1) or
// differenced by (-1 -2 0 2 1), then the other kernel across the columns.
// Every sum is an exact integer (at most 16 * 6 * 65535), so this one integer
// pass gives the very values of two 16-bit Sobel calls, whose library path
// goes through floating point and a pass per derivative.
GEOM_PIXEL_LOOP void depth_gradient(const uint16_t* depth, int width, int height,
                                    cv::Mat& gradient) {
    if (width <= 0 || height <= 0) {
        gradient.release();
        return;
    }
    gradient.create(height, width, CV_16SC1);
    std::vector<int32_t> smooth_buffer(static_cast<size_t>(width) + 4);
    std::vector<int32_t> slope_buffer(static_cast<size_t>(width) + 4);
    int32_t* smooth = smooth_buffer.data() + 2;  // rows smoothed; index -2 .. width + 1
    int32_t* slope = slope_buffer.data() + 2;    // rows differenced
    auto row = [&](int r) { return depth + static_cast<size_t>(reflect_101(r, height)) * width; };
    for (int y = 0; y < height; ++y) {
        const uint16_t* r0 = row(y - 2);
        const uint16_t* r1 = row(y - 1);
        const uint16_t* r2 = row(y);
        const uint16_t* r3 = row(y + 1);
        const uint16_t* r4 = row(y + 2);
        for (int x = 0; x < width; ++x) {
            const int32_t a0 = r0[x], a1 = r1[x], a2 = r2[x], a3 = r3[x], a4 = r4[x];
            smooth[x] = (a0 + a4) + 4 * (a1 + a3) + 6 * a2;
            slope[x] = (a4 - a0) + 2 * (a3 - a1);
        }
        for (const int x : {-2, -1, width, width + 1}) {
            smooth[x] = smooth[reflect_101(x, width)];
            slope[x] = slope[reflect_101(x, width)];
        }
        int16_t* out = gradient.ptr<int16_t>(y);
        for (int x = 0; x < width; ++x) {
            const int32_t dx =
                (smooth[x + 2] - smooth[x - 2]) + 2 * (smooth[x + 1] - smooth[x - 1]);
            const int32_t dy =
                (slope[x - 2] + slope[x + 2]) + 4 * (slope[x - 1] + slope[x + 1]) + 6 * slope[x];
            out[x] = saturated_abs_sum(dx, dy);
        }
    }
}

// Each 3x3 block sum is a column sum of three rows (a missing row adds 0)
// followed by a sum of three neighbouring column sums, in one pass.
GEOM_PIXEL_LOOP void spike_filter(const uint16_t* depth, int width, int height, cv::Mat& filtered) {
    if (width <= 0 || height <= 0) {
        filtered.release();
        return;
    }
    filtered.create(height, width, CV_16UC1);
    const std::vector<uint16_t> no_row(static_cast<size_t>(width), 0);
    std::vector<int32_t> column_buffer(static_cast<size_t>(width) + 2, 0);
    int32_t* column = column_buffer.data() + 1;  // zero at -1 and width
    std::vector<int32_t> columns_in(static_cast<size_t>(width));
    for (int l = 0; l < width; ++l) columns_in[l] = 1 + (l > 0) + (l + 1 < width);
    for (int k = 0; k < height; ++k) {
        const uint16_t* in = depth + static_cast<size_t>(k) * width;
        const uint16_t* above = k > 0 ? in - width : no_row.data();
        const uint16_t* below = k + 1 < height ? in + width : no_row.data();
        const int32_t rows_in = 1 + (k > 0) + (k + 1 < height);
        for (int l = 0; l < width; ++l) column[l] = int32_t{above[l]} + in[l] + below[l];
        uint16_t* out = filtered.ptr<uint16_t>(k);
        for (int l = 0; l < width; ++l) {
            const int32_t sum = column[l - 1] + column[l] + column[l + 1];
            const int32_t count = rows_in * columns_in[l];
            // sample > sum / count + 300 with the mean truncated is, for an
            // integer sample, the same as (sample - 300) * count > sum.
            const bool spike = (int32_t{in[l]} - 300) * count > sum;
            out[l] = spike ? 0 : in[l];
        }
    }
}

// The min-max stretch to 0..255 (the scale and shift a min-max
// normalisation uses) converted straight to 8 bits: the stretched values are
// whole numbers in 0..255, so a 16-bit stretch followed by an 8-bit
// conversion gives the same grey levels with one pass and one buffer more.
void minmax_gray_view(const cv::Mat& depth16, cv::Mat& view) {
    if (depth16.empty()) {
        view.release();
        return;
    }
    double lowest = 0, highest = 0;
    cv::minMaxIdx(depth16, &lowest, &highest);
    const double scale = 255.0 * (highest - lowest > DBL_EPSILON ? 1.0 / (highest - lowest) : 0.0);
    const double shift = 0.0 - lowest * scale;
    cv::Mat gray;
    depth16.convertTo(gray, CV_8U, scale, shift);
    cv::cvtColor(gray, view, cv::COLOR_GRAY2BGR);
}

float focal_reciprocal(float f) {
    if (f == 0.0f || !std::isfinite(f)) return 0.0f;
    return static_cast<float>(1.0 / f);
}

GEOM_PIXEL_LOOP void back_project(const uint16_t* depth, int width, int height,
                                  const CameraIntrinsics& in,
                                  std::vector<Eigen::Vector3f>& points) {
    if (width <= 0 || height <= 0) {
        points.clear();
        return;
    }
    const float ifx = focal_reciprocal(in.fx);
    const float ify = focal_reciprocal(in.fy);
    // u - cx once per column rather than once per pixel.
    std::vector<float> du(static_cast<size_t>(width));
    for (int u = 0; u < width; ++u) du[u] = static_cast<float>(u) - in.cx;
    // A row is computed into three coordinate rows first, which vectorises,
    // and then interleaved into the points in one plain copy.
    std::vector<float> xs(static_cast<size_t>(width));
    std::vector<float> ys(static_cast<size_t>(width));
    std::vector<float> zs(static_cast<size_t>(width));
    points.resize(static_cast<size_t>(width) * height);
    for (int v = 0; v < height; ++v) {
        const float dv = static_cast<float>(v) - in.cy;
        const uint16_t* row = depth + static_cast<size_t>(v) * width;
        for (int u = 0; u < width; ++u) {
            const float z = static_cast<float>(row[u]);
            xs[u] = (z * du[u]) * ifx;
            ys[u] = (z * dv) * ify;
            zs[u] = z;
        }
        float* out = points[static_cast<size_t>(v) * width].data();
        for (int u = 0; u < width; ++u) {
            out[3 * u] = xs[u];
            out[3 * u + 1] = ys[u];
            out[3 * u + 2] = zs[u];
        }
    }
}

}  // namespace geom
