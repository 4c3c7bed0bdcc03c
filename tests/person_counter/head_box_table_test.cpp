// The frame's head boxes: novelty, merging, the table limit, candidate
// removal and the marker border.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/person_counter_probe.h"

namespace {

using person_probe::make_counter;
using Rect = InterfaceImpl::Rect;

bool erased(const Rect& r) { return r.row == 0 && r.col == 0 && r.width == 0 && r.height == 0; }

void store(InterfaceImpl& counter, Rect rect, int row, int col, int depth) {
    ASSERT_TRUE(counter.insertrect(rect, row, col, depth));
}

const int kCentral = profile::kWidth / 2;  // a centre column inside the central band
const int kSide = 20;                      // a centre column in the left side band

TEST(HeadBoxTable, TableRefusesTheBoxBeyondItsLimit) {
    auto counter = make_counter();
    for (int i = 0; i < profile::kHeadRectsStored; ++i) {
        EXPECT_TRUE(counter->insertrect(Rect{i, i, 5, 5}, i, i, 900));
    }
    EXPECT_FALSE(counter->insertrect(Rect{1, 1, 5, 5}, 1, 1, 900));
    EXPECT_EQ(counter->head_rect_count, profile::kHeadRectsStored);

    // A refused box still removes its candidates.
    counter->zrc_cursor = 0;
    counter->zrc_count = 1;
    counter->zrc_list[0] = zrc{150, 150, 800};
    EXPECT_TRUE(counter->insertrectpara(150, 150, 800, Rect{130, 130, 40, 40}));
    EXPECT_EQ(counter->zrc_list[0].z, 0);
    EXPECT_EQ(counter->head_rect_count, profile::kHeadRectsStored);
}

struct MergeCase {
    const char* name;
    Rect earlier;
    int earlier_row, earlier_col, earlier_depth;
    Rect fresh;
    int row, col, z;
    bool erases;
    int want_row, want_col, want_z;
};

class FineBoxMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(FineBoxMerge, ReplacesTheCoveredBox) {
    const MergeCase c = GetParam();
    auto counter = make_counter();
    store(*counter, c.earlier, c.earlier_row, c.earlier_col, c.earlier_depth);
    int z = c.z, row = c.row, col = c.col;
    EXPECT_TRUE(counter->finerectisnew(c.fresh, z, row, col));
    EXPECT_EQ(erased(counter->head_rects[0].rect), c.erases);
    EXPECT_EQ(row, c.want_row);
    EXPECT_EQ(col, c.want_col);
    EXPECT_EQ(z, c.want_z);
    // The erased entry keeps its centre and depth.
    EXPECT_EQ(counter->head_rects[0].center_row, c.earlier_row);
    EXPECT_EQ(counter->head_rects[0].depth, c.earlier_depth);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FineBoxMerge,
    testing::Values(
        // 84 % covered: nothing happens.
        MergeCase{"not_covered",
                  {100, kCentral, 50, 50},
                  125,
                  kCentral + 25,
                  1000,
                  {100, kCentral + 8, 50, 50},
                  130,
                  kCentral + 30,
                  1400,
                  false,
                  130,
                  kCentral + 30,
                  1400},
        // Same head (depths within 160): the new box keeps its own centre.
        MergeCase{"same_depth",
                  {100, kCentral, 50, 50},
                  125,
                  kCentral + 25,
                  1000,
                  {95, kCentral - 5, 60, 60},
                  130,
                  kCentral + 30,
                  1159,
                  true,
                  130,
                  kCentral + 30,
                  1159},
        // Depths 160 apart in the central band: the earlier centre and depth win.
        MergeCase{"central_takes_earlier",
                  {100, kCentral, 50, 50},
                  125,
                  kCentral + 25,
                  1000,
                  {95, kCentral - 5, 60, 60},
                  131,
                  kCentral + 30,
                  1160,
                  true,
                  125,
                  kCentral + 25,
                  1000},
        // In a side band the rows are averaged.
        MergeCase{"side_band_averages",
                  {100, 0, 50, 50},
                  125,
                  kSide,
                  1000,
                  {95, 0, 60, 60},
                  131,
                  kSide + 5,
                  1300,
                  true,
                  128,
                  kSide,
                  1000},
        // A much larger new box over a narrow earlier one averages the rows too.
        MergeCase{"much_larger_averages",
                  {100, kCentral, 50, 50},
                  125,
                  kCentral + 25,
                  1000,
                  {90, kCentral - 10, 70, 70},
                  131,
                  kCentral + 30,
                  1300,
                  true,
                  128,
                  kCentral + 25,
                  1000},
        // A tall earlier box whose centre lies far from the new one: kept apart.
        MergeCase{"tall_far_centre",
                  {100, kCentral, 20, 50},
                  100,
                  kCentral + 10,
                  1000,
                  {95, kCentral - 5, 30, 60},
                  140,
                  kCentral + 5,
                  1500,
                  true,
                  140,
                  kCentral + 5,
                  1500}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST(HeadBoxTable, CoarseBoxMostlyInsideAnEarlierBoxIsNotNew) {
    auto counter = make_counter();
    store(*counter, Rect{100, 100, 60, 60}, 130, kSide, 900);
    int row = 140;
    EXPECT_FALSE(counter->orgrectisnew(Rect{110, 110, 40, 40}, 900, row, 130));
    EXPECT_EQ(counter->head_rects[0].center_row, (130 + 140) / 2);  // side band: averaged
    EXPECT_EQ(row, 140);
}

TEST(HeadBoxTable, CoarseBoxOverMostOfAnEarlierBoxReplacesIt) {
    auto counter = make_counter();
    store(*counter, Rect{100, 100, 20, 20}, 90, kSide, 900);
    int row = 110;
    EXPECT_TRUE(counter->orgrectisnew(Rect{95, 95, 100, 100}, 900, row, 140));
    EXPECT_TRUE(erased(counter->head_rects[0].rect));
    EXPECT_EQ(row, (110 + 90) / 2);
}

TEST(HeadBoxTable, CandidateRemovalWidensNearTheTopAndBottom) {
    auto counter = make_counter();
    const int h = profile::kHeight;
    const int w = profile::kWidth;
    counter->zrc_cursor = 1;
    counter->zrc_count = 5;
    counter->zrc_list[0] = zrc{h / 2, w / 2, 700};       // already handled: stays
    counter->zrc_list[1] = zrc{h / 2, w / 2, 700};       // inside
    counter->zrc_list[2] = zrc{0, w / 2, 700};           // above, band opened to row -1
    counter->zrc_list[3] = zrc{h / 2, w / 2 + 40, 700};  // beside, 10 columns out
    counter->zrc_list[4] = zrc{h - 1, w / 2, 700};       // below, band opened to h + 1
    counter->del_zrcpoints_inrect(Rect{10, w / 2 - 30, 60, h - 20});
    EXPECT_EQ(counter->zrc_list[0].z, 700);
    EXPECT_EQ(counter->zrc_list[1].z, 0);
    EXPECT_EQ(counter->zrc_list[2].z, 0);
    EXPECT_EQ(counter->zrc_list[3].z, 700);
    EXPECT_EQ(counter->zrc_list[4].z, 0);

    // Background margins reach a quarter of the width beside the box.
    counter->zrc_list[3].z = 700;
    counter->del_zrcpoints_inbgrect(Rect{10, w / 2 - 30, 60, h - 20});
    EXPECT_EQ(counter->zrc_list[3].z, 0);
}

int marker_rows_in_column(const std::vector<std::uint16_t>& frame, int col) {
    int n = 0;
    for (int r = 0; r < profile::kHeight; ++r) n += frame[r * profile::kWidth + col] == 11;
    return n;
}

TEST(HeadBoxTable, BorderIsClippedToRowOneAndTheLastRow) {
    auto counter = make_counter();
    std::vector<std::uint16_t> frame(profile::kPixels, 1000);
    // q = 40 / 4 = 10: top 2 - 10 clips to row 1.
    counter->set_bar(Rect{2, 50, 40, 30}, frame.data());
    EXPECT_EQ(frame[0 * profile::kWidth + 60], 1000);
    EXPECT_EQ(frame[1 * profile::kWidth + 60], 11);
    EXPECT_EQ(frame[2 * profile::kWidth + 60], 11);
    EXPECT_EQ(frame[3 * profile::kWidth + 60], 1000);
    // Columns 50, 51, 89 and 90 are marked from row 1 down.
    EXPECT_EQ(frame[20 * profile::kWidth + 50], 11);
    EXPECT_EQ(frame[20 * profile::kWidth + 51], 11);
    EXPECT_EQ(frame[20 * profile::kWidth + 89], 11);
    EXPECT_EQ(frame[20 * profile::kWidth + 90], 11);
    EXPECT_EQ(frame[20 * profile::kWidth + 70], 1000);

    std::fill(frame.begin(), frame.end(), 1000);
    counter->set_bar(Rect{profile::kHeight - 30, 50, 40, 25}, frame.data());
    EXPECT_EQ(frame[profile::kLastRow * profile::kWidth + 60], 11);
    EXPECT_EQ(frame[(profile::kLastRow - 1) * profile::kWidth + 60], 11);
    EXPECT_EQ(frame[(profile::kLastRow - 2) * profile::kWidth + 60], 1000);
}

// Boxes reaching the last column or beyond any border write only inside the
// frame (the sanitizer build proves no write leaves it).
TEST(HeadBoxTable, BorderOfBoxesAtOrBeyondTheEdgesStaysInTheFrame) {
    auto counter = make_counter();
    const int w = profile::kWidth;
    const int h = profile::kHeight;
    const Rect boxes[] = {{0, w - 40, 39, 40}, {h - 20, 0, 40, 19},      {h - 1, w - 1, 1, 1},
                          {-30, -30, 50, 50},  {h - 10, w - 10, 60, 60}, {0, 0, w - 1, h - 1},
                          {0, 0, w + 5, h + 5}};
    for (const Rect& box : boxes) {
        std::vector<std::uint16_t> frame(profile::kPixels, 1000);
        EXPECT_TRUE(counter->set_bar(box, frame.data()));
    }
    std::vector<std::uint16_t> frame(profile::kPixels, 1000);
    counter->set_bar(Rect{0, w - 40, 39, 40}, frame.data());
    // The right column (the last one) is marked on rows 1 to 49.
    EXPECT_EQ(marker_rows_in_column(frame, w - 1), 49);
}

}  // namespace
