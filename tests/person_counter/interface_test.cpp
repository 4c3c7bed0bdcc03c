// The counter's interface: construction, camera values, per-frame results,
// the console view and the library's marked frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/person_counter_probe.h"
#include "tests/support/person_scene.h"

#if defined(PERSON_COUNTER_CONSOLE)
#include <opencv2/imgproc.hpp>
#endif

namespace {

using person_probe::make_counter;
using person_probe::run_frame;

// Runs one all-zero frame through the probe. The call must succeed and report no crossings, and
// the running totals must stay at zero.
TEST(CounterInterface, EmptyFrameGivesZeroCountsAndKeepsTotals) {
    auto counter = make_counter();
    std::vector<std::uint16_t> frame(profile::kPixels, 0);
    const auto counts = run_frame(*counter, frame);
    EXPECT_TRUE(counts.result);
    EXPECT_EQ(counts.in, 0);
    EXPECT_EQ(counts.out, 0);
    EXPECT_EQ(counter->total_in, 0);
    EXPECT_EQ(counter->total_out, 0);
}

// in and out start at 7 and 9, so reading 0 afterwards shows that process overwrites the caller's
// counters rather than adding to them. The call goes through the Interface reference, and only the
// console build passes a view.
TEST(CounterInterface, CountsAreAssignedNotAdded) {
    auto counter = make_counter();
    std::vector<std::uint16_t> frame(profile::kPixels, 0);
    Interface& interface = *counter;
    int in = 7;
    int out = 9;
#if defined(PERSON_COUNTER_CONSOLE)
    cv::Mat view;
    EXPECT_TRUE(interface.process(frame.data(), in, out, view));
#else
    EXPECT_TRUE(interface.process(frame.data(), in, out));
#endif
    EXPECT_EQ(in, 0);
    EXPECT_EQ(out, 0);
}

// A null frame pointer must still return true, zero both counters and find no head box, just like
// an empty frame.
TEST(CounterInterface, MissingFrameCountsAsEmpty) {
    auto counter = make_counter();
    Interface& interface = *counter;
    int in = 3;
    int out = 4;
#if defined(PERSON_COUNTER_CONSOLE)
    cv::Mat view;
    EXPECT_TRUE(interface.process(nullptr, in, out, view));
#else
    EXPECT_TRUE(interface.process(nullptr, in, out));
#endif
    EXPECT_EQ(in, 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(counter->head_rect_count, 0);
}

// A fresh counter must start with both ends of ground_z at profile::kGroundStart and with
// one-pixel background rects. Every track slot must be empty with room for at least 300 entries,
// no direction and a line ratio of 0.35, and count_frame must be zero.
TEST(CounterInterface, FreshCounterStartsFromItsTables) {
    auto counter = make_counter();
    EXPECT_EQ(counter->ground_z[0], profile::kGroundStart);
    EXPECT_EQ(counter->ground_z[profile::kLastRow], profile::kGroundStart);
    EXPECT_EQ(counter->bgrect_left.width, 1);
    EXPECT_EQ(counter->bgrect_right.height, 1);
    for (const auto& track : counter->persons_tract) {
        EXPECT_TRUE(track.rects.empty());
        EXPECT_GE(track.rects.capacity(), 300u);
        EXPECT_GE(track.depths.capacity(), 300u);
        EXPECT_EQ(track.direction, 0);
        EXPECT_DOUBLE_EQ(track.line_ratio, 0.35);
    }
    EXPECT_EQ(count_frame, 0);
}

// A default-built PersonTrack holds 300 zeroed entries in each sequence and no flags set. The
// previous test expects the counter's own tracks to be empty with a capacity of at least 300, so
// the counter empties them after building them.
TEST(CounterInterface, TrackRecordStartsWith300ZeroEntries) {
    const InterfaceImpl::PersonTrack track;
    EXPECT_EQ(track.rects.size(), 300u);
    EXPECT_EQ(track.center_rows.size(), 300u);
    EXPECT_EQ(track.center_cols.size(), 300u);
    EXPECT_EQ(track.depths.size(), 300u);
    EXPECT_FALSE(track.matched);
    EXPECT_FALSE(track.counted);
}

// IOU_fun reports the intersection area and the area of the smallest box enclosing both rects,
// with fields read as (row, col, width, height).
TEST(CounterInterface, OverlapMeasureGivesIntersectionAndEnclosingArea) {
    auto counter = make_counter();
    struct Case {
        InterfaceImpl::Rect a, b;
        int inter, outer;
    };
    // Worked first case: rows 10..20 and cols 10..30 against rows 15..25 and cols 20..40 overlap
    // in 5 rows by 10 columns. Together they span 15 rows by 30 columns. Touching boxes share an
    // edge but no area.
    const Case cases[] = {
        {{10, 10, 20, 10}, {15, 20, 20, 10}, 5 * 10, 30 * 15},  // overlapping
        {{0, 0, 10, 10}, {20, 20, 5, 5}, 0, 25 * 25},           // disjoint
        {{0, 0, 10, 10}, {0, 10, 10, 10}, 0, 20 * 10},          // touching
        {{5, 5, 10, 10}, {5, 5, 10, 10}, 100, 100},             // equal
    };
    for (const Case& c : cases) {
        // Both outputs start at -1, so a case that leaves them unwritten fails.
        int inter = -1;
        int outer = -1;
        EXPECT_TRUE(counter->IOU_fun(c.a, c.b, inter, outer));
        EXPECT_EQ(inter, c.inter);
        EXPECT_EQ(outer, c.outer);
    }
}

#if defined(PERSON_COUNTER_CONSOLE)

// In the console build the Interface base carries fx, fy, cx and cy, and a fresh counter must hold
// 364, 318, 364 and 236.
TEST(CounterInterface, FreshObjectHoldsDefaultCameraValues) {
    auto counter = make_counter();
    const Interface& interface = *counter;
    EXPECT_EQ(interface.fx, 364);
    EXPECT_EQ(interface.fy, 318);
    EXPECT_EQ(interface.cx, 364);
    EXPECT_EQ(interface.cy, 236);
}

TEST(CounterInterface, CopyingAnInterfaceCopiesTheCameraValues) {
    auto a = make_counter();
    auto b = make_counter();
    a->fx = 500;
    a->fy = 501;
    a->cx = 320;
    a->cy = 240;
    Interface& source = *a;
    Interface& target = *b;
    // Copy assignment through base references must return the target and carry all four camera
    // values.
    Interface& returned = (target = source);
    EXPECT_EQ(&returned, &target);
    EXPECT_EQ(target.fx, 500);
    EXPECT_EQ(target.fy, 501);
    EXPECT_EQ(target.cx, 320);
    EXPECT_EQ(target.cy, 240);

    // Changing fx on the source before the move shows that move assignment takes the source's
    // current value, 1, and not the earlier copy.
    a->fx = 1;
    Interface& moved = (target = std::move(source));
    EXPECT_EQ(&moved, &target);
    EXPECT_EQ(target.fx, 1);

    // Plain inherits Interface's constructors and overrides the console process with a stub that
    // only returns true. This gives a concrete type for testing the copy and move constructors.
    struct Plain : Interface {
        using Interface::Interface;
        bool process(unsigned short*, int&, int&, cv::Mat&) override { return true; }
    };
    Plain original;
    original.cy = 99;
    Plain copy(original);
    Plain moved_into(std::move(original));
    EXPECT_EQ(copy.cy, 99);
    EXPECT_EQ(moved_into.cy, 99);
    // The copy keeps the default fx of 364, since only cy was changed on the original.
    EXPECT_EQ(copy.fx, 364);
}

// Builds the exact view expected for a frame with no heads: a black 8-bit image of the profile
// size with both totals written in white. The font, scale, positions, thickness and line type are
// fixed, so the comparison can be pixel-exact.
cv::Mat expected_text_view(int total_in, int total_out) {
    cv::Mat view(profile::kHeight, profile::kWidth, CV_8UC1, cv::Scalar(0));
    cv::putText(view, "input:" + std::to_string(total_in), cv::Point(25, 48),
                cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(255, 255, 255), 2, cv::LINE_8);
    cv::putText(view, "output:" + std::to_string(total_out), cv::Point(25, 432),
                cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(255, 255, 255), 2, cv::LINE_8);
    return view;
}

// Samples above 2000 count as no measurement, so such a frame is empty too;
// the caller's buffer is left as it was.
TEST(CounterInterface, FarOrEmptyFrameShowsOnlyTheTotals) {
    // Each fill gets a fresh counter, so the totals shown are zero. The fills are all zeros, the
    // first value above 2000, and the largest 16-bit value.
    for (std::uint16_t fill : {std::uint16_t{0}, std::uint16_t{2001}, std::uint16_t{65535}}) {
        auto counter = make_counter();
        std::vector<std::uint16_t> frame(profile::kPixels, fill);
        int in = -1;
        int out = -1;
        cv::Mat view;
        EXPECT_TRUE(counter->process(frame.data(), in, out, view));
        EXPECT_EQ(in, 0);
        EXPECT_EQ(out, 0);
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [&](auto v) { return v == fill; }));
        ASSERT_EQ(view.type(), CV_8UC1);
        ASSERT_EQ(view.rows, profile::kHeight);
        ASSERT_EQ(view.cols, profile::kWidth);
        // The != comparison gives a mask that is nonzero where pixels differ, so a count of 0
        // means the view equals the text-only image.
        EXPECT_EQ(cv::countNonZero(view != expected_text_view(0, 0)), 0) << "fill " << fill;
    }
}

TEST(CounterInterface, ViewShowsTheFrameBeforeMarkingAndTheCallersBufferStays) {
    auto counter = make_counter();
    const auto spec = person_scene::console_spec();
    // One head is rendered at row 240, column 320 of the console scene; original keeps a copy to
    // compare the caller's buffer against after the call.
    auto frame = person_scene::render(spec, {{240, 320}});
    const auto original = frame;
    int in = -1;
    int out = -1;
    cv::Mat view;
    EXPECT_TRUE(counter->process(frame.data(), in, out, view));
    EXPECT_EQ(frame, original);
    EXPECT_EQ(counter->head_rect_count, 1);
    // Nearest sample (the head top) is darkest, the floor brightest.
    EXPECT_EQ(view.at<uchar>(240, 320), 0);
    EXPECT_EQ(view.at<uchar>(5, 600), 255);
}

// The test only requires that process still returns true on a frame with one head when fy is zero
// or the negated default.
TEST(CounterInterface, NonPositiveFocalLengthIsSurvived) {
    for (int fy : {0, -318}) {
        auto counter = make_counter();
        counter->fy = fy;
        auto frame = person_scene::render(person_scene::console_spec(), {{300, 320}});
        EXPECT_TRUE(run_frame(*counter, frame).result);
    }
}

#else

// In the library build, process writes the marker value 11 into the caller's own frame, while the
// head pixel at the box centre keeps spec.head.
TEST(CounterInterface, LibraryMarksHeadBordersInTheCallersFrame) {
    auto counter = make_counter();
    const auto spec = person_scene::library_spec();
    auto frame = person_scene::render(spec, {{120, 160}});
    const auto counts = run_frame(*counter, frame);
    EXPECT_TRUE(counts.result);
    ASSERT_EQ(counter->head_rect_count, 1);

    // The coarse box's border, stretched by a quarter of its larger side,
    // carries the marker two pixels wide; its inside keeps the head.
    EXPECT_EQ(frame[120 * profile::kWidth + 160], spec.head);
    const auto marked = std::count(frame.begin(), frame.end(), 11);
    EXPECT_GT(marked, 0);
    int row_with_marker = -1;
    // Scans column 160 from the top and stops at the first marked row, the top edge of the
    // stretched box. The row below it must also be marked.
    for (int r = 0; r < profile::kHeight && row_with_marker < 0; ++r) {
        if (frame[r * profile::kWidth + 160] == 11) row_with_marker = r;
    }
    ASSERT_GE(row_with_marker, 0);
    EXPECT_EQ(frame[(row_with_marker + 1) * profile::kWidth + 160], 11);
}

#endif

}  // namespace
