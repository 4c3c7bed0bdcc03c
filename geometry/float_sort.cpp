#include "geometry/float_sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace geom {
namespace {

constexpr uint32_t kPositiveInfinity = 0x7f800000u;
constexpr int kDigitBits = 11;
constexpr int kPasses = 3;  // 33 bits cover the 32 of a float
constexpr uint32_t kBuckets = 1u << kDigitBits;
// Below this many values the comparison sort is as quick as the passes.
constexpr size_t kRadixMinimum = 256;

uint32_t digit(uint32_t key, int pass) { return (key >> (pass * kDigitBits)) & (kBuckets - 1); }

uint32_t bits_of(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace

void sort_ascending(std::vector<float>& values) {
    std::vector<float> spare;
    sort_ascending(values, spare);
}

void sort_ascending(std::vector<float>& values, std::vector<float>& spare) {
    const size_t n = values.size();
    const bool by_bits =
        n >= kRadixMinimum && std::all_of(values.begin(), values.end(),
                                          [](float v) { return bits_of(v) <= kPositiveInfinity; });
    if (!by_bits) {
        std::sort(values.begin(), values.end());
        return;
    }

    std::array<std::array<uint32_t, kBuckets>, kPasses> counts{};
    for (const float v : values)
        for (int pass = 0; pass < kPasses; ++pass) ++counts[pass][digit(bits_of(v), pass)];
    // A pass whose digit is the same for every value would only copy the list
    // (the sort is stable): a ring's values mostly share their exponent.
    std::array<bool, kPasses> needed{};
    for (int pass = 0; pass < kPasses; ++pass)
        needed[pass] = counts[pass][digit(bits_of(values.front()), pass)] != n;
    for (std::array<uint32_t, kBuckets>& pass_counts : counts) {
        uint32_t start = 0;
        for (uint32_t& c : pass_counts) {  // each count becomes its bucket's first slot
            const uint32_t here = c;
            c = start;
            start += here;
        }
    }

    // The passes go back and forth between values and other; a result that
    // ends in other is copied back.
    // Every pass that runs writes all n slots of its target before a read.
    std::vector<float>& other = spare;
    other.resize(n);
    std::vector<float>* from = &values;
    std::vector<float>* to = &other;
    for (int pass = 0; pass < kPasses; ++pass) {
        if (!needed[pass]) continue;
        std::array<uint32_t, kBuckets>& next = counts[pass];
        for (const float v : *from) (*to)[next[digit(bits_of(v), pass)]++] = v;
        std::swap(from, to);
    }
    // Copied, not swapped: values keeps its own buffer and capacity.
    if (from != &values) std::copy(other.begin(), other.begin() + n, values.begin());
}

}  // namespace geom
