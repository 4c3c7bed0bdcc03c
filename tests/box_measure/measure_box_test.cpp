// The measuring driver: centre window, stage order, the caller's image.
#include <gtest/gtest.h>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"
#include "tests/support/box_measure_frames.h"
#include "tests/support/console_capture.h"

namespace {

// A frame of zero depths yields too few centre points, so measure_box fails after one console line
// and leaves the view's buffer and pixels as prepared. The centre window spans 30 pixels around
// the middle of a 640 by 480 frame: rows 240 - 15 = 225 to 255 and columns 320 - 15 = 305 to 335.
// all_points still holds one entry per pixel.
TEST(MeasureBox, FailureLeavesTheCallersImageAsPrepared) {
    BoxMeasurer m;
    const std::vector<uint16_t> frame = boxframes::flat_frame(0);
    cv::Mat view;
    m.prepare_depth_frame(frame.data(), view);
    const cv::Mat prepared = view.clone();
    const uchar* data = view.data;
    bool ok = true;
    const std::string out = console_capture::stdout_of([&] { ok = m.measure_box(view); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "select_points_by_center select points less than 50;\n");
    // The same data pointer shows the view kept its buffer rather than being given a new one.
    EXPECT_EQ(view.data, data);
    EXPECT_EQ(cv::norm(view, prepared, cv::NORM_INF), 0.0);
    EXPECT_EQ(m.center_row_begin, 225);
    EXPECT_EQ(m.center_row_end, 255);
    EXPECT_EQ(m.center_col_begin, 305);
    EXPECT_EQ(m.center_col_end, 335);
    EXPECT_EQ(m.all_points.size(), 640u * 480u);
}

// With no prepared frame, measure_box takes the same too-few-points exit and leaves the empty view
// empty.
TEST(MeasureBox, WithoutAPreparedFrameFailsCleanly) {
    BoxMeasurer m;
    cv::Mat view;
    bool ok = true;
    const std::string out = console_capture::stdout_of([&] { ok = m.measure_box(view); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "select_points_by_center select points less than 50;\n");
    EXPECT_TRUE(view.empty());
}

// measure_box's result is ignored for zero and negative focal lengths; only the plane and the top
// corners are checked for finite values.
TEST(MeasureBox, ZeroOrNegativeFocalLengthsFailWithoutCrashing) {
    for (float f : {0.0f, -506.0f}) {
        boxtest::FixedSeedClock clock;
        BoxMeasurer m;
        m.intrinsics.fx = f;
        m.intrinsics.fy = f;
        const std::vector<uint16_t> frame = boxtest::render(m, qvsim::BoxScene(), 5);
        cv::Mat view;
        m.prepare_depth_frame(frame.data(), view);
        const std::string out = console_capture::stdout_of([&] { m.measure_box(view); });
        EXPECT_TRUE(std::isfinite(m.plane.d)) << out;
        EXPECT_TRUE(m.plane.normal.allFinite()) << out;
        for (const cv::Point2f& c : m.top_corners) {
            EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y)) << out;
        }
    }
}

// On the default scene measure_box succeeds and returns a separate copy of display_image: a
// different buffer, identical pixels, and pixels that differ from the prepared view. Length and
// width must land within 12 of 400 and within 10 of 300.
TEST(MeasureBox, MeasuresTheDefaultSceneAndReturnsTheDrawnView) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    const std::vector<uint16_t> frame = boxtest::render(m, qvsim::BoxScene(), 11);
    cv::Mat view;
    m.prepare_depth_frame(frame.data(), view);
    const cv::Mat prepared = view.clone();
    bool ok = false;
    const std::string out = console_capture::stdout_of([&] { ok = m.measure_box(view); });
    ASSERT_TRUE(ok) << out;
    EXPECT_NE(view.data, m.display_image.data);
    EXPECT_EQ(cv::norm(view, m.display_image, cv::NORM_INF), 0.0);
    EXPECT_GT(cv::norm(view, prepared, cv::NORM_INF), 0.0);
    EXPECT_NEAR(m.box_length, 400.0f, 12.0f) << out;
    EXPECT_NEAR(m.box_width, 300.0f, 10.0f) << out;
}

}  // namespace
