// The coarse box: four scans from the seed, the marker of an earlier head,
// and the size and aspect tests of each pass.
#include <gtest/gtest.h>

#include "tests/support/person_counter_probe.h"

namespace {

using person_probe::make_counter;
using Rect = InterfaceImpl::Rect;

constexpr int kHead = 1000;  // head depth: neither near nor far
constexpr int kFar = 3000;

// A frame at head depth with a marker row at `bottom` and far columns from
// `far_from` rightwards; the upward and leftward scans meet nothing, so the
// box is {0, 0, right - 1, bottom - 1} with right = far_from + 4.
std::vector<std::uint16_t> frame_with_edges(int bottom, int far_from) {
    std::vector<std::uint16_t> frame(profile::kPixels, kHead);
    for (int c = 0; c < profile::kWidth; ++c) frame[bottom * profile::kWidth + c] = 11;
    for (int r = 0; r < profile::kHeight; ++r) {
        for (int c = far_from; c < profile::kWidth; ++c) frame[r * profile::kWidth + c] = kFar;
    }
    return frame;
}

struct BoxCase {
    int seed_row, seed_col, bottom, far_from, pass;
    bool accepted;
};

class CoarseBoxSize : public testing::TestWithParam<BoxCase> {};

TEST_P(CoarseBoxSize, HeightWidthAndAspectLimits) {
    const BoxCase c = GetParam();
    auto counter = make_counter();
    auto frame = frame_with_edges(c.bottom, c.far_from);
    Rect rect{-1, -1, -1, -1};
    bool recenter = true;
    int new_z = 0, new_row = 0, new_col = 0;
    const bool accepted = counter->get_coarse_rect(kHead, c.seed_row, c.seed_col, rect, recenter,
                                                   new_z, new_row, new_col, c.pass, frame.data());
    EXPECT_EQ(accepted, c.accepted);
    const int h = c.bottom;
    const int w = c.far_from + 4;
    if (h >= 20) {
        EXPECT_EQ(rect.row, 0);
        EXPECT_EQ(rect.col, 0);
        EXPECT_EQ(rect.height, h - 1);
        EXPECT_EQ(rect.width, w - 1);
        EXPECT_EQ(new_row, h / 2);
        EXPECT_EQ(new_col, w / 2);
    }
    if (accepted) {
        EXPECT_FALSE(recenter);  // only one side ended on a far stop
        EXPECT_EQ(new_z, kHead);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, CoarseBoxSize,
    testing::Values(BoxCase{9, 20, 19, 40, 0, false},    // height 19
                    BoxCase{10, 20, 20, 40, 0, true},    // height 20
                    BoxCase{20, 15, 40, 25, 0, false},   // width 29
                    BoxCase{20, 16, 40, 26, 0, true},    // width 30
                    BoxCase{10, 20, 20, 48, 0, false},   // pass 0: 2.6 times as wide
                    BoxCase{10, 20, 20, 46, 0, true},    // pass 0: 2.5 times
                    BoxCase{10, 21, 20, 43, 1, false},   // pass 1: 2.35 times as wide
                    BoxCase{10, 21, 20, 41, 1, true},    // pass 1: 2.25 times
                    BoxCase{33, 16, 67, 26, 1, false},   // pass 1: 2.23 times as tall
                    BoxCase{32, 16, 66, 26, 1, true},    // pass 1: 2.2 times
                    BoxCase{33, 16, 67, 26, 0, true}));  // pass 0 allows it

// A marker met at distance d ends the scan d * f from the seed, the whole
// expression truncated: f = 0.5 in the middle columns, 0.75 near the sides.
TEST(CoarseBox, MarkerPullsTheEdgeTowardsTheSeed) {
    struct Case {
        int seed_col, marker_offset;
        double f;
    };
    const int middle = profile::kWidth / 2;
    const Case cases[] = {{middle, 20, 0.5}, {middle, -5, 0.5}, {middle, -7, 0.5},
                          {30, -5, 0.75},    {30, 8, 0.75},     {profile::kWidth - 30, -9, 0.75}};
    for (const Case& c : cases) {
        std::vector<std::uint16_t> frame(profile::kPixels, kHead);
        const int row = 100;
        const int marker_col = c.seed_col + c.marker_offset;
        frame[row * profile::kWidth + marker_col] = 11;
        auto counter = make_counter();
        Rect rect{};
        bool recenter = false;
        int new_z = 0, new_row = 0, new_col = 0;
        counter->get_coarse_rect(kHead, row, c.seed_col, rect, recenter, new_z, new_row, new_col, 1,
                                 frame.data());
        const int edge = static_cast<int>(c.seed_col + c.marker_offset * c.f);
        if (c.marker_offset > 0) {
            EXPECT_EQ(rect.col + rect.width + 1, edge) << c.seed_col << " " << c.marker_offset;
        } else {
            EXPECT_EQ(rect.col, edge) << c.seed_col << " " << c.marker_offset;
        }
    }
}

TEST(CoarseBox, FarStopsOnBothSidesRecentreOnTheBoxCentre) {
    // A head block 40 rows by 60 columns with far surroundings, seeded off
    // centre; the box centre becomes the next seed and its depth the new z.
    std::vector<std::uint16_t> frame(profile::kPixels, kFar);
    for (int r = 80; r < 120; ++r) {
        for (int c = 100; c < 160; ++c) frame[r * profile::kWidth + c] = kHead + 50;
    }
    auto counter = make_counter();
    Rect rect{};
    bool recenter = false;
    int new_z = 0, new_row = 0, new_col = 0;
    ASSERT_TRUE(counter->get_coarse_rect(kHead, 90, 110, rect, recenter, new_z, new_row, new_col, 0,
                                         frame.data()));
    EXPECT_TRUE(recenter);
    EXPECT_EQ(new_z, kHead + 50);
    EXPECT_NEAR(new_row, 100, 4);
    EXPECT_NEAR(new_col, 130, 4);
}

TEST(CoarseBox, SeedsAtEveryBorderStayInsideTheFrame) {
    std::vector<std::uint16_t> frame(profile::kPixels, kHead);
    auto counter = make_counter();
    const int rows[] = {0, 1, profile::kLastRow - 1, profile::kLastRow};
    const int cols[] = {0, 1, profile::kLastCol - 1, profile::kLastCol};
    for (int r : rows) {
        for (int c : cols) {
            Rect rect{};
            bool recenter = false;
            int new_z = 0, new_row = 0, new_col = 0;
            for (int pass : {0, 1}) {
                counter->get_coarse_rect(kHead, r, c, rect, recenter, new_z, new_row, new_col, pass,
                                         frame.data());
            }
        }
    }
    Rect rect{};
    bool recenter = false;
    int new_z = 0, new_row = 0, new_col = 0;
    EXPECT_FALSE(counter->get_coarse_rect(kHead, -1, 5, rect, recenter, new_z, new_row, new_col, 0,
                                          frame.data()));
    EXPECT_FALSE(counter->get_coarse_rect(kHead, 5, profile::kWidth, rect, recenter, new_z, new_row,
                                          new_col, 0, frame.data()));
}

}  // namespace
