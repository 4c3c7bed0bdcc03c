#include "geometry/depth_frame.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

#include "geometry/depth_rows.h"
#include "geometry/gray_view_row.h"
#include "geometry/pixel_loops.h"
#if GEOM_AVX2_PATHS
#include <immintrin.h>
#endif

namespace geom {

// Each pass is a loop over the rows of geometry/depth_rows.h; see there for
// what a row computes and why it equals the library calls it stands for.
GEOM_PIXEL_LOOP void depth_gradient(const uint16_t* depth, int width, int height,
                                    cv::Mat& gradient) {
    if (width <= 0 || height <= 0) {
        gradient.release();
        return;
    }
    gradient.create(height, width, CV_16SC1);
    std::vector<int32_t> scratch(2 * (static_cast<size_t>(width) + 4));
    int32_t* smooth = scratch.data() + 2;
    int32_t* slope = smooth + width + 4;
    auto row = [&](int r) {
        return depth + static_cast<size_t>(rows::reflect_101(r, height)) * width;
    };
    for (int y = 0; y < height; ++y) {
        rows::gradient_row(row(y - 2), row(y - 1), row(y), row(y + 1), row(y + 2), width, smooth,
                           slope, gradient.ptr<int16_t>(y));
    }
}

GEOM_PIXEL_LOOP void spike_filter(const uint16_t* depth, int width, int height, cv::Mat& filtered) {
    if (width <= 0 || height <= 0) {
        filtered.release();
        return;
    }
    filtered.create(height, width, CV_16UC1);
    const std::vector<uint16_t> no_row(static_cast<size_t>(width), 0);
    std::vector<int32_t> column(static_cast<size_t>(width) + 2);
    for (int k = 0; k < height; ++k) {
        const uint16_t* in = depth + static_cast<size_t>(k) * width;
        const uint16_t* above = k > 0 ? in - width : no_row.data();
        const uint16_t* below = k + 1 < height ? in + width : no_row.data();
        const int32_t rows_in = 1 + (k > 0) + (k + 1 < height);
        rows::spike_row(above, in, below, rows_in, width, column.data() + 1,
                        filtered.ptr<uint16_t>(k));
    }
}

namespace {

// Fills `out`, of the given type and the frame's size, row by row through
// `row` (input row, stretch, output row), under the stretch of the frame's
// own range onto 0 .. 255. Empty for an empty frame or one of another type.
template <class Row>
void stretched_rows(const cv::Mat& depth16, cv::Mat& out, int type, Row row) {
    if (depth16.empty() || depth16.type() != CV_16UC1) {
        out.release();
        return;
    }
    double lowest = 0, highest = 0;
    cv::minMaxIdx(depth16, &lowest, &highest);
    const rows::GrayStretch stretch =
        rows::gray_stretch(static_cast<int>(lowest), static_cast<int>(highest));
    out.create(depth16.size(), type);
    for (int y = 0; y < depth16.rows; ++y) {
        row(depth16.ptr<uint16_t>(y), stretch, out.ptr<uint8_t>(y));
    }
}

}  // namespace

void minmax_gray_levels(const cv::Mat& depth16, cv::Mat& levels) {
    stretched_rows(depth16, levels, CV_8UC1,
                   [width = depth16.cols](const uint16_t* in, rows::GrayStretch s, uint8_t* out) {
                       gray_levels(in, width, s, out);
                   });
}

void minmax_gray_view(const cv::Mat& depth16, cv::Mat& view) {
    std::vector<uint8_t> levels(static_cast<size_t>(std::max(depth16.cols, 0)));
    stretched_rows(
        depth16, view, CV_8UC3,
        [&, width = depth16.cols](const uint16_t* in, rows::GrayStretch s, uint8_t* out) {
            gray_view_row(in, width, s, levels.data(), out, nullptr);
        });
}

float focal_reciprocal(float f) {
    if (f == 0.0f || !std::isfinite(f)) return 0.0f;
    return static_cast<float>(1.0 / f);
}

namespace {

// Points of one row from column `from` on, written to out (three floats a
// point): x = (z * (u - cx)) * (1 / fx), y = (z * (v - cy)) * (1 / fy), z.
inline void project_row_tail(const uint16_t* row, int from, int width, float dv, float cx,
                             float ifx, float ify, float* out) {
    for (int u = from; u < width; ++u, out += 3) {
        const float z = static_cast<float>(row[u]);
        out[0] = (z * (static_cast<float>(u) - cx)) * ifx;
        out[1] = (z * dv) * ify;
        out[2] = z;
    }
}

#if GEOM_AVX2_PATHS
// Eight floats of eight interleaved points: lane i takes x, y or z (the blend
// masks name the y and z lanes) of the point that idx names.
template <int YMask, int ZMask>
__attribute__((target("avx2"), always_inline)) inline __m256 interleave(__m256 x, __m256 y,
                                                                        __m256 z, __m256i idx) {
    const __m256 xs = _mm256_permutevar8x32_ps(x, idx);
    const __m256 ys = _mm256_permutevar8x32_ps(y, idx);
    const __m256 zs = _mm256_permutevar8x32_ps(z, idx);
    return _mm256_blend_ps(_mm256_blend_ps(xs, ys, YMask), zs, ZMask);
}

// Eight points at a time: x, y and z of eight pixels are formed in three
// vectors by the same single-precision products, in the same order, as the
// row tail (no fused multiply-add), then shuffled into the 24 floats of the
// eight points and stored as three whole vectors. Returns the columns done.
__attribute__((target("avx2"))) int project_row_avx2(const uint16_t* row, int width, float dv,
                                                     float cx, float ifx, float ify, float* out) {
    const __m256 vcx = _mm256_set1_ps(cx), vifx = _mm256_set1_ps(ifx), vify = _mm256_set1_ps(ify);
    const __m256 vdv = _mm256_set1_ps(dv);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Which of the eight points each float of the three stores takes.
    const __m256i first = _mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2);
    const __m256i second = _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5);
    const __m256i third = _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7);
    int u = 0;
    for (; u + 8 <= width; u += 8, out += 24) {
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + u));
        const __m256 z = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(samples));
        const __m256 fu = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(u), lanes));
        const __m256 x = _mm256_mul_ps(_mm256_mul_ps(z, _mm256_sub_ps(fu, vcx)), vifx);
        const __m256 y = _mm256_mul_ps(_mm256_mul_ps(z, vdv), vify);
        // Floats 0-7: x0 y0 z0 x1 y1 z1 x2 y2; 8-15: z2 x3 y3 z3 x4 y4 z4 x5;
        // 16-23: y5 z5 x6 y6 z6 x7 y7 z7.
        _mm256_storeu_ps(out, interleave<0b10010010, 0b00100100>(x, y, z, first));
        _mm256_storeu_ps(out + 8, interleave<0b00100100, 0b01001001>(x, y, z, second));
        _mm256_storeu_ps(out + 16, interleave<0b01001001, 0b10010010>(x, y, z, third));
    }
    return u;
}
#endif

}  // namespace

// One pass of interleaved stores: each point's three floats are written
// together, in the order the points lie in memory, eight points to three
// vector stores where the processor has AVX2. u - cx and v - cy are the same
// single-precision differences whether formed once or per pixel, and every
// path multiplies in the same order without fusing, so all give the same bits.
void back_project(const uint16_t* depth, int width, int height, const CameraIntrinsics& in,
                  std::vector<Eigen::Vector3f>& points) {
    if (width <= 0 || height <= 0) {
        points.clear();
        return;
    }
    const float ifx = focal_reciprocal(in.fx);
    const float ify = focal_reciprocal(in.fy);
    points.resize(static_cast<size_t>(width) * height);
#if GEOM_AVX2_PATHS
    const bool avx2 = __builtin_cpu_supports("avx2");
#else
    const bool avx2 = false;
#endif
    for (int v = 0; v < height; ++v) {
        const float dv = static_cast<float>(v) - in.cy;
        const uint16_t* row = depth + static_cast<size_t>(v) * width;
        float* out = points[static_cast<size_t>(v) * width].data();
        int done = 0;
#if GEOM_AVX2_PATHS
        if (avx2) done = project_row_avx2(row, width, dv, in.cx, ifx, ify, out);
#endif
        project_row_tail(row, done, width, dv, in.cx, ifx, ify, out + 3 * done);
    }
    (void)avx2;
}

}  // namespace geom
