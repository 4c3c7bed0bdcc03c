#include "geometry/gray_view_row.h"

#include <cstring>

#include "geometry/pixel_loops.h"
#if GEOM_AVX2_PATHS
#include <immintrin.h>
#endif

namespace geom {
namespace {

#if GEOM_AVX2_PATHS
// What the vector row computes and why it is exact. Each level is the same
// single-precision fused multiply-add of the sample with the stretch, the
// same addition and subtraction of 1.5 * 2^23 that rounds it to an integer,
// and the same truncation to int as rows::gray_levels_row, eight lanes at a
// time. The levels lie within a few units of 0 .. 255, so packing them to 16
// and then 8 bits with saturation clamps them to 0 .. 255 exactly as the
// row's min and max do; a lane permutation puts the 128-bit halves back in
// order. Byte shuffles then repeat each level three times, as rows::bgr_row
// does. The last block starts at width - 32 and overlaps the one before,
// writing the same bytes again.
constexpr int kBlock = 32;

// The vector row needs one whole block and a processor with both extensions.
inline bool vector_row(int width) {
    return width >= kBlock && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

inline int block_start(int x, int width) { return x + kBlock <= width ? x : width - kBlock; }

__attribute__((target("avx2,fma"))) void levels_avx2(const uint16_t* in, int width,
                                                     rows::GrayStretch s, uint8_t* levels) {
    const __m256 scale = _mm256_set1_ps(s.scale), shift = _mm256_set1_ps(s.shift);
    const __m256 round = _mm256_set1_ps(12582912.0f);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    auto eight = [&](const uint16_t* p) __attribute__((target("avx2,fma"))) {
        const __m256 x = _mm256_cvtepi32_ps(
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        const __m256 level = _mm256_fmadd_ps(x, scale, shift);
        return _mm256_cvttps_epi32(_mm256_sub_ps(_mm256_add_ps(level, round), round));
    };
    for (int x0 = 0; x0 < width; x0 += kBlock) {
        const int x = block_start(x0, width);
        const __m256i low = _mm256_packs_epi32(eight(in + x), eight(in + x + 8));
        const __m256i high = _mm256_packs_epi32(eight(in + x + 16), eight(in + x + 24));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(levels + x), bytes);
    }
}

__attribute__((target("avx2"))) void bgr_avx2(const uint8_t* levels, int width, uint8_t* out,
                                              uint8_t* second) {
    // Output bytes 0-31 take levels 0-10 of the block's first half, 32-63
    // levels 10-21 across both halves, 64-95 levels 21-31 of the second half.
    const __m256i first = _mm256_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5,  //
                                           5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m256i middle =
        _mm256_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15,  //
                         0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m256i last =
        _mm256_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10,  //
                         10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    for (int x0 = 0; x0 < width; x0 += kBlock) {
        const int x = block_start(x0, width);
        const __m128i* half = reinterpret_cast<const __m128i*>(levels + x);
        const __m256i both = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels + x));
        const __m256i lows = _mm256_broadcastsi128_si256(_mm_loadu_si128(half));
        const __m256i highs = _mm256_broadcastsi128_si256(_mm_loadu_si128(half + 1));
        const __m256i bgr[3] = {_mm256_shuffle_epi8(lows, first), _mm256_shuffle_epi8(both, middle),
                                _mm256_shuffle_epi8(highs, last)};
        for (uint8_t* target : {out, second}) {
            if (target == nullptr) continue;
            __m256i* to = reinterpret_cast<__m256i*>(target + 3 * x);
            for (int i = 0; i < 3; ++i) _mm256_storeu_si256(to + i, bgr[i]);
        }
    }
}
#endif

}  // namespace

GEOM_VIEW_LOOP void gray_levels(const uint16_t* in, int width, rows::GrayStretch stretch,
                                uint8_t* levels) {
#if GEOM_AVX2_PATHS
    if (vector_row(width)) {
        levels_avx2(in, width, stretch, levels);
        return;
    }
#endif
    rows::gray_levels_row(in, width, stretch, levels);
}

GEOM_VIEW_LOOP void gray_view_row(const uint16_t* in, int width, rows::GrayStretch stretch,
                                  uint8_t* levels, uint8_t* out, uint8_t* second) {
#if GEOM_AVX2_PATHS
    if (vector_row(width)) {
        levels_avx2(in, width, stretch, levels);
        bgr_avx2(levels, width, out, second);
        return;
    }
#endif
    rows::gray_levels_row(in, width, stretch, levels);
    rows::bgr_row(levels, width, out);
    if (second != nullptr) std::memcpy(second, out, 3 * static_cast<size_t>(width));
}

}  // namespace geom
