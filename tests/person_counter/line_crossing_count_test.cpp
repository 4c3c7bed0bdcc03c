/*
 * Drives the counter's direction and counting steps directly on tracks built with the fixture,
 * with no rendered frames. count_frame_of zeroes the per-frame counts and calls
 * move_direction_fun, which hands out count_in and count_out and adds them to the totals. step_to
 * appends one box per frame as a match would, so a test can call count_frame_of once per frame.
 * The tests cover the three-box minimum, the line ratio and its jump mark and adjustments, removal
 * of stalled or jumping tracks, seed windows, turn-backs and argument checks. Positions are
 * written in 640x480 units and scaled to the active profile.
 */
#include "tests/person_counter/track_fixture.h"

namespace {

using namespace tracks_test;

// Every box is a square 60 console pixels wide, and every track stays in the middle column of the
// console width.
const int kSide = scaled(60);
const int kCol = scaled(320);

std::vector<int> scaled_rows(std::initializer_list<int> console_rows) {
    std::vector<int> rows;
    for (int r : console_rows) rows.push_back(scaled(r));
    return rows;
}

FrameCounts count_frame_of(InterfaceImpl& c) {
    // The per-frame counts must be zeroed first because move_direction_fun passes whatever they
    // hold to the outputs and the totals.
    c.count_in = 0;
    c.count_out = 0;
    FrameCounts counts;
    c.move_direction_fun(counts.in, counts.out);
    return counts;
}

// Appends one box to a track as a match in this frame would.
void step_to(Track& t, int row, int col) {
    t.rects.push_back(box_around(row, col, kSide, kSide));
    t.center_rows.push_back(row);
    t.center_cols.push_back(col);
    t.depths.push_back(1000);
    // Depth 1000 matches set_track, and matched marks the track as updated in this frame.
    t.matched = true;
}

// Rows 100, 200, 300 move down by 100 console rows per frame. The track counts one out, gets
// direction 2 and is cut back to its last box at row 300. All four sequences keep equal length, so
// later frames continue from there.
TEST(LineCrossingCount, TrackComingDownIsCountedOutInTheFrameOfItsThirdBox) {
    auto c = make_counter();
    Track& t = set_track(*c, 0, scaled_rows({100, 200, 300}), kCol, kSide, kSide);
    const FrameCounts counts = count_frame_of(*c);
    EXPECT_EQ(counts.in, 0);
    EXPECT_EQ(counts.out, 1);
    EXPECT_EQ(c->total_out, 1);
    EXPECT_EQ(c->total_in, 0);
    EXPECT_TRUE(t.counted);
    EXPECT_EQ(t.direction, 2);
    ASSERT_EQ(length(t), 1);
    EXPECT_TRUE(sequences_agree(t));
    EXPECT_EQ(t.center_rows[0], scaled(300));
}

// The mirrored upward path gives direction 1 and one count in.
TEST(LineCrossingCount, TrackGoingUpIsCountedIn) {
    auto c = make_counter();
    Track& t = set_track(*c, 0, scaled_rows({380, 280, 180}), kCol, kSide, kSide);
    const FrameCounts counts = count_frame_of(*c);
    EXPECT_EQ(counts.in, 1);
    EXPECT_EQ(counts.out, 0);
    EXPECT_EQ(c->total_in, 1);
    EXPECT_EQ(t.direction, 1);
    EXPECT_EQ(length(t), 1);
}

TEST(LineCrossingCount, TrackWithTwoBoxesIsNotExamined) {
    auto c = make_counter();
    // With two boxes the track is below the three-box minimum, so it is left whole and uncounted.
    Track& t = set_track(*c, 0, scaled_rows({100, 300}), kCol, kSide, kSide);
    EXPECT_EQ(count_frame_of(*c).out, 0);
    EXPECT_FALSE(t.counted);
    EXPECT_EQ(length(t), 2);
}

TEST(LineCrossingCount, LongLastStepSetsTheJumpMarkInsteadOfCounting) {
    auto c = make_counter();
    // The last step is 150 console rows, twice the earlier ones. count_person_number returns
    // false, counts nothing and sets the jump mark, a line ratio of 0.652.
    Track& t = set_track(*c, 0, scaled_rows({100, 250, 400}), kCol, kSide, kSide);
    EXPECT_FALSE(c->count_person_number(0, 3));
    EXPECT_EQ(c->count_out, 0);
    EXPECT_DOUBLE_EQ(t.line_ratio, 0.652);
    EXPECT_FALSE(t.counted);
}

// The start row is the track's first row here, before the test looks for the
// nearest row of its first half: a track that came back up first and ends
// exactly the least travel below its first row is not examined, one row more
// is (and, having jumped, gets the mark).
TEST(LineCrossingCount, EndRowExactlyTheLeastTravelBelowTheFirstRowStartsNoTest) {
    for (int extra : {0, 1}) {
        auto c = make_counter();
        const int first = scaled(200);
        // The middle row, 20, rises above the first row before the track ends. With extra 0 the
        // call returns true and the ratio stays 0.35; with extra 1 it returns false and the ratio
        // becomes 0.652.
        Track& t = set_track(*c, 0, {first, scaled(20), first + profile::kLeastTravel + extra},
                             kCol, kSide, kSide);
        EXPECT_EQ(c->count_person_number(0, 3), extra == 0) << extra;
        EXPECT_DOUBLE_EQ(t.line_ratio, extra == 0 ? 0.35 : 0.652) << extra;
        EXPECT_EQ(length(t), 3);
    }
}

TEST(LineCrossingCount, JumpMarkedTrackThatStallsIsRemoved) {
    auto c = make_counter();
    Track& t = set_track(*c, 0, scaled_rows({100, 250, 400}), kCol, kSide, kSide);
    count_frame_of(*c);
    // The fourth box moves one less than kStallRows and kStallCols from the last position. A
    // jump-marked track that moves this little is emptied without a count.
    step_to(t, scaled(400) + profile::kStallRows - 1, kCol + profile::kStallCols - 1);
    const FrameCounts counts = count_frame_of(*c);
    EXPECT_EQ(counts.out, 0);
    EXPECT_TRUE(t.rects.empty());
}

TEST(LineCrossingCount, JumpMarkedTrackThatGoesOnIsCountedWithAnEasedRatio) {
    auto c = make_counter();
    Track& t = set_track(*c, 0, scaled_rows({100, 250, 400}), kCol, kSide, kSide);
    count_frame_of(*c);
    // The fourth box keeps going down, 40 console rows past 400.
    step_to(t, scaled(440), kCol);
    // 0.652 - 0.001 - 0.05 = 0.601 of the height: 440 lies beyond 100 + 288.5.
    const FrameCounts counts = count_frame_of(*c);
    EXPECT_EQ(counts.out, 1);
    EXPECT_NEAR(t.line_ratio, 0.601, 1e-12);
}

// A line ratio set before one frame, and the ratio expected after it.
struct RatioCase {
    double before;
    double after;
};

TEST(LineCrossingCount, RatioStepsStopAtTheirBounds) {
    // A walk 100, 200, 300 reaches the ratio steps without counting when the
    // ratio is high.
    const std::vector<RatioCase> cases = {{0.65, 0.65 - 0.05}, {0.5, 0.5 - 0.05}, {0.45, 0.45}};
    // 0.65 and 0.5 each drop by 0.05 in one frame, while 0.45 is left unchanged. None of the cases
    // counts.
    for (const RatioCase& rc : cases) {
        auto c = make_counter();
        Track& t = set_track(*c, 0, scaled_rows({100, 200, 300}), kCol, kSide, kSide);
        t.line_ratio = rc.before;
        EXPECT_EQ(count_frame_of(*c).out, 0) << rc.before;
        EXPECT_DOUBLE_EQ(t.line_ratio, rc.after) << rc.before;
    }
}

TEST(LineCrossingCount, NarrowLastBoxCountsAtItsMiddleAndRaisesTheRatio) {
    auto c = make_counter();
    Track& t = set_track(*c, 0, scaled_rows({100, 200, 300}), kCol, kSide, kSide);
    // Centre row 300, but the narrow box's middle is at 250: short of the end line.
    t.rects.back() = Rect{scaled(200), kCol - scaled(15), scaled(30), scaled(100)};
    EXPECT_EQ(count_frame_of(*c).out, 0);
    EXPECT_NEAR(t.line_ratio, 0.40, 1e-12);
}

TEST(LineCrossingCount, TallJumpAmongSeveralSeedsIsRemoved) {
    // The track moves 10 rows, then jumps kJumpRows plus 20 with boxes 40 wide and 80 tall. Seeds
    // sit on the last centre row, one row apart, in the track's column. Two seeds leave the track;
    // three remove it.
    for (int seeds : {2, 3}) {
        auto c = make_counter();
        const std::vector<int> rows = {scaled(100), scaled(110),
                                       scaled(110) + profile::kJumpRows + 20};
        set_track(*c, 0, rows, kCol, scaled(40), scaled(80));
        for (int s = 0; s < seeds; ++s) c->seed_points[c->seed_count++] = {rows[2] + s, kCol};
        count_frame_of(*c);
        EXPECT_EQ(c->persons_tract[0].rects.empty(), seeds == 3) << seeds << " seeds";
    }
}

TEST(LineCrossingCount, SeedsOnTheWindowBoundsDoNotCount) {
    auto c = make_counter();
    const std::vector<int> rows = {scaled(100), scaled(110), scaled(110) + profile::kJumpRows + 20};
    Track& t = set_track(*c, 0, rows, kCol, scaled(40), scaled(80));
    const Rect last = t.rects.back();
    const int top = last.row - profile::kSeedWindowRows;
    const int left = last.col - profile::kSeedWindowCols;
    // Two seeds lie exactly on the top and left bounds of the window around the last box and are
    // not counted. Only the third counts, so the track that three seeds would remove stays.
    c->seed_points[c->seed_count++] = {top, kCol};
    c->seed_points[c->seed_count++] = {rows[2], left};
    c->seed_points[c->seed_count++] = {rows[2], kCol};
    count_frame_of(*c);
    EXPECT_FALSE(t.rects.empty());
}

// After counting out at row 300, ten more frames move 12 console rows each further down. None of
// them counts again, counted stays set, and total_out stays 1.
TEST(LineCrossingCount, CountedTrackGoingOnIsNotCountedAgain) {
    auto c = make_counter();
    Track& t = set_track(*c, 0, scaled_rows({100, 200, 300}), kCol, kSide, kSide);
    ASSERT_EQ(count_frame_of(*c).out, 1);
    for (int k = 1; k <= 10; ++k) {
        step_to(t, scaled(300) + k * scaled(12), kCol);
        EXPECT_EQ(count_frame_of(*c).out, 0) << k;
    }
    EXPECT_TRUE(t.counted);
    EXPECT_EQ(c->total_out, 1);
}

// Six rises of 2 rows, then a rise of change rows upward. A turn one row past kDirectionDeadBand
// clears counted, sets direction 1 and cuts the track to the box at index 1. A turn equal to the
// band changes nothing, and all 7 boxes stay.
TEST(LineCrossingCount, TurnBeyondTheDeadBandRestartsTheTrack) {
    for (int change : {profile::kDirectionDeadBand + 1, profile::kDirectionDeadBand}) {
        auto c = make_counter();
        const int base = scaled(300);
        std::vector<int> rows = {base,     base + 2,  base + 4,     base + 6,
                                 base + 8, base + 10, base - change};
        Track& t = set_track(*c, 0, rows, kCol, kSide, kSide);
        t.counted = true;
        t.direction = 2;
        count_frame_of(*c);
        if (change > profile::kDirectionDeadBand) {
            EXPECT_FALSE(t.counted);
            EXPECT_EQ(t.direction, 1);
            ASSERT_EQ(length(t), 1);
            EXPECT_EQ(t.center_rows[0], base + 2) << "restart five steps before the last";
        } else {
            EXPECT_TRUE(t.counted);
            EXPECT_EQ(t.direction, 2);
            EXPECT_EQ(length(t), 7);
        }
    }
}

// After counting out at 300, the person comes down to 320 and then walks up to 60. Exactly one in
// is counted over those frames, leaving one total each way and direction 1.
TEST(LineCrossingCount, PersonWhoTurnsBackIsCountedBothWays) {
    auto c = make_counter();
    Track& t = set_track(*c, 0, scaled_rows({100, 200, 300}), kCol, kSide, kSide);
    ASSERT_EQ(count_frame_of(*c).out, 1);
    int in = 0;
    for (int row : {310, 320, 300, 260, 220, 180, 140, 100, 60}) {
        step_to(t, scaled(row), kCol);
        in += count_frame_of(*c).in;
    }
    EXPECT_EQ(in, 1);
    EXPECT_EQ(c->total_in, 1);
    EXPECT_EQ(c->total_out, 1);
    EXPECT_EQ(t.direction, 1);
}

// A fresh counter has only empty tracks, so the preset counts 1 and 2 are handed out as they are.
// They are added to the totals, giving 5 + 1 = 6 in and 0 + 2 = 2 out.
TEST(LineCrossingCount, FrameCountsAreAssignedAndAddedEvenWithoutTracks) {
    auto c = make_counter();
    c->total_in = 5;
    c->count_in = 1;
    c->count_out = 2;
    int in = 99;
    int out = 99;
    EXPECT_TRUE(c->move_direction_fun(in, out));
    EXPECT_EQ(in, 1);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(c->total_in, 6);
    EXPECT_EQ(c->total_out, 2);
}

// A length of 4 for a three-box track, slot -1, length 9, slot kTrackSlots and the empty slot 1
// must each return false. The track keeps its three boxes and count_out stays 0.
TEST(LineCrossingCount, StepsRefuseSlotsAndLengthsOutsideTheTrack) {
    auto c = make_counter();
    set_track(*c, 0, scaled_rows({100, 200, 300}), kCol, kSide, kSide);
    EXPECT_FALSE(c->count_person_number(0, 4));
    EXPECT_FALSE(c->count_person_number(-1, 3));
    EXPECT_FALSE(c->judge_direction(0, 9));
    EXPECT_FALSE(c->judge_direction(profile::kTrackSlots, 3));
    EXPECT_FALSE(c->count_one_person(1)) << "an empty slot";
    EXPECT_FALSE(c->count_one_person(profile::kTrackSlots));
    EXPECT_EQ(length(c->persons_tract[0]), 3);
    EXPECT_EQ(c->count_out, 0);
}

}  // namespace
