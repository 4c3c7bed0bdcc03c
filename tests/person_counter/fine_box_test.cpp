// The fine box: edge searches, size limits, the column gate, the narrowed
// flag, remembered background boxes and the perspective factor.
#include <gtest/gtest.h>

#include "person_counter/frame_geometry.h"
#include "tests/support/person_counter_probe.h"

namespace {

using person_probe::make_counter;
using Rect = InterfaceImpl::Rect;

constexpr int kHead = 1000;
constexpr int kDeep = 3000;  // deeper than every edge threshold

// A flat head block over rows [r0, r1) and columns [c0, c1), deep elsewhere.
struct Block {
    int r0, r1, c0, c1;
    int seed_col = -1;  // the block's middle unless given
    int row() const { return (r0 + r1) / 2; }
    int col() const { return seed_col >= 0 ? seed_col : (c0 + c1) / 2; }
    Rect coarse(int width) const { return Rect{r0, col() - width / 2, width, r1 - r0}; }
    std::vector<std::uint16_t> frame() const {
        std::vector<std::uint16_t> f(profile::kPixels, kDeep);
        for (int r = r0; r < r1; ++r) {
            for (int c = c0; c < c1; ++c) f[r * profile::kWidth + c] = kHead;
        }
        return f;
    }
};

// The fine box that fine_rect builds, from the same edge searches.
Rect fine_of(InterfaceImpl& counter, const Block& b, Rect coarse) {
    auto f = b.frame();
    const int floor_z = counter.ground_z[b.row()];
    int right = 0, left = 0, top = 0, bottom = 0;
    int row = b.row(), col = b.col();
    counter.get_col(coarse, std::min(kHead + 500, floor_z - 500), row, col, right, left, f.data());
    counter.get_row(coarse, std::min(kHead + 700, floor_z - 300), row, col, right, left, top,
                    bottom, f.data());
    counter.get_col_fine(coarse, kHead + 500, row, col, right, left, top, bottom, f.data());
    return Rect{top, left, right - left - 1, bottom - top - 1};
}

bool run_fine(InterfaceImpl& counter, const Block& b, Rect coarse) {
    auto f = b.frame();
    return counter.fine_rect(coarse, kHead, b.row(), b.col(), f.data());
}

// A block centred on `centre_col` whose fine box is `width` wide.
Block block_with_fine_width(int r0, int r1, int centre_col, int width, int coarse_width) {
    auto counter = make_counter();
    for (int c0 = centre_col - width; c0 < centre_col; ++c0) {
        for (int c1 = centre_col + 1; c1 < centre_col + width; ++c1) {
            const Block b{r0, r1, c0, c1};
            if (b.col() != centre_col) continue;
            if (fine_of(*counter, b, b.coarse(coarse_width)).width == width) return b;
        }
    }
    ADD_FAILURE() << "no block with fine width " << width;
    return Block{r0, r1, centre_col - width / 2, centre_col + width / 2};
}

TEST(FineBox, FineBoxReachesTheDeepSurroundings) {
    const int mid = profile::kWidth / 2;
    const Block b{60, 150, mid - 40, mid + 40};
    auto counter = make_counter();
    const Rect fine = fine_of(*counter, b, b.coarse(60));
    EXPECT_EQ(fine.row, 60 - 20);
    EXPECT_EQ(fine.height, 90 + 39);
    EXPECT_NEAR(fine.col, mid - 40, 2);
    EXPECT_NEAR(fine.col + fine.width, mid + 40, 2);
    EXPECT_TRUE(run_fine(*counter, b, b.coarse(60)));
    EXPECT_EQ(counter->head_rect_count, 1);
}

TEST(FineBox, NarrowedFlagFollowsCoarseAndFineWidths) {
    const int mid = profile::kWidth / 2;
    const int wide = profile::kNarrowedCoarseWidth;
    struct Case {
        int coarse_width, fine_width;
        bool narrowed;
    };
    // Edges found by the scans lie an even number of columns from the seed,
    // so these fine boxes are odd in width.
    // Coarse width c (console 100, library 60): narrowed while 1.25 c exceeds
    // the fine width.
    const int c = profile::kConsole ? 100 : 60;
    const int limit = c * 5 / 4;
    const Case cases[] = {{c, limit - 6, true},       {c, limit - 2, true},
                          {c, limit, false},          {c, limit + 16, false},
                          {wide - 2, wide + 9, true}, {wide, wide + 9, false}};
    for (const Case& k : cases) {
        const Block b = block_with_fine_width(60, 150, mid, k.fine_width, k.coarse_width);
        auto counter = make_counter();
        ASSERT_TRUE(run_fine(*counter, b, b.coarse(k.coarse_width)));
        EXPECT_EQ(counter->head_rects[0].narrowed, k.narrowed)
            << k.coarse_width << " / " << k.fine_width;
    }
}

TEST(FineBox, ThinCoarseBoxWithCloseEdgesIsNoHeadInTheCentre) {
    const int mid = profile::kWidth / 2;
    const int side = profile::kConsole ? 100 : 45;
    for (int col : {mid, side}) {
        // A coarse box 34 wide spans col - 17 .. col + 17. The right scan meets
        // deep samples at col + 16, so the box's own edge col + 17 stands; the
        // left scan meets them at col - 22: measured width 39.
        const Block thin{60, 150, col - 21, col + 16, col};
        auto counter = make_counter();
        EXPECT_EQ(run_fine(*counter, thin, thin.coarse(34)), col == side) << col;
        // Deep samples from col + 18 on: measured width 40 goes on.
        const Block wider{60, 150, col - 21, col + 18, col};
        counter = make_counter();
        EXPECT_TRUE(run_fine(*counter, wider, wider.coarse(34))) << col;
    }
}

// Without floor or steep steps the row search runs out: the bottom is the
// last row tried above the downward bound, the top the last one below row 10.
TEST(FineBox, RowSearchWithoutFloorOrStepsEndsAtTheLastRowsTried) {
    const std::vector<std::uint16_t> flat(profile::kPixels, kHead);
    struct Case {
        Rect rect;
        int top, bottom;
    };
    const Case cases[] = {
        {Rect{profile::kHeight / 5, profile::kWidth / 2, 40, 40}, 12,
         profile::kRowSearchDownBound - 2},
        {Rect{profile::kHeight / 5 + 1, profile::kWidth / 2, 40, 40}, 11,
         profile::kRowSearchDownBound - 1},
    };
    for (const Case& c : cases) {
        auto counter = make_counter();
        auto frame = flat;
        int row = c.rect.row + c.rect.height / 2;
        int col = c.rect.col + c.rect.width / 2;
        int top = -1, bottom = -1;
        EXPECT_TRUE(counter->get_row(c.rect, kHead + 700, row, col, c.rect.col + c.rect.width,
                                     c.rect.col, top, bottom, frame.data()));
        EXPECT_EQ(top, c.top) << c.rect.row;
        EXPECT_EQ(bottom, c.bottom) << c.rect.row;
    }
}

// The narrowed flag goes to the entry after the stored boxes; a box count
// beyond the table writes it nowhere.
TEST(FineBox, BoxCountBeyondTheTableTouchesNoOtherField) {
    const int mid = profile::kWidth / 2;
    const Block b{60, 150, mid - 40, mid + 40};
    auto counter = make_counter();
    counter->head_rect_count = profile::kHeadRectTable;
    counter->bgrect_right = Rect{-1, -1, -1, -1};
    EXPECT_TRUE(run_fine(*counter, b, b.coarse(60)));
    EXPECT_EQ(counter->head_rect_count, profile::kHeadRectTable);
    EXPECT_EQ(counter->bgrect_left.width, 1);
    EXPECT_EQ(counter->bgrect_right.row, -1);
    EXPECT_EQ(counter->bgrect_right.col, -1);
}

TEST(FineBox, HeightLimits) {
    const int mid = profile::kWidth / 2;
    const int side = profile::kConsole ? 100 : 45;
    const int side_limit = profile::kFineMaxHeightSide;
    struct Case {
        int centre, fine_height;
        bool accepted;
    };
    std::vector<Case> cases = {
        {side, side_limit, true}, {side, side_limit + 1, false}, {mid, side_limit + 1, true}};
    if (profile::kConsole) {
        cases.push_back({mid, 384, true});
        cases.push_back({mid, 385, false});
    }
    for (const Case& c : cases) {
        const int h = c.fine_height - 39;  // the row search adds 20 rows above and below
        const int r0 = 25;
        Block b{r0, r0 + h, c.centre - 30, c.centre + 30};
        auto counter = make_counter();
        ASSERT_EQ(fine_of(*counter, b, b.coarse(40)).height, c.fine_height);
        EXPECT_EQ(run_fine(*counter, b, b.coarse(40)), c.accepted)
            << "column " << c.centre << ", height " << c.fine_height;
    }
}

// Only the console profile has a column gate; it rejects before any row
// search, which a derived counter can observe through the virtual slots.
#if defined(PERSON_COUNTER_CONSOLE)
struct RowSearchCounter : InterfaceImpl {
    int row_searches = 0;
    bool get_row(Rect rect, int t, int& row, int& col, int right, int left, int& top, int& bottom,
                 unsigned short* depth) override {
        ++row_searches;
        return InterfaceImpl::get_row(rect, t, row, col, right, left, top, bottom, depth);
    }
};

TEST(FineBox, ConsoleColumnGateRejectsBeforeTheRowSearch) {
    for (int col : {63, 64, 576, 577}) {
        const Block b{60, 150, col - 30, col + 31};
        auto counter = std::make_unique<RowSearchCounter>();
        auto f = b.frame();
        const bool accepted = counter->fine_rect(b.coarse(40), kHead, b.row(), col, f.data());
        const bool gated = col == 63 || col == 577;
        EXPECT_EQ(counter->row_searches, gated ? 0 : 1) << col;
        if (gated) {
            EXPECT_FALSE(accepted);
        }
    }
}
#endif

TEST(FineBox, RepeatedBorderObjectIsBackground) {
    const int left_col = profile::kConsole ? 100 : 40;
    const Rect fine{100, left_col - 30, 60, 80};
    const int row = 140;
    auto counter = make_counter();
    counter->bgrect_left = fine;
    counter->bgrect_left_row = row + 7;
    counter->bgrect_left_col = left_col - 7;
    counter->zrc_cursor = 0;
    counter->zrc_count = 1;
    // Beside the box by a fifth of its width: only background margins reach it.
    counter->zrc_list[0] = zrc{row, fine.col + fine.width + 12, 900};

    EXPECT_TRUE(counter->isbackgndrect(fine, row, left_col));
    EXPECT_EQ(counter->bgrect_left_row, row);
    EXPECT_EQ(counter->bgrect_left_col, left_col);
    EXPECT_EQ(counter->zrc_list[0].z, 0);

    // A centre 8 pixels away is something else.
    counter->bgrect_left_row = row + 8;
    EXPECT_FALSE(counter->isbackgndrect(fine, row, left_col));

    // At the right border the right box is the reference.
    const int right_col = profile::kWidth - left_col;
    const Rect right_fine{100, right_col - 30, 60, 80};
    counter->bgrect_right = right_fine;
    counter->bgrect_right_row = row;
    counter->bgrect_right_col = right_col;
    EXPECT_TRUE(counter->isbackgndrect(right_fine, row, right_col));
    EXPECT_FALSE(counter->isbackgndrect(right_fine, row, left_col));
}

TEST(FineBox, TrackedPersonAtTheBorderIsNotBackground) {
    const int left_col = profile::kConsole ? 100 : 40;
    const Rect fine{100, left_col - 30, 60, 80};
    auto counter = make_counter();
    counter->bgrect_left = fine;
    counter->bgrect_left_row = 140;
    counter->bgrect_left_col = left_col;
    auto& track = counter->persons_tract[3];
    for (int i = 0; i < 3; ++i) {
        track.rects.push_back(fine);
        track.center_rows.push_back(140);
        track.center_cols.push_back(left_col);
        track.depths.push_back(900);
    }
    EXPECT_FALSE(counter->isbackgndrect(fine, 140, left_col));
    track.rects.pop_back();  // two boxes are not yet a tracked person
    track.center_rows.pop_back();
    track.center_cols.pop_back();
    track.depths.pop_back();
    EXPECT_TRUE(counter->isbackgndrect(fine, 140, left_col));
}

TEST(FineBox, PerspectiveFactorPerRow) {
    using frame_geometry::perspective_factor;
    for (int r = 0; r < 240; ++r) EXPECT_EQ(perspective_factor(r, 318, 236), 16) << r;
    EXPECT_EQ(perspective_factor(290, 318, 236), 16);
    EXPECT_EQ(perspective_factor(291, 318, 236), 17);
    EXPECT_EQ(perspective_factor(400, 318, 236), 51);
    EXPECT_EQ(perspective_factor(479, 318, 236), 76);
    // A focal length of 0 or below does not divide: the built-in one is used.
    EXPECT_EQ(perspective_factor(400, 0, 236), 51);
    EXPECT_EQ(perspective_factor(400, -5, 236), 51);
    EXPECT_GE(perspective_factor(479, 1, -2147483647), 0);
}

}  // namespace
