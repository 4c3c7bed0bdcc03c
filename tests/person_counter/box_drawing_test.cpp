// Console profile: a head box and its centre drawn on the counter's canvas.
#include <gtest/gtest.h>

#include "tests/support/person_counter_probe.h"
#include "tests/support/person_scene.h"

#if defined(PERSON_COUNTER_CONSOLE)
namespace {

using person_probe::make_counter;
using Rect = InterfaceImpl::Rect;

// Each pair maps a kind to its grey level. Both 5 and -1 give 220.
TEST(BoxDrawing, KindSelectsTheGreyLevel) {
    const std::pair<int, int> levels[] = {{0, 0}, {1, 35}, {2, 70}, {3, 120}, {5, 220}, {-1, 220}};
    for (auto [kind, grey] : levels) {
        auto counter = make_counter();
        counter->canvas.setTo(255);
        // Only the outline and the centre dot are drawn. The interior point at column 215 stays at
        // 255.
        EXPECT_TRUE(counter->draw_rect(Rect{100, 200, 60, 40}, kind, 2, 120, 230, 4));
        EXPECT_EQ(counter->canvas.at<uchar>(100, 230), grey) << kind;  // top edge
        EXPECT_EQ(counter->canvas.at<uchar>(120, 200), grey) << kind;  // left edge
        EXPECT_EQ(counter->canvas.at<uchar>(120, 230), grey) << kind;  // centre dot
        EXPECT_EQ(counter->canvas.at<uchar>(120, 215), 255) << kind;   // inside stays
    }
}

TEST(BoxDrawing, BoxesPastTheEdgesAreClipped) {
    auto counter = make_counter();
    counter->canvas.setTo(255);
    // Negative row and column start at 0.
    counter->draw_rect(Rect{-10, -20, 60, 50}, 1, 1, 5, 5, 1);
    // The clipped box still draws its edges along row 0 and column 0.
    EXPECT_EQ(counter->canvas.at<uchar>(0, 30), 35);
    EXPECT_EQ(counter->canvas.at<uchar>(20, 0), 35);
    // The bottom and right bounds 480 and 640 lie just outside the canvas.
    counter->draw_rect(Rect{450, 600, 100, 100}, 2, 1, 470, 620, 2);
    EXPECT_EQ(counter->canvas.at<uchar>(450, 620), 70);
    EXPECT_EQ(counter->canvas.at<uchar>(470, 600), 70);
    // Row 479 at column 630 stays white even though it lies inside the box's span.
    EXPECT_EQ(counter->canvas.at<uchar>(479, 630), 255);
}

TEST(BoxDrawing, OutOfRangeThicknessOrRadiusDrawsNothingInstead) {
    auto counter = make_counter();
    counter->canvas.setTo(255);
    // Out-of-range thickness or radius leaves the canvas untouched, yet the call still returns
    // true.
    EXPECT_TRUE(counter->draw_rect(Rect{100, 100, 50, 50}, 1, 0, 125, 125, -3));
    EXPECT_TRUE(counter->draw_rect(Rect{100, 100, 50, 50}, 1, -2, 125, 125, -1));
    EXPECT_EQ(cv::countNonZero(counter->canvas != 255), 0);
}

TEST(BoxDrawing, EveryAcceptedHeadIsDrawnInLevelZero) {
    auto counter = make_counter();
    counter->canvas.setTo(255);
    auto frame = person_probe::working_copy(
        person_scene::render(person_scene::console_spec(), {{240, 320}}));
    const auto boxes = person_probe::detect(*counter, frame);
    ASSERT_EQ(boxes.size(), 1u);
    // The accepted head's centre and its outline are drawn at level 0 by detection itself.
    EXPECT_EQ(counter->canvas.at<uchar>(boxes[0].center_row, boxes[0].center_col), 0);
    EXPECT_GT(cv::countNonZero(counter->canvas == 0), 100);
}

}  // namespace
#endif
