/*
 * Checks how VolumeMeasurer turns a 320x240 frame of 16-bit depths into a kept depth copy,
 * back-projected points and a colour view, and how process_frame fails on an all-zero frame or a
 * missing buffer. depth_to_points takes no frame of its own, so prepare_depth_frame must run
 * before it. The spike filter changes only display_image.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <opencv2/core.hpp>

#include "ground_volume/volume_measurer.h"
#include "tests/support/console_capture.h"
#include "tests/support/ground_scene.h"

namespace {

using ground_scene::kHeight;
using ground_scene::kWidth;

TEST(VolumeMeasurerConstruction, StartsUncalibratedAt320x240WithBuiltInIntrinsics) {
    const VolumeMeasurer m;
    EXPECT_EQ(m.width, 320);
    EXPECT_EQ(m.height, 240);
    EXPECT_EQ(m.intrinsics.fx, 173.59781f);
    EXPECT_EQ(m.intrinsics.fy, 173.63875f);
    EXPECT_EQ(m.intrinsics.cx, 160.30678f);
    EXPECT_EQ(m.intrinsics.cy, 115.420044f);
    EXPECT_EQ(m.pixel_factor, 200.0);
    EXPECT_EQ(m.volume, 0.0);
    EXPECT_FALSE(m.calibrated);
    EXPECT_EQ(m.plane.normal, Eigen::Vector3f::Zero());
    EXPECT_EQ(m.plane.d, 0.0f);
    EXPECT_EQ(m.prev_plane.normal, Eigen::Vector3f::Zero());
    EXPECT_TRUE(m.region_polygon.empty());
    EXPECT_TRUE(m.depth_data.empty());
    EXPECT_TRUE(m.display_image.empty());
}

struct SpikeCase {
    const char* name;
    cv::Point pixel;  // x = column, y = row
    uint16_t depth;
    bool blanked;  // shown black
};

class SpikeFilterView : public testing::TestWithParam<SpikeCase> {};

// A pixel is blanked in the view when it lies more than 300 mm above the mean
// of its in-frame 3x3 block; the kept frame and points never change.
TEST_P(SpikeFilterView, BlanksOnlyTheViewOfASpike) {
    const SpikeCase& c = GetParam();
    ground_scene::Frame frame = ground_scene::flat_frame(500);
    frame[c.pixel.y * kWidth + c.pixel.x] = c.depth;

    VolumeMeasurer m;
    ASSERT_TRUE(m.prepare_depth_frame(frame.data()));
    ASSERT_TRUE(m.depth_to_points());
    ASSERT_EQ(m.display_image.type(), CV_8UC3);
    ASSERT_EQ(m.display_image.size(), cv::Size(kWidth, kHeight));

    // The block mean includes the spike itself. Inside the frame, (8 x 500 + 1000) / 9 = 555.6 and
    // 1000 is 444 above it, so the pixel is blanked. With 800 the mean is 533.3 and 800 is only
    // 267 above, so it is kept. On the border only in-frame neighbours count: 6 at (50, 0) and 4
    // at (0, 0).
    const cv::Vec3b shown = m.display_image.at<cv::Vec3b>(c.pixel);
    EXPECT_EQ(shown, c.blanked ? cv::Vec3b(0, 0, 0) : cv::Vec3b(255, 255, 255)) << c.name;
    EXPECT_EQ(m.depth_data[c.pixel.y * kWidth + c.pixel.x], c.depth);
    EXPECT_EQ(m.all_points[c.pixel.y * kWidth + c.pixel.x].z(), static_cast<float>(c.depth));
}

// The last case sits exactly 300 above (3 x 500 + 900) / 4 = 600 and is kept, so the rule is
// strictly greater than 300.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpikeFilterView,
    testing::Values(SpikeCase{"inside, mean 555", {50, 50}, 1000, true},
                    SpikeCase{"inside, mean 533", {50, 50}, 800, false},
                    SpikeCase{"edge, six samples, mean 583", {50, 0}, 1000, true},
                    SpikeCase{"corner, four samples, mean 625", {0, 0}, 1000, true},
                    SpikeCase{"corner, exactly 300 above mean 600", {0, 0}, 900, false}),
    [](const testing::TestParamInfo<SpikeCase>& info) { return std::to_string(info.index); });

TEST(DepthToPoints, BackProjectsEveryPixelRowByRow) {
    ground_scene::Frame frame = ground_scene::flat_frame(1000);
    frame[100 * kWidth + 200] = 1234;
    frame[0] = 0;
    VolumeMeasurer m;
    m.prepare_depth_frame(frame.data());
    ASSERT_TRUE(m.depth_to_points());
    ASSERT_EQ(m.all_points.size(), static_cast<size_t>(kWidth * kHeight));

    // The reciprocals are taken in double, then cast to float and multiplied. The exact equalities
    // below hold only while depth_to_points uses this same order: x = z (u - cx) / fx and y = z (v
    // - cy) / fy, with u the column and v the row.
    const float ifx = static_cast<float>(1.0 / m.intrinsics.fx);
    const float ify = static_cast<float>(1.0 / m.intrinsics.fy);
    const Eigen::Vector3f& p = m.all_points[100 * kWidth + 200];
    EXPECT_EQ(p.x(), 1234.0f * (200.0f - m.intrinsics.cx) * ifx);
    EXPECT_EQ(p.y(), 1234.0f * (100.0f - m.intrinsics.cy) * ify);
    EXPECT_EQ(p.z(), 1234.0f);
    EXPECT_EQ(m.all_points[0], Eigen::Vector3f::Zero());
}

TEST(ProcessFrame, AllZeroFrameShowsBlackAndFailsSelection) {
    const ground_scene::Frame frame = ground_scene::flat_frame(0);
    VolumeMeasurer m;
    cv::Mat out;
    bool ok = true;
    const std::string printed =
        console_capture::stdout_of([&] { ok = m.process_frame(frame.data(), &out); });

    EXPECT_FALSE(ok);
    EXPECT_EQ(printed, "select_points_by_center select points less than 50;\n");
    ASSERT_EQ(out.size(), cv::Size(kWidth, kHeight));
    // With no depth the returned view is all black. It has none of the green corner marks that the
    // failed selection draws into display_image.
    EXPECT_EQ(cv::countNonZero(out.reshape(1)), 0) << "the view carries no corner marks";
    EXPECT_EQ(m.all_points.size(), static_cast<size_t>(kWidth * kHeight));
    // Points are still built for all 76800 pixels before the selection fails.
    for (const Eigen::Vector3f& p : m.all_points) ASSERT_EQ(p.z(), 0.0f);
    EXPECT_TRUE(m.sel_pixels.empty());
    EXPECT_TRUE(m.d_history.empty());
}

TEST(ProcessFrame, RejectsMissingBuffers) {
    const ground_scene::Frame frame = ground_scene::flat_frame(1000);
    VolumeMeasurer m;
    cv::Mat out;
    EXPECT_FALSE(m.process_frame(nullptr, &out));
    EXPECT_FALSE(m.process_frame(frame.data(), nullptr));
    // Both missing buffers are rejected before any frame is prepared, so depth_data stays
    // untouched.
    EXPECT_TRUE(m.depth_data.empty());
}

}  // namespace
