#include "geometry/narrow_rows.h"

#if GEOM_AVX2_PATHS
#include <immintrin.h>

#include <algorithm>

#include "geometry/depth_rows.h"

namespace geom {
namespace narrow {

// What a narrow row computes and why it is exact. With every sample below
// 2048 each intermediate of the general rows fits a signed 16-bit lane: the
// vertical smoothing sum is at most 16 * 2047 = 32752, the vertical
// difference lies within +-6 * 2047, the three-row column sums within
// 3 * 2047 and the spike filter's block sum and (sample - 300) * 9 within
// +-18423. So sixteen lanes at a time compute those sums exactly. The
// horizontal Sobel step sums five neighbours of these values, which no longer
// fits 16 bits; it is formed in 32-bit lanes by multiply-add on neighbouring
// pairs (vpmaddwd), one lane for the even and one for the odd columns, each
// an exact integer sum of the same terms. The magnitudes are then limited to
// 32767, added and limited again as in rows::gradient_across, and the even
// and odd results are put back side by side. The last block of a row starts
// at width - 16 and overlaps the one before: it writes the same values again.
// The first and last column's spike test, whose block has six samples, is
// taken over from rows::spike_from_columns. Equal integers, so equal results.
namespace {

using v16 = __m256i;

__attribute__((target("avx2"), always_inline)) inline v16 load(const void* p) {
    return _mm256_loadu_si256(static_cast<const v16*>(p));
}
__attribute__((target("avx2"), always_inline)) inline void store(void* p, v16 v) {
    _mm256_storeu_si256(static_cast<v16*>(p), v);
}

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

// The gradient of columns x, x + 2, .., x + 14 in 32-bit lanes: |dx| and
// |dy| limited to 32767, added and limited again. Each lane multiplies and
// adds the pairs of neighbours that start at x - 2 and x + 1 (dx) and at
// x - 2, x and x + 2 (dy); each constant's comment names the weights of a
// pair's first and second value.
__attribute__((target("avx2"), always_inline)) inline v16 gradient_lanes(const int16_t* smooth,
                                                                         const int16_t* slope,
                                                                         int x) {
    const v16 dx_before = _mm256_set1_epi32(static_cast<int32_t>(0xFFFEFFFF));  // -1, -2
    const v16 dx_after = _mm256_set1_epi32(0x00010002);                         // 2, 1
    const v16 dy_before = _mm256_set1_epi32(0x00040001);                        // 1, 4
    const v16 dy_middle = _mm256_set1_epi32(0x00040006);                        // 6, 4
    const v16 dy_after = _mm256_set1_epi32(0x00000001);                         // 1, 0
    const v16 limit = _mm256_set1_epi32(32767);
    const v16 dx = _mm256_add_epi32(_mm256_madd_epi16(load(smooth + x - 2), dx_before),
                                    _mm256_madd_epi16(load(smooth + x + 1), dx_after));
    const v16 dy =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(load(slope + x - 2), dy_before),
                                          _mm256_madd_epi16(load(slope + x), dy_middle)),
                         _mm256_madd_epi16(load(slope + x + 2), dy_after));
    const v16 sum = _mm256_add_epi32(_mm256_min_epi32(_mm256_abs_epi32(dx), limit),
                                     _mm256_min_epi32(_mm256_abs_epi32(dy), limit));
    return _mm256_min_epi32(sum, limit);
}

// Start of the block that covers columns x .. x + 15, the last one moved
// back so that it ends at the row's end.
inline int block_start(int x, int width) { return x + 16 <= width ? x : width - 16; }

}  // namespace

bool available() { return __builtin_cpu_supports("avx2"); }

__attribute__((target("avx2"))) uint16_t row_max(const uint16_t* row, int width) {
    v16 highest = _mm256_setzero_si256();
    int x = 0;
    for (; x + 16 <= width; x += 16) highest = _mm256_max_epu16(highest, load(row + x));
    uint16_t result = lane_max(highest);
    for (; x < width; ++x) result = std::max(result, row[x]);
    return result;
}

__attribute__((target("avx2"))) void inner_row(const uint16_t* r0, const uint16_t* r1,
                                               const uint16_t* r2, const uint16_t* r3,
                                               const uint16_t* r4, int width, int16_t* scratch,
                                               int16_t* gradient, uint16_t* filtered,
                                               uint16_t& lowest, uint16_t& highest) {
    // Each scratch row is valid from index -2 to width + 2.
    const int stride = width + 8;
    int16_t* smooth = scratch + 2;
    int16_t* slope = smooth + stride;
    int16_t* column = slope + stride;

    // The vertical step: (1 4 6 4 1) and (-1 -2 0 2 1) down the five rows,
    // and the middle three rows' sums.
    for (int x0 = 0; x0 < width; x0 += 16) {
        const int x = block_start(x0, width);
        const v16 a0 = load(r0 + x), a1 = load(r1 + x), a2 = load(r2 + x), a3 = load(r3 + x),
                  a4 = load(r4 + x);
        const v16 outer = _mm256_add_epi16(a0, a4);
        const v16 inner = _mm256_slli_epi16(_mm256_add_epi16(a1, a3), 2);
        const v16 centre = _mm256_mullo_epi16(a2, _mm256_set1_epi16(6));
        store(smooth + x, _mm256_add_epi16(_mm256_add_epi16(outer, inner), centre));
        const v16 far = _mm256_sub_epi16(a4, a0);
        const v16 near = _mm256_slli_epi16(_mm256_sub_epi16(a3, a1), 1);
        store(slope + x, _mm256_add_epi16(far, near));
        store(column + x, _mm256_add_epi16(_mm256_add_epi16(a1, a2), a3));
    }
    // Mirrored beyond both ends for the Sobel step; zero beyond both ends for
    // the block sums. The one value past the mirrored ones is only ever
    // multiplied by 0.
    for (const int x : {-2, -1, width, width + 1}) {
        smooth[x] = smooth[rows::reflect_101(x, width)];
        slope[x] = slope[rows::reflect_101(x, width)];
    }
    smooth[width + 2] = 0;
    slope[width + 2] = 0;
    column[-1] = 0;
    column[width] = 0;

    // The horizontal step, the spike test and the filtered row's range.
    const v16 threshold = _mm256_set1_epi16(300);
    const v16 nine = _mm256_set1_epi16(9);
    for (int x0 = 0; x0 < width; x0 += 16) {
        const int x = block_start(x0, width);
        const v16 even = gradient_lanes(smooth, slope, x);
        const v16 odd = gradient_lanes(smooth, slope, x + 1);
        // Both lie within 0 .. 32767: the even column's upper half is zero.
        store(gradient + x, _mm256_or_si256(even, _mm256_slli_epi32(odd, 16)));

        const v16 block = _mm256_add_epi16(_mm256_add_epi16(load(column + x - 1), load(column + x)),
                                           load(column + x + 1));
        const v16 sample = load(r2 + x);
        const v16 weighed = _mm256_mullo_epi16(_mm256_sub_epi16(sample, threshold), nine);
        const v16 kept = _mm256_andnot_si256(_mm256_cmpgt_epi16(weighed, block), sample);
        store(filtered + x, kept);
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

}  // namespace narrow
}  // namespace geom
#endif
