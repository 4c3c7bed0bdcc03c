// One row of each per-pixel pass over a 16-bit depth frame. The whole-frame
// passes in depth_frame.cpp and the single-read frame preparation in
// prepared_frame.cpp are loops over these rows, so both compute the very
// same values. Internal to geometry/: callers use those two headers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <opencv2/core.hpp>

#include "geometry/minmax_stretch.h"

// Each row function is inlined into the pass that calls it, so that it is
// compiled for that pass's instruction sets (pixel_loops.h).
#if defined(__GNUC__)
#define GEOM_ROW inline __attribute__((always_inline))
#else
#define GEOM_ROW inline
#endif

namespace geom {
namespace rows {

// Index of a row or column beyond the edge, mirrored about the edge sample
// (..., 2, 1 | 0, 1, ..., n - 1 | n - 2, ...): the Sobel operator's default
// border. Indices inside, and those that one mirroring brings inside, are
// answered here, as the library's first step answers them; the library takes
// the rest (tiny n, far indices).
inline int reflect_101(int i, int n) {
    if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) return i;
    const int mirrored = i < 0 ? -i : 2 * n - 2 - i;
    if (static_cast<unsigned>(mirrored) < static_cast<unsigned>(n)) return mirrored;
    return cv::borderInterpolate(i, n, cv::BORDER_REFLECT_101);
}

// Row y of the 5x5 Sobel gradient |dx| + |dy|. r0 .. r4 are rows y - 2 .. y + 2
// (mirrored at the frame's edge); smooth and slope are scratch rows valid at
// indices -2 .. width + 1. The kernels are separable: rows smoothed by
// (1 4 6 4 1) or differenced by (-1 -2 0 2 1), then the other kernel across
// the columns. Every sum is an exact integer (at most 16 * 6 * 65535), and
// each derivative's magnitude saturates at 32767 as a 16-bit result before
// the saturated sum, which is what two 16-bit Sobel calls followed by
// absolute values and a saturating addition give. The row is the vertical
// step (vertical_kernels) followed by the horizontal one (gradient_across).
//
// The vertical step, which with kColumnSums also leaves the sums of the
// middle three rows r1 + r2 + r3 in column[0 .. width - 1]: the spike
// filter's column sums wherever rows y - 1 .. y + 1 all lie in the frame.
template <bool kColumnSums>
GEOM_ROW void vertical_kernels(const uint16_t* r0, const uint16_t* r1, const uint16_t* r2,
                               const uint16_t* r3, const uint16_t* r4, int width, int32_t* smooth,
                               int32_t* slope, int32_t* column) {
    for (int x = 0; x < width; ++x) {
        const int32_t a0 = r0[x], a1 = r1[x], a2 = r2[x], a3 = r3[x], a4 = r4[x];
        smooth[x] = (a0 + a4) + 4 * (a1 + a3) + 6 * a2;
        slope[x] = (a4 - a0) + 2 * (a3 - a1);
        if constexpr (kColumnSums) column[x] = a1 + a2 + a3;
    }
}

// The horizontal step: the gradient row from the vertical step's sums.
GEOM_ROW void gradient_across(int width, int32_t* smooth, int32_t* slope, int16_t* out) {
    for (const int x : {-2, -1, width, width + 1}) {
        smooth[x] = smooth[reflect_101(x, width)];
        slope[x] = slope[reflect_101(x, width)];
    }
    constexpr int32_t kLimit = 32767;
    for (int x = 0; x < width; ++x) {
        const int32_t dx = (smooth[x + 2] - smooth[x - 2]) + 2 * (smooth[x + 1] - smooth[x - 1]);
        const int32_t dy =
            (slope[x - 2] + slope[x + 2]) + 4 * (slope[x - 1] + slope[x + 1]) + 6 * slope[x];
        const int32_t sum = std::min(std::abs(dx), kLimit) + std::min(std::abs(dy), kLimit);
        out[x] = static_cast<int16_t>(std::min(sum, kLimit));
    }
}

GEOM_ROW void gradient_row(const uint16_t* r0, const uint16_t* r1, const uint16_t* r2,
                           const uint16_t* r3, const uint16_t* r4, int width, int32_t* smooth,
                           int32_t* slope, int16_t* out) {
    vertical_kernels<false>(r0, r1, r2, r3, r4, width, smooth, slope, nullptr);
    gradient_across(width, smooth, slope, out);
}

// Row k of the view-only spike filter: a sample more than 300 mm above the
// truncated integer mean of its in-frame 3x3 block (itself included) becomes
// 0. above and below are the neighbouring rows, a row of zeros where the
// frame ends, and rows_in counts the real ones (1 to 3); column is a scratch
// row valid at indices -1 .. width. The block sum is a column sum of three
// rows followed by three neighbouring column sums (zero beyond the edge).
// For an integer sample, sample > sum / count + 300 with the mean truncated
// is the same as (sample - 300) * count > sum. spike_from_columns is the
// step after the column sums, for a caller that has them already.
GEOM_ROW void spike_from_columns(const uint16_t* in, int32_t rows_in, int width, int32_t* column,
                                 uint16_t* out) {
    column[-1] = 0;
    column[width] = 0;
    const int32_t inner = rows_in * 3;
    for (int l = 0; l < width; ++l) {
        const int32_t sum = column[l - 1] + column[l] + column[l + 1];
        out[l] = (int32_t{in[l]} - 300) * inner > sum ? 0 : in[l];
    }
    // The first and last columns have fewer columns in their block.
    for (const int l : {0, width - 1}) {
        const int32_t count = rows_in * (1 + (l > 0) + (l + 1 < width));
        const int32_t sum = column[l - 1] + column[l] + column[l + 1];
        out[l] = (int32_t{in[l]} - 300) * count > sum ? 0 : in[l];
    }
}

GEOM_ROW void spike_row(const uint16_t* above, const uint16_t* in, const uint16_t* below,
                        int32_t rows_in, int width, int32_t* column, uint16_t* out) {
    for (int l = 0; l < width; ++l) column[l] = int32_t{above[l]} + in[l] + below[l];
    spike_from_columns(in, rows_in, width, column, out);
}

// The 8-bit conversion's scale and shift that stretch [lowest, highest] to
// 0 .. 255 (geometry/minmax_stretch.h).
using GrayStretch = MinMaxStretch;

GEOM_ROW GrayStretch gray_stretch(int lowest, int highest) {
    return minmax_stretch(lowest, highest, 255.0);
}

// One row of grey levels, for samples that lie inside the range the stretch
// was formed from. The level is x * scale + shift as one fused multiply-add
// in single precision, rounded to the nearest integer with halves to even
// and saturated to 0 .. 255: the 16-to-8-bit conversion's own arithmetic.
// Inside the range the level stays within a few units of 0 .. 255, far below
// 2^22 in magnitude, where adding and removing 1.5 * 2^23 rounds a float to
// the nearest integer, halves to even, in the default rounding mode.
GEOM_ROW void gray_levels_row(const uint16_t* in, int width, GrayStretch s, uint8_t* levels) {
    constexpr float kRound = 12582912.0f;
    for (int x = 0; x < width; ++x) {
        const float level = std::fmaf(static_cast<float>(in[x]), s.scale, s.shift);
        const int rounded = static_cast<int>((level + kRound) - kRound);
        levels[x] = static_cast<uint8_t>(std::min(std::max(rounded, 0), 255));
    }
}

// A grey row written as BGR: every level to all three channels.
GEOM_ROW void bgr_row(const uint8_t* levels, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        out[3 * x] = levels[x];
        out[3 * x + 1] = levels[x];
        out[3 * x + 2] = levels[x];
    }
}

}  // namespace rows
}  // namespace geom
