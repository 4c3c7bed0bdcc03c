// Head candidates on the sampling grid and the per-row floor depth.
#include <gtest/gtest.h>

#include <utility>

#include "tests/support/person_counter_probe.h"

namespace {

using person_probe::make_counter;

// The sampled pixels in the order the grid visits them.
std::vector<std::pair<int, int>> grid() {
    // Each row pass samples every 15th column from 1 and then the last column. Console: 32 rows of
    // 44 points, the last row 1 + 31 x 15 = 466; library: 16 rows of 23 points, the last row 1 +
    // 15 x 15 = 226.
    std::vector<std::pair<int, int>> points;
    for (int r = 1; r < profile::kLastRow; r += 15) {
        for (int c = 1; c < profile::kLastCol; c += 15) points.emplace_back(r, c);
        points.emplace_back(r, profile::kLastCol);
    }
    return points;
}

// Zero-filled, so only the pixels a test sets are meant to produce candidates or floor samples.
std::vector<std::uint16_t> empty_work() { return std::vector<std::uint16_t>(profile::kPixels, 0); }

void set(std::vector<std::uint16_t>& frame, std::pair<int, int> p, std::uint16_t v) {
    frame[p.first * profile::kWidth + p.second] = v;
}

TEST(HeadCandidates, GridCoversTheProfilesRowsAndColumns) {
    const auto points = grid();
    EXPECT_EQ(points.size(), profile::kConsole ? 32u * 44u : 16u * 23u);
    EXPECT_EQ(points.back().first, profile::kConsole ? 466 : 226);
}

TEST(HeadCandidates, SixCandidatesAreNeededAndSortedNearestFirst) {
    const auto points = grid();
    for (int n : {5, 6}) {
        auto counter = make_counter();
        auto frame = empty_work();
        // Every tenth grid point gets depths 1500, 1400, ... so with six candidates the nearest,
        // 1000, sits at points[50]. Get_zrc succeeds only from six candidates, and either way
        // leaves the cursor at -1.
        for (int i = 0; i < n; ++i) set(frame, points[10 * i], 1500 - 100 * i);
        EXPECT_EQ(counter->Get_zrc(frame.data()), n == 6) << n << " candidates";
        EXPECT_EQ(counter->zrc_count, n);
        EXPECT_EQ(counter->zrc_cursor, -1);
        if (n == 6) {
            EXPECT_EQ(counter->sort_state, 2);
            for (int i = 1; i < n; ++i) {
                EXPECT_LE(counter->zrc_list[i - 1].z, counter->zrc_list[i].z);
            }
            EXPECT_EQ(counter->zrc_list[0].row, points[50].first);
            EXPECT_EQ(counter->zrc_list[0].col, points[50].second);
        }
    }
}

TEST(HeadCandidates, ThresholdsAtTheirExactValues) {
    const int floor_z = profile::kGroundStart;
    struct Case {
        int value;
        bool candidate;
        bool floor_sample;
    };
    // Candidates lie from 101 to floor_z - 601 inclusive and floor samples from 2001 to 2999; 2000
    // and 3000 are neither.
    const Case cases[] = {
        {100, false, false},           {101, true, false},   {floor_z - 601, true, false},
        {floor_z - 600, false, false}, {2000, false, false}, {2001, false, true},
        {2999, false, true},           {3000, false, false},
    };
    for (const Case& c : cases) {
        auto counter = make_counter();
        auto frame = empty_work();
        set(frame, grid()[3], static_cast<std::uint16_t>(c.value));
        counter->Get_zrc(frame.data());
        EXPECT_EQ(counter->zrc_count, c.candidate ? 1 : 0) << c.value;
        EXPECT_EQ(counter->ground_sample_count, c.floor_sample ? 1 : 0) << c.value;
    }
}

TEST(HeadCandidates, FiftyFloorSamplesAreNeededToMoveTheFloor) {
    const auto points = grid();
    const int start = profile::kGroundStart;
    const int seen = 2800;
    // The console blends the seen depth into the floor as 2 parts in 10, e.g. (2 x 2800 + 8 x
    // start) / 10; the library takes the seen depth directly.
    const int expected = profile::kConsole ? (2 * seen + 8 * start) / 10 : seen;
    for (int n : {49, 50}) {
        auto counter = make_counter();
        auto frame = empty_work();
        for (int i = 0; i < n; ++i) set(frame, points[i], seen);
        counter->init_frame();
        counter->Get_zrc(frame.data());
        EXPECT_EQ(counter->ground_sample_count, n);
        // Row 1 moves only when the frame holds at least 50 floor samples; row 2 lies between
        // sampled rows and keeps the starting floor.
        EXPECT_EQ(counter->ground_z[1], n == 50 ? expected : start) << n << " samples";
        EXPECT_EQ(counter->ground_z[2], start);  // never sampled
    }
}

TEST(HeadCandidates, RowsWithFiveSamplesOrFewerKeepTheirFloor) {
    const auto points = grid();
    auto counter = make_counter();
    auto frame = empty_work();
    // 50 samples on the first rows, then only 5 on the next sampled row.
    int placed = 0;
    for (const auto& p : points) {
        if (placed == 50) break;
        if (p.first > 31) break;
        set(frame, p, 2600);
        ++placed;
    }
    int on_row = 0;
    for (const auto& p : points) {
        if (p.first == 46 && on_row < 5) {
            set(frame, p, 2600);
            ++on_row;
        }
    }
    counter->init_frame();
    counter->Get_zrc(frame.data());
    ASSERT_GE(counter->ground_sample_count, 50);
    EXPECT_NE(counter->ground_z[1], profile::kGroundStart);
    EXPECT_EQ(counter->ground_z[46], profile::kGroundStart);
}

// Library rows hold only 23 samples, so the cap is the console profile's alone.
#if defined(PERSON_COUNTER_CONSOLE)
TEST(HeadCandidates, OnlyTheFirst24SamplesOfARowCount) {
    auto counter = make_counter();
    auto frame = empty_work();
    int on_row = 0;
    for (const auto& p : grid()) {
        // Row 1 holds 30 floor samples, the first 24 at 2100 and six more at 2900; all 74 samples
        // are counted, but ground_z[1] is expected to blend only the 2100 value with 2500.
        if (p.first == 1 && on_row < 30) set(frame, p, on_row++ < 24 ? 2100 : 2900);
        if (p.first == 16) set(frame, p, 2500);  // enough samples for an update
    }
    counter->init_frame();
    counter->Get_zrc(frame.data());
    EXPECT_EQ(counter->ground_sample_count, 30 + 44);
    EXPECT_EQ(counter->ground_z[1], (2 * 2100 + 8 * 2500) / 10);
    EXPECT_EQ(counter->ground_z[2], 2500);
}
#endif

TEST(HeadCandidates, CursorSkipsRemovedCandidates) {
    auto counter = make_counter();
    counter->zrc_count = 4;
    counter->zrc_cursor = -1;
    // A depth of 0 marks a removed candidate, so the cursor moves from -1 to 1, then to 3, and
    // then finds nothing more.
    const std::uint16_t depths[] = {0, 700, 0, 900};
    for (int i = 0; i < 4; ++i) counter->zrc_list[i] = zrc{10, 10, depths[i]};
    ASSERT_TRUE(counter->get_zrc_headheight());
    EXPECT_EQ(counter->zrc_cursor, 1);
    ASSERT_TRUE(counter->get_zrc_headheight());
    EXPECT_EQ(counter->zrc_cursor, 3);
    EXPECT_FALSE(counter->get_zrc_headheight());
}

TEST(HeadCandidates, CandidateOrderComparesDepthOnly) {
    // Rows and columns are ignored, and equal depths compare false in both orders.
    EXPECT_TRUE(cmp(zrc{400, 5, 700}, zrc{1, 1, 701}));
    EXPECT_FALSE(cmp(zrc{1, 1, 700}, zrc{400, 5, 700}));
}

}  // namespace
