#include "geometry/narrow_rows.h"

#if GEOM_AVX2_PATHS
#include <immintrin.h>

#include <algorithm>

#include "geometry/depth_rows.h"

namespace geom {

// What a narrow row computes and why it is exact. The 5x5 Sobel derivatives
// are sums of the frame's samples (mirrored at its edges) with integer
// weights, so any order of summing gives the same integers. dx is formed as
// in the general rows: the (1 4 6 4 1) sum down the five rows, then
// differences across. dy is formed the other way round: the (1 4 6 4 1) sum
// along each row, then differences down the rows. With every sample below
// 2048 each of these sums is at most 16 * 2047 = 32752 and each difference
// of two of them lies within +-32752: sixteen signed 16-bit lanes hold them
// exactly. A derivative is then D2 + D1 + D1 for two such differences, added
// with saturation in that order; the first addition can only saturate when
// D2 and D1 share a sign, and then the true value lies beyond the 16-bit
// range as well. So the saturated sum is the derivative clamped to
// -32768 .. 32767, whose absolute value taken as unsigned and limited to
// 32767 is min(|d|, 32767), as rows::gradient_across has it; the two limited
// magnitudes are added with saturation at 32767, as there. The spike filter's
// column and block sums stay within 3 * 2047 and 9 * 2047 and
// (sample - 300) * 9 within -2700 .. 15723, also exact in 16-bit lanes. The
// first and last column's spike test, whose block has six samples, is taken
// over from rows::spike_from_columns. The last block of a row starts 16
// columns before the row's end and overlaps the one before: it writes the
// same values again.
namespace {

using v16 = __m256i;

__attribute__((target("avx2"), always_inline)) inline v16 load(const void* p) {
    return _mm256_loadu_si256(static_cast<const v16*>(p));
}
__attribute__((target("avx2"), always_inline)) inline void store(void* p, v16 v) {
    _mm256_storeu_si256(static_cast<v16*>(p), v);
}

// Start of the block of 16 columns that begins at x, the last block moved
// back so that it ends at `end`.
inline int block_start(int x, int end) { return x + 16 <= end ? x : end - 16; }

__attribute__((target("avx2"))) uint16_t lane_max(v16 lanes) {
    alignas(32) uint16_t values[16];
    _mm256_store_si256(reinterpret_cast<v16*>(values), lanes);
    return *std::max_element(values, values + 16);
}

__attribute__((target("avx2"))) uint16_t lane_min(v16 lanes) {
    alignas(32) uint16_t values[16];
    _mm256_store_si256(reinterpret_cast<v16*>(values), lanes);
    return *std::min_element(values, values + 16);
}

__attribute__((target("avx2"))) uint16_t row_max(const uint16_t* row, int width) {
    v16 highest = _mm256_setzero_si256();
    for (int x0 = 0; x0 < width; x0 += 16)
        highest = _mm256_max_epu16(highest, load(row + block_start(x0, width)));
    return lane_max(highest);
}

void prefetch_row(const uint16_t* row, int width) {
    const char* bytes = reinterpret_cast<const char*>(row);
    for (size_t b = 0; b < sizeof(uint16_t) * static_cast<size_t>(width); b += 64)
        __builtin_prefetch(bytes + b);
}

// (1 4 6 4 1) along a row, mirrored at both ends.
__attribute__((target("avx2"))) void smooth_along(const uint16_t* a, int width, int16_t* out) {
    const v16 six = _mm256_set1_epi16(6);
    for (int x0 = 2; x0 < width - 2; x0 += 16) {
        const int x = block_start(x0, width - 2);
        const v16 outer = _mm256_add_epi16(load(a + x - 2), load(a + x + 2));
        const v16 inner = _mm256_slli_epi16(_mm256_add_epi16(load(a + x - 1), load(a + x + 1)), 2);
        const v16 centre = _mm256_mullo_epi16(load(a + x), six);
        store(out + x, _mm256_add_epi16(_mm256_add_epi16(outer, inner), centre));
    }
    auto at = [&](int x) { return int32_t{a[rows::reflect_101(x, width)]}; };
    for (const int x : {0, 1, width - 2, width - 1}) {
        out[x] =
            static_cast<int16_t>((at(x - 2) + at(x + 2)) + 4 * (at(x - 1) + at(x + 1)) + 6 * at(x));
    }
}

// min(|d|, 32767) of the derivative d = far + near + near, from the two
// differences (see above).
__attribute__((target("avx2"), always_inline)) inline v16 limited_magnitude(v16 far, v16 near) {
    const v16 d = _mm256_adds_epi16(_mm256_adds_epi16(far, near), near);
    return _mm256_min_epu16(_mm256_abs_epi16(d), _mm256_set1_epi16(32767));
}

}  // namespace

NarrowRows::NarrowRows(const uint16_t* depth, int width, int height)
    : depth_(depth),
      width_(width),
      height_(height),
      usable_(width >= kMinWidth && height > 2 && __builtin_cpu_supports("avx2")) {
    if (!usable_) return;
    row_highest_.resize(static_cast<size_t>(height));
    across_.resize(5 * static_cast<size_t>(width));
    scratch_.resize(2 * (static_cast<size_t>(width) + 8));
}

const uint16_t* NarrowRows::row(int y) const {
    return depth_ + static_cast<size_t>(rows::reflect_101(y, height_)) * width_;
}

bool NarrowRows::covers(int y) {
    if (!usable_) return false;
    const int last = std::min(y + 2, height_ - 1);
    for (; rows_measured_ <= last; ++rows_measured_) {
        // This is the row's first read; asking for the next row now hides
        // most of its wait for memory behind this row's work.
        if (rows_measured_ + 1 < height_)
            prefetch_row(depth_ + static_cast<size_t>(rows_measured_ + 1) * width_, width_);
        row_highest_[rows_measured_] =
            row_max(depth_ + static_cast<size_t>(rows_measured_) * width_, width_);
    }
    const auto first = row_highest_.begin() + std::max(y - 2, 0);
    return *std::max_element(first, row_highest_.begin() + last + 1) < kSampleLimit;
}

// The rows one narrow row reads lie within y - 2 .. y + 2, five rows with
// five different slots.
const int16_t* NarrowRows::across(int y) {
    const int source = rows::reflect_101(y, height_);
    const int slot = source % 5;
    int16_t* smoothed = across_.data() + static_cast<size_t>(slot) * width_;
    if (across_row_[slot] != source) {
        smooth_along(depth_ + static_cast<size_t>(source) * width_, width_, smoothed);
        across_row_[slot] = source;
    }
    return smoothed;
}

__attribute__((target("avx2"))) void NarrowRows::inner_row(int y, int16_t* gradient,
                                                           uint16_t* filtered, uint16_t& lowest,
                                                           uint16_t& highest) {
    const int width = width_;
    const int16_t* h0 = across(y - 2);
    const int16_t* h1 = across(y - 1);
    const int16_t* h3 = across(y + 1);
    const int16_t* h4 = across(y + 2);
    const uint16_t* r0 = row(y - 2);
    const uint16_t* r1 = row(y - 1);
    const uint16_t* r2 = row(y);
    const uint16_t* r3 = row(y + 1);
    const uint16_t* r4 = row(y + 2);
    int16_t* down = scratch_.data() + 2;   // valid from -2 to width + 1
    int16_t* column = down + (width + 8);  // valid from -1 to width

    // (1 4 6 4 1) down the five rows, and the middle three rows' sums.
    const v16 six = _mm256_set1_epi16(6);
    for (int x0 = 0; x0 < width; x0 += 16) {
        const int x = block_start(x0, width);
        const v16 a1 = load(r1 + x), a2 = load(r2 + x), a3 = load(r3 + x);
        const v16 outer = _mm256_add_epi16(load(r0 + x), load(r4 + x));
        const v16 inner = _mm256_slli_epi16(_mm256_add_epi16(a1, a3), 2);
        const v16 centre = _mm256_mullo_epi16(a2, six);
        store(down + x, _mm256_add_epi16(_mm256_add_epi16(outer, inner), centre));
        store(column + x, _mm256_add_epi16(_mm256_add_epi16(a1, a2), a3));
    }
    // Mirrored beyond both ends for the Sobel step; zero beyond both ends for
    // the block sums.
    for (const int x : {-2, -1, width, width + 1}) down[x] = down[rows::reflect_101(x, width)];
    column[-1] = 0;
    column[width] = 0;

    const v16 threshold = _mm256_set1_epi16(300);
    const v16 nine = _mm256_set1_epi16(9);
    for (int x0 = 0; x0 < width; x0 += 16) {
        const int x = block_start(x0, width);
        const v16 dx = limited_magnitude(_mm256_sub_epi16(load(down + x + 2), load(down + x - 2)),
                                         _mm256_sub_epi16(load(down + x + 1), load(down + x - 1)));
        const v16 dy = limited_magnitude(_mm256_sub_epi16(load(h4 + x), load(h0 + x)),
                                         _mm256_sub_epi16(load(h3 + x), load(h1 + x)));
        store(gradient + x, _mm256_adds_epi16(dx, dy));

        const v16 block = _mm256_add_epi16(_mm256_add_epi16(load(column + x - 1), load(column + x)),
                                           load(column + x + 1));
        const v16 sample = load(r2 + x);
        const v16 weighed = _mm256_mullo_epi16(_mm256_sub_epi16(sample, threshold), nine);
        store(filtered + x, _mm256_andnot_si256(_mm256_cmpgt_epi16(weighed, block), sample));
    }
    // The first and last columns have six samples in their block.
    for (const int l : {0, width - 1}) {
        const int32_t sum = int32_t{column[l - 1]} + column[l] + column[l + 1];
        filtered[l] = (int32_t{r2[l]} - 300) * 6 > sum ? 0 : r2[l];
    }
    // The range once the row is final, its first and last column included.
    v16 low = _mm256_set1_epi16(-1);
    v16 high = _mm256_setzero_si256();
    for (int x0 = 0; x0 < width; x0 += 16) {
        const v16 kept = load(filtered + block_start(x0, width));
        low = _mm256_min_epu16(low, kept);
        high = _mm256_max_epu16(high, kept);
    }
    lowest = std::min(lowest, lane_min(low));
    highest = std::max(highest, lane_max(high));
}

}  // namespace geom
#endif
