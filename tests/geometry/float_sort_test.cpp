// The bit-pattern sort leaves the very list std::sort leaves, for ring-like
// lists and for lists it must hand to std::sort.
#include "geometry/float_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <opencv2/core.hpp>
#include <vector>

namespace {

// Copies the floats' bytes into 32-bit words, so that the comparison tells -0 from +0 and sees the
// exact bits. The copy is skipped on an empty list, since there is nothing to copy.
std::vector<uint32_t> bits_of(const std::vector<float>& values) {
    std::vector<uint32_t> bits(values.size());
    if (!values.empty()) std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    return bits;
}

// Takes the list by value and sorts two copies, one through the one-argument call and one through
// the call with a spare list. Both must match the bits std::sort leaves.
void expect_same_as_std_sort(std::vector<float> values) {
    std::vector<float> expected = values;
    std::sort(expected.begin(), expected.end());
    std::vector<float> again = values;
    geom::sort_ascending(values);
    EXPECT_EQ(bits_of(values), bits_of(expected));

    // A spare list left over from earlier lists of other lengths changes nothing.
    static std::vector<float> spare;
    // The spare list is static, so it keeps whatever storage earlier cases of any length left in
    // it.
    geom::sort_ascending(again, spare);
    EXPECT_EQ(bits_of(again), bits_of(expected));
}

// Values are drawn in [low, high); size is the list length and may be zero.
struct ListCase {
    const char* name;
    double low;
    double high;
    size_t size;
    bool with_specials;  // -0, negatives, +0, infinity mixed in
};

class SortAscending : public ::testing::TestWithParam<ListCase> {};

TEST_P(SortAscending, LeavesTheListStdSortLeaves) {
    const ListCase& c = GetParam();
    // The seed depends only on the size, so cases of equal size start from the same draws.
    cv::RNG rng(static_cast<uint64_t>(c.size) * 7 + 1);
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<float> values;
        for (size_t i = 0; i < c.size; ++i) {
            // Quantised draws repeat values, as the ring's plane distances do.
            const double v = rng.uniform(c.low, c.high);
            // Odd trials keep the raw draw. Even trials round to eighths, e.g. 1183.37 becomes
            // 1183.375, so values repeat. With low equal to high, every value is 1500.
            values.push_back(trial % 2 ? static_cast<float>(v)
                                       : static_cast<float>(std::round(v * 8.0) / 8.0));
        }
        // Specials go to random indices and may overwrite one another, so a list can hold fewer
        // than five. The empty check keeps the index draw from having no range.
        if (c.with_specials && !values.empty()) {
            const float specials[] = {-0.0f, 0.0f, -1.5f, std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::denorm_min()};
            for (const float s : specials)
                values[static_cast<size_t>(rng.uniform(0, static_cast<int>(values.size())))] = s;
        }
        expect_same_as_std_sort(values);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SortAscending,
    ::testing::Values(ListCase{"floor ring", 985.0, 2035.0, 6000, false},
                      ListCase{"ring near one level", 1180.0, 1190.0, 3000, false},
                      ListCase{"short ring", 985.0, 2035.0, 300, false},
                      ListCase{"one value repeated", 1500.0, 1500.0, 1000, false},
                      ListCase{"below the radix size", 985.0, 2035.0, 50, false},
                      ListCase{"tiny and huge", 1.0e-30, 3.0e38, 5000, false},
                      ListCase{"with zeros, negatives, infinity", 0.0, 2000.0, 5000, true},
                      ListCase{"all negative", -2000.0, -1.0, 5000, false},
                      ListCase{"empty", 0.0, 1.0, 0, false}));

TEST(SortAscending, KeepsTheListsCapacity) {
    std::vector<float> values;
    values.reserve(100000);
    // 7919 shares no factor with 5000, so i*7919 mod 5000 runs through 0..4999 once each. For
    // example, i=1 gives 2919.5, so the list has no repeats.
    for (int i = 0; i < 5000; ++i) values.push_back(static_cast<float>((i * 7919) % 5000) + 0.5f);
    geom::sort_ascending(values);
    // The sort must leave the caller's reserved buffer in place and not shrink it.
    EXPECT_EQ(values.capacity(), 100000u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

}  // namespace
