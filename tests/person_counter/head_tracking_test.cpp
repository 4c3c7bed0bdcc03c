/*
 * Exercises frame-to-frame head tracking through the fixture's helpers: set_track seeds a slot
 * with boxes, add_head_box adds a head box for the frame, and run_tracking_frame runs a whole
 * tracking frame. create_dist_array fills dist_array (score) and overlap_array for each active
 * track and box, and match_dist_array assigns boxes from those tables, so a test that edits tracks
 * after the tables are built sees the matcher work from old scores. Further cases cover far jumps,
 * the line ratio, trimming long tracks, losing tracks, removing still tall tracks and which free
 * boxes may open new tracks.
 */
#include <cmath>

#include "tests/person_counter/track_fixture.h"

namespace {

using namespace tracks_test;

const int kSide = scaled(80);     // a plain head box
const int kCol = scaled(320);     // central column
const int kTopRow = scaled(100);  // outside the middle band

TEST(HeadTracking, TrackFollowsAMovingHeadBoxByBox) {
    auto c = make_counter();
    add_head_box(*c, kTopRow, kCol, kSide, kSide);
    run_tracking_frame(*c);
    ASSERT_EQ(occupied_slots(*c), 1);
    // A track opened from a free box starts unmatched; it only becomes matched when a later frame
    // gives it a box.
    EXPECT_FALSE(c->persons_tract[0].matched) << "a new track is not matched in its first frame";

    // Each step moves the box 20 rows down, so after four steps the track holds five boxes and its
    // last centre is 80 rows below the first.
    for (int step = 1; step <= 4; ++step) {
        add_head_box(*c, kTopRow + step * scaled(20), kCol, kSide, kSide);
        run_tracking_frame(*c);
    }
    const Track& t = c->persons_tract[0];
    EXPECT_EQ(occupied_slots(*c), 1);
    EXPECT_EQ(length(t), 5);
    EXPECT_TRUE(sequences_agree(t));
    EXPECT_EQ(t.center_rows.back(), kTopRow + scaled(80));
    EXPECT_TRUE(t.matched);
    EXPECT_EQ(t.lost_frames, 0);
}

TEST(HeadTracking, ScoreIsOverlapMinusEmptySpaceAndOffsetPenalties) {
    auto c = make_counter();
    set_track(*c, 0, {scaled(200)}, kCol, kSide, kSide);
    add_head_box(*c, scaled(210), kCol + scaled(10), kSide, kSide);
    c->create_dist_array();
    ASSERT_EQ(c->active_count, 1);
    EXPECT_EQ(c->active_list[0], 0);
    // Boxes 80 wide offset by 10 and 10: intersection 70 x 70, enclosing
    // 90 x 90, union 2 x 6400 - 4900.
    const double expected = 4900.0 / 7900.0 - 200.0 / 8100.0 - 2.0 * 10 / 80 - 4.0 * 10 / 80;
    EXPECT_NEAR(c->dist_array[0][0], expected, 1e-12);
    EXPECT_NEAR(c->overlap_array[0][0], 4900.0 / 6400.0, 1e-12);
}

TEST(HeadTracking, BoxesWithoutAreaScoreAsNoMatch) {
    auto c = make_counter();
    set_track(*c, 0, {scaled(200)}, kCol, kSide, kSide);
    // An erased box, and a track whose last box has no extent: neither may
    // divide by zero or leave a NaN in the tables.
    add_head_box(*c, Rect{0, 0, 0, 0}, scaled(200), kCol);
    set_track(*c, 1, {scaled(200)}, kCol, 0, 0);
    add_head_box(*c, scaled(200), kCol, kSide, kSide);
    c->create_dist_array();
    ASSERT_EQ(c->active_count, 2);
    // A pair with no area gets the fixed score -40 and overlap 0, not a quotient.
    EXPECT_EQ(c->dist_array[0][0], -40.0);
    EXPECT_EQ(c->overlap_array[0][0], 0.0);
    EXPECT_EQ(c->dist_array[1][1], -40.0);
    EXPECT_EQ(c->overlap_array[1][1], 0.0);
    EXPECT_FALSE(std::isnan(c->dist_array[0][1]));
}

// Both tracks score the same against the single box, so slot 3 takes it and slot 7 ages by one
// frame and keeps its four boxes.
TEST(HeadTracking, EqualScoresGoToTheLowerSlot) {
    auto c = make_counter();
    set_track(*c, 3, {200, 200, 200, 200}, kCol, kSide, kSide);
    set_track(*c, 7, {200, 200, 200, 200}, kCol, kSide, kSide);
    add_head_box(*c, 200, kCol, kSide, kSide);
    run_tracking_frame(*c);
    EXPECT_EQ(length(c->persons_tract[3]), 5);
    EXPECT_EQ(c->persons_tract[3].lost_frames, 0);
    EXPECT_EQ(length(c->persons_tract[7]), 4);
    EXPECT_EQ(c->persons_tract[7].lost_frames, 1);
}

TEST(HeadTracking, BestPairCoveringAQuarterEndsTheMatching) {
    auto c = make_counter();
    const int colA = scaled(200);
    const int colB = scaled(440);
    set_track(*c, 0, {scaled(200), scaled(200), scaled(200), scaled(200)}, colA, kSide, kSide);
    set_track(*c, 1, {scaled(200), scaled(200), scaled(200), scaled(200)}, colB, kSide, kSide);
    // Best pair: track 0 and a box 60 rows on, covering exactly a quarter of
    // the track's box. A weaker pair (track 1, a box covering 3/8) would pass.
    add_head_box(*c, scaled(260), colA, kSide, kSide);
    add_head_box(*c, scaled(240), colB + scaled(20), kSide, kSide);
    c->create_dist_array();
    ASSERT_DOUBLE_EQ(c->overlap_array[0][0], 0.25);
    ASSERT_GT(c->dist_array[0][0], c->dist_array[1][1]);
    // Matching stops at the best pair because its overlap is not above a quarter, so the weaker
    // pair is never tried: both tracks age and each box opens its own track, four slots in all.
    run_tracking_frame(*c);
    EXPECT_EQ(length(c->persons_tract[0]), 4);
    EXPECT_EQ(length(c->persons_tract[1]), 4);
    EXPECT_EQ(c->persons_tract[0].lost_frames, 1);
    EXPECT_EQ(c->persons_tract[1].lost_frames, 1);
    EXPECT_EQ(occupied_slots(*c), 4) << "both boxes open tracks";
}

// A counted track whose box jumps by the far limit restarts from that single box but keeps
// counted, direction and line_ratio.
TEST(HeadTracking, FarJumpRestartsACountedTrack) {
    auto c = make_counter();
    Track& t = set_track(*c, 0, {200, 210, 220, 230}, kCol, kSide, kSide);
    t.counted = true;
    t.direction = 2;
    t.line_ratio = 0.5;
    const Rect last = t.rects.back();
    add_head_box(*c, last, 230 - profile::kFarJumpRows, kCol);
    run_tracking_frame(*c);
    EXPECT_EQ(length(t), 1);
    EXPECT_TRUE(sequences_agree(t));
    EXPECT_EQ(t.center_rows[0], 230 - profile::kFarJumpRows);
    EXPECT_TRUE(t.matched);
    EXPECT_TRUE(t.counted);
    EXPECT_EQ(t.direction, 2);
    EXPECT_DOUBLE_EQ(t.line_ratio, 0.5);
    EXPECT_EQ(occupied_slots(*c), 1);
}

TEST(HeadTracking, FarJumpOfAnUncountedTrackConsumesTheBox) {
    auto c = make_counter();
    Track& t = set_track(*c, 0, {200, 210, 220, 230}, kCol, kSide, kSide);
    const Rect last = t.rects.back();
    // Far by column; the box lies inside the track's last box, so the track
    // still counts as found but takes nothing.
    add_head_box(*c, last, 230, kCol + profile::kFarJumpCols);
    // The track is marked matched and the box opens no track, yet the track gains no box and still
    // ages by one frame.
    run_tracking_frame(*c);
    EXPECT_EQ(length(t), 4);
    EXPECT_EQ(t.lost_frames, 1);
    EXPECT_TRUE(t.matched);
    EXPECT_EQ(occupied_slots(*c), 1) << "the box opens no track";
}

TEST(HeadTracking, BoxBetweenNearAndFarIsNotJoined) {
    // One row past the near limit and one row short of the far jump: neither joining nor
    // restarting applies, so the track ages and the box opens a second track.
    for (int dr : {profile::kNearRows + 1, profile::kFarJumpRows - 1}) {
        auto c = make_counter();
        Track& t = set_track(*c, 0, {kTopRow, kTopRow, kTopRow, kTopRow}, kCol, kSide, kSide);
        add_head_box(*c, t.rects.back(), kTopRow + dr, kCol);
        run_tracking_frame(*c);
        EXPECT_EQ(length(t), 4) << dr;
        EXPECT_EQ(t.lost_frames, 1) << dr;
        EXPECT_EQ(occupied_slots(*c), 2) << "the box opens a track, offset " << dr;
    }
}

TEST(HeadTracking, BoxBetweenOfAVeryDifferentSizeIsDroppedAndTheTrackAgedTwice) {
    auto c = make_counter();
    Track& t = set_track(*c, 0, {kTopRow, kTopRow, kTopRow, kTopRow}, kCol, kSide, kSide);
    Rect big = t.rects.back();
    // Width 2 x kSide + 2 is more than twice the track's width, so the box is dropped and the
    // track ages twice in one frame.
    big.width = 2 * kSide + 2;
    add_head_box(*c, big, kTopRow + profile::kNearRows + 1, kCol);
    run_tracking_frame(*c);
    if (profile::kLostFramesLimit >= 2) {
        EXPECT_EQ(t.lost_frames, 2);
        EXPECT_EQ(occupied_slots(*c), 1);
    } else {
        EXPECT_EQ(occupied_slots(*c), 0) << "aged twice is lost in the small image";
    }
}

TEST(HeadTracking, NarrowedBoxRaisesTheLineRatioUpToTheCap) {
    // A narrowed box raises 0.35 to 0.42, while 0.6 stops at the cap 0.65.
    for (auto [before, after] : {std::pair{0.35, 0.42}, std::pair{0.6, 0.65}}) {
        auto c = make_counter();
        Track& t = set_track(*c, 0, {kTopRow, kTopRow}, kCol, kSide, kSide);
        t.line_ratio = before;
        add_head_box(*c, kTopRow + 2, kCol, kSide, kSide, /*narrowed=*/true);
        run_tracking_frame(*c);
        EXPECT_EQ(length(t), 3);
        EXPECT_NEAR(t.line_ratio, after, 1e-12) << before;
    }
}

TEST(HeadTracking, TrackOf300BoxesKeepsItsNewest30) {
    auto c = make_counter();
    std::vector<int> rows(300);
    for (int i = 0; i < 300; ++i) rows[i] = i;
    // Slot 0 holds 300 boxes and slot 1 holds 299; only the 300-box track is cut, to rows 270 to
    // 299, with all its sequences kept in step.
    set_track(*c, 0, rows, kCol, kSide, kSide);
    rows.pop_back();
    set_track(*c, 1, rows, kCol, kSide, kSide);
    c->update_person_long_last();
    const Track& cut = c->persons_tract[0];
    ASSERT_EQ(length(cut), 30);
    EXPECT_TRUE(sequences_agree(cut));
    EXPECT_EQ(cut.center_rows.front(), 270);
    EXPECT_EQ(cut.center_rows.back(), 299);
    EXPECT_EQ(length(c->persons_tract[1]), 299);
}

TEST(HeadTracking, LostTrackIsRemovedAfterTheProfilesLimit) {
    auto c = make_counter();
    set_track(*c, 0, {kTopRow, kTopRow, kTopRow, kTopRow}, kCol, kSide, kSide);
    set_track(*c, 1, {kTopRow, kTopRow, kTopRow}, scaled(450), kSide, kSide);
    // Neither track gets a box: the three-box track is removed at once, the four-box track only
    // after the profile's number of lost frames.
    run_tracking_frame(*c);
    EXPECT_TRUE(c->persons_tract[1].rects.empty()) << "fewer than 4 boxes: removed at once";
    int frames = 1;
    while (!c->persons_tract[0].rects.empty() && frames < 10) {
        run_tracking_frame(*c);
        ++frames;
    }
    EXPECT_EQ(frames, profile::kConsole ? 3 : 2);
    const Track& t = c->persons_tract[0];
    // A removed slot returns to its starting values: no lost frames, direction 0 and line ratio
    // 0.35.
    EXPECT_EQ(t.lost_frames, 0);
    EXPECT_EQ(t.direction, 0);
    EXPECT_DOUBLE_EQ(t.line_ratio, 0.35);
}

TEST(HeadTracking, NewTrackWithoutABoxInItsSecondFrameIsRemoved) {
    auto c = make_counter();
    add_head_box(*c, kTopRow, kCol, kSide, kSide);
    run_tracking_frame(*c);
    ASSERT_EQ(occupied_slots(*c), 1);
    // The new track is still unmatched and gets no box in its second frame, so its slot is freed.
    run_tracking_frame(*c);
    EXPECT_EQ(occupied_slots(*c), 0);
}

// Tall boxes (height 2 x width) whose centre rows follow `rows`.
struct StillCase {
    int col;
    std::vector<int> rows;
    bool removed;
};

TEST(HeadTracking, StillTallTracksAreRemoved) {
    const int mid = scaled(200);
    // In the central column a tall track is removed with 6 to 14 boxes whose rows span at most 14;
    // a 15-row span, only 5 boxes, or 15 boxes keep it. In the side column scaled(40), 3 to 34
    // still boxes remove it, while 2 or 35 keep it.
    const std::vector<StillCase> cases = {
        {kCol, {mid, mid, mid, mid, mid, mid}, true},
        {kCol, {mid, mid + 3, mid + 6, mid + 9, mid + 12, mid + 14}, true},   // 14 rows
        {kCol, {mid, mid + 3, mid + 6, mid + 9, mid + 12, mid + 15}, false},  // 15 rows
        {kCol, {mid, mid, mid, mid, mid}, false},  // too few boxes in the middle
        {kCol, std::vector<int>(14, mid), true},
        {kCol, std::vector<int>(15, mid), false},  // too long to be tested
        {scaled(40), {mid, mid, mid}, true},
        {scaled(40), std::vector<int>(34, mid), true},
        {scaled(40), std::vector<int>(35, mid), false},
        {scaled(40), {mid, mid}, false},
    };
    for (const StillCase& sc : cases) {
        auto c = make_counter();
        set_track(*c, 0, sc.rows, sc.col, scaled(40), scaled(80));
        c->clear_still_person();
        EXPECT_EQ(c->persons_tract[0].rects.empty(), sc.removed)
            << "col " << sc.col << ", " << sc.rows.size() << " boxes, last " << sc.rows.back();
    }
}

TEST(HeadTracking, PlainHeadStandingStillIsKept) {
    auto c = make_counter();
    // Square boxes are not tall, so eight still frames do not remove the track.
    set_track(*c, 0, std::vector<int>(8, scaled(200)), kCol, kSide, kSide);
    c->clear_still_person();
    EXPECT_EQ(length(c->persons_tract[0]), 8);
}

TEST(HeadTracking, StillTrackAtASideBorderBecomesTheBackground) {
    for (bool left : {true, false}) {
        auto c = make_counter();
        const int col = left ? profile::kStillBorderLeft - 1 : profile::kStillBorderRight + 1;
        const int row = scaled(300);
        // The centre rows end at row, so the stored background centre is the last box's centre;
        // slot 4 shows the rule does not depend on slot 0.
        Track& t = set_track(*c, 4, {row, row + 1, row}, col, scaled(40), scaled(80));
        const Rect last = t.rects.back();
        c->clear_still_person();
        EXPECT_TRUE(t.rects.empty());
        const Rect& bg = left ? c->bgrect_left : c->bgrect_right;
        EXPECT_EQ(bg.row, last.row);
        EXPECT_EQ(bg.col, last.col);
        EXPECT_EQ(bg.width, last.width);
        EXPECT_EQ(bg.height, last.height);
        EXPECT_EQ(left ? c->bgrect_left_row : c->bgrect_right_row, row);
        EXPECT_EQ(left ? c->bgrect_left_col : c->bgrect_right_col, col);
        const Rect& other = left ? c->bgrect_right : c->bgrect_left;
        // Width 1 is the starting width of a background box, so the other side was never written.
        EXPECT_EQ(other.width, 1) << "the other side is untouched";
    }
}

struct NewTrackCase {
    int row;
    int col;
    int width;
    int height;
    bool opens;
};

TEST(HeadTracking, MiddleBandOpensTracksOnlyForPlainCentralHeads) {
    const int mid = profile::kMiddleRow;
    const std::vector<NewTrackCase> cases = {
        {mid, kCol, kSide, kSide, true},
        {mid, profile::kCentralFirst - 1, kSide, kSide, false},
        {mid, profile::kCentralLast + 1, kSide, kSide, false},
        {mid, kCol, scaled(30), 2 * scaled(30) + 1, false},  // more than twice as tall as wide
        {mid - profile::kMiddleBand, profile::kCentralFirst - 1, kSide, kSide, true},
        {mid + profile::kMiddleBand, scaled(30), scaled(30), scaled(80), true},
    };
    for (const NewTrackCase& nc : cases) {
        auto c = make_counter();
        add_head_box(*c, nc.row, nc.col, nc.width, nc.height);
        c->add_new_person();
        EXPECT_EQ(occupied_slots(*c), nc.opens ? 1 : 0) << nc.row << ", " << nc.col;
    }
}

TEST(HeadTracking, FreeBoxesAreDroppedWhenEverySlotIsTaken) {
    auto c = make_counter();
    // Every slot is filled with a one-box 4 x 4 track, so add_new_person finds no free slot and
    // the box is dropped without touching any track.
    for (int s = 0; s < profile::kTrackSlots; ++s) set_track(*c, s, {kTopRow}, kCol, 4, 4);
    add_head_box(*c, kTopRow, kCol, kSide, kSide);
    c->add_new_person();
    EXPECT_EQ(occupied_slots(*c), profile::kTrackSlots);
    for (const Track& t : c->persons_tract) EXPECT_EQ(length(t), 1);
}

TEST(HeadTracking, ClearingASlotOutsideTheTableDoesNothing) {
    auto c = make_counter();
    // Slot numbers below 0 or from kTrackSlots on are refused with false and nothing is cleared.
    EXPECT_FALSE(c->clear_person_(-1));
    EXPECT_FALSE(c->clear_person_(profile::kTrackSlots));
    EXPECT_TRUE(c->clear_person_(0));
}

TEST(HeadTracking, MatchingSkipsATrackEmptiedAfterTheTablesWereBuilt) {
    auto c = make_counter();
    set_track(*c, 0, {scaled(200)}, scaled(320), scaled(80), scaled(80));
    set_track(*c, 1, {scaled(200)}, scaled(330), scaled(80), scaled(80));
    add_head_box(*c, scaled(200), scaled(320), scaled(80), scaled(80));
    c->create_dist_array();
    c->clear_person_(0);
    // Slot 0 was scored against the box before it was emptied; the matcher skips it and the box
    // does not go to slot 1 in the same round.
    EXPECT_TRUE(c->match_dist_array());
    EXPECT_TRUE(c->persons_tract[0].rects.empty());
    EXPECT_EQ(length(c->persons_tract[1]), 1) << "the box was not handed on in that round";
}

}  // namespace
