/*
 * Finds the strongest gradient pixel across an edge by sampling 20 steps each way along the normal
 * from a middle point. strongest_across rejects empty or non-CV_16SC1 images, then takes the AVX2
 * path when the processor has it and the image's indices fit 32 bits, and the scalar loop
 * otherwise. Both walk the same 40 samples in the same order, and both give (0, 0) when no
 * sample's value is above 0.
 */
#include "geometry/strongest_gradient.h"

#include <cstdint>

#include "geometry/pixel_loops.h"
#if GEOM_AVX2_PATHS
#include <immintrin.h>
#endif

namespace geom {
namespace {

constexpr int kHalfSamples = 20;  // j = 0 … 19 on either side

// Sample j on the plus or minus side, rounded to a pixel.
cv::Point sample_pixel(const cv::Point2f& middle, const cv::Point2f& normal, int j, bool minus) {
    const cv::Point2f step = static_cast<float>(j) * normal;
    const cv::Point2f s = minus ? middle - step : middle + step;
    // Rounds to the nearest pixel: middle (10, 5), normal (0.6, 0.8) and j = 3 give (11.8, 7.4),
    // so pixel (12, 7).
    return cv::Point(cvRound(s.x), cvRound(s.y));
}

cv::Point strongest_across_plain(const cv::Mat& gradient, const cv::Point2f& middle,
                                 const cv::Point2f& normal) {
    // Starting at 0 with a strict greater-than means zero values never win and a tie keeps the
    // earlier sample.
    uint16_t best_value = 0;
    cv::Point best_pixel(0, 0);
    for (int j = 0; j < kHalfSamples; ++j) {
        for (const bool minus : {false, true}) {
            const cv::Point p = sample_pixel(middle, normal, j, minus);
            // The last column and row are excluded here too, matching the vector path, which reads
            // two pixels per sample.
            if (p.x < 0 || p.x >= gradient.cols - 1 || p.y < 0 || p.y >= gradient.rows - 1)
                continue;
            // Read unsigned, a negative gradient becomes large: -1 reads as 65535 and outranks any
            // positive value.
            const uint16_t value = static_cast<uint16_t>(gradient.ptr<int16_t>(p.y)[p.x]);
            if (value > best_value) {
                best_value = value;
                best_pixel = p;
            }
        }
    }
    return best_pixel;
}

#if GEOM_AVX2_PATHS
constexpr int kPlaceBits = 6;  // places 0 … 39 fit below 64

// Eight samples j = first … first + 7 of one side (lanes past j = 19 count
// as outside): their keys (value << 6) | (63 - place).
template <bool Minus>
__attribute__((target("avx2"), always_inline)) inline __m256i sample_keys(
    const int16_t* data, int row_step, __m256i x_limit, __m256i y_limit, __m256 mx, __m256 my,
    __m256 nx, __m256 ny, int first) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // With first = 16 the lanes hold j = 16 … 23; the kHalfSamples test below masks out the four
    // past 19.
    const __m256i j = _mm256_add_epi32(_mm256_set1_epi32(first), lanes);
    const __m256 fj = _mm256_cvtepi32_ps(j);
    const __m256 sx = _mm256_mul_ps(fj, nx);
    const __m256 sy = _mm256_mul_ps(fj, ny);
    const __m256 px = Minus ? _mm256_sub_ps(mx, sx) : _mm256_add_ps(mx, sx);
    const __m256 py = Minus ? _mm256_sub_ps(my, sy) : _mm256_add_ps(my, sy);
    const __m256i x = _mm256_cvtps_epi32(px);
    const __m256i y = _mm256_cvtps_epi32(py);
    const __m256i minus_one = _mm256_set1_epi32(-1);
    __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(kHalfSamples), j);
    inside = _mm256_and_si256(inside, _mm256_cmpgt_epi32(x, minus_one));
    inside = _mm256_and_si256(inside, _mm256_cmpgt_epi32(x_limit, x));
    inside = _mm256_and_si256(inside, _mm256_cmpgt_epi32(y, minus_one));
    inside = _mm256_and_si256(inside, _mm256_cmpgt_epi32(y_limit, y));
    // Masked lanes get index 0; the gather skips them and leaves their value at 0.
    const __m256i index = _mm256_and_si256(
        inside, _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(row_step)), x));
    // Four bytes from each sample's pixel: x < cols - 1, so the second pair
    // is the next pixel of the same row.
    const __m256i pair = _mm256_mask_i32gather_epi32(
        _mm256_setzero_si256(), reinterpret_cast<const int*>(data), index, inside, 2);
    // The low 16 bits are the sample's own pixel on little-endian x86, kept unsigned like the
    // plain loop.
    const __m256i value = _mm256_and_si256(pair, _mm256_set1_epi32(0xffff));
    // place = 2j + side, so the order interleaves plus and minus as the plain loop does: j = 3
    // minus gives place 7 and rank 56.
    const __m256i place = _mm256_add_epi32(_mm256_slli_epi32(j, 1), _mm256_set1_epi32(Minus));
    const __m256i rank = _mm256_sub_epi32(_mm256_set1_epi32((1 << kPlaceBits) - 1), place);
    return _mm256_or_si256(_mm256_slli_epi32(value, kPlaceBits), rank);
}

__attribute__((target("avx2"))) cv::Point strongest_across_avx2(const cv::Mat& gradient,
                                                                const cv::Point2f& middle,
                                                                const cv::Point2f& normal) {
    const int16_t* data = gradient.ptr<int16_t>(0);
    const int row_step = static_cast<int>(gradient.step1());
    const __m256i x_limit = _mm256_set1_epi32(gradient.cols - 1);
    const __m256i y_limit = _mm256_set1_epi32(gradient.rows - 1);
    const __m256 mx = _mm256_set1_ps(middle.x), my = _mm256_set1_ps(middle.y);
    const __m256 nx = _mm256_set1_ps(normal.x), ny = _mm256_set1_ps(normal.y);
    __m256i best = _mm256_setzero_si256();
    // first takes 0, 8 and 16, three batches per side.
    for (int first = 0; first < kHalfSamples; first += 8) {
        best = _mm256_max_epi32(
            best, sample_keys<false>(data, row_step, x_limit, y_limit, mx, my, nx, ny, first));
        best = _mm256_max_epi32(
            best, sample_keys<true>(data, row_step, x_limit, y_limit, mx, my, nx, ny, first));
    }
    // Folds the eight lanes to one maximum by halving twice and then swapping neighbours.
    __m128i m = _mm_max_epi32(_mm256_castsi256_si128(best), _mm256_extracti128_si256(best, 1));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    const int key = _mm_cvtsi128_si32(m);
    // A zero value field means no sample rose above 0, the same (0, 0) the plain loop returns.
    if ((key >> kPlaceBits) == 0) return cv::Point(0, 0);
    // Undoes the rank: rank 56 gives place 7, which is j = 3 on the minus side.
    const int place = (1 << kPlaceBits) - 1 - (key & ((1 << kPlaceBits) - 1));
    // The pixel is rebuilt with the scalar rounding, which matches the lane's conversion.
    return sample_pixel(middle, normal, place / 2, place % 2 != 0);
}

// The vector path's indices (row * step + column, in bytes twice that) stay
// within 32 bits.
bool fits_vector_path(const cv::Mat& gradient) {
    return static_cast<int64_t>(gradient.rows) * static_cast<int64_t>(gradient.step1()) <
           (int64_t{1} << 30);
}
#endif

}  // namespace

cv::Point strongest_across(const cv::Mat& gradient, const cv::Point2f& middle,
                           const cv::Point2f& normal) {
    if (gradient.empty() || gradient.type() != CV_16SC1) return cv::Point(0, 0);
#if GEOM_AVX2_PATHS
    // The processor check runs on every call, so the binary still runs on processors without AVX2.
    if (__builtin_cpu_supports("avx2") && fits_vector_path(gradient))
        return strongest_across_avx2(gradient, middle, normal);
#endif
    return strongest_across_plain(gradient, middle, normal);
}

}  // namespace geom
