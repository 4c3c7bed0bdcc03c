/*
 * Checks select_points_by_center, the selection process_frame uses while uncalibrated. It needs at
 * least fifty scanned pixels deeper than 100 mm, scans every second pixel inside region_polygon,
 * and draws green corner marks into display_image whether or not it succeeds. When it succeeds,
 * one calibration step follows and adds a history entry.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <opencv2/core.hpp>
#include <string>

#include "ground_volume/volume_measurer.h"
#include "tests/support/console_capture.h"
#include "tests/support/ground_scene.h"

namespace {

using ground_scene::kHeight;
using ground_scene::kWidth;

struct SelectionCase {
    const char* name;
    int deep_pixels;       // scan pixels at 1000 mm, the rest 0
    uint16_t extra_depth;  // depth of one more scan pixel (0: none)
    bool selected;
};

class CalibrationPointSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(CalibrationPointSelection, NeedsFiftyPixelsDeeperThan100mm) {
    const SelectionCase& c = GetParam();
    const std::vector<cv::Point> scan = ground_scene::scan_pixels();
    ground_scene::Frame frame = ground_scene::flat_frame(0);
    ground_scene::fill_pixels(frame, {scan.begin(), scan.begin() + c.deep_pixels}, 1000);
    if (c.extra_depth != 0) {
        // The extra pixel is the scan pixel right after the deep ones.
        const cv::Point& p = scan[c.deep_pixels];
        frame[p.y * kWidth + p.x] = c.extra_depth;
    }

    VolumeMeasurer m;
    cv::Mat out;
    bool ok = false;
    const std::string printed =
        console_capture::stdout_of([&] { ok = m.process_frame(frame.data(), &out); });

    EXPECT_EQ(ok, c.selected) << c.name;
    // A depth of exactly 100 mm does not count but 101 does, so 49 + 1 reaches fifty only in the
    // last case.
    const size_t expected = c.deep_pixels + (c.extra_depth > 100 ? 1 : 0);
    EXPECT_EQ(m.sel_pixels.size(), expected);
    EXPECT_EQ(m.sel_points.size(), expected);
    if (!c.selected) {
        EXPECT_EQ(printed, "select_points_by_center select points less than 50;\n");
        EXPECT_TRUE(m.d_history.empty());
        // The caller gets the prepared view, without the corner marks.
        cv::Mat prepared;
        m.display_image.copyTo(prepared);
        // display_image carries the marks drawn by the failed selection, so it must differ from
        // the returned view.
        EXPECT_GT(cv::norm(prepared, out, cv::NORM_INF), 0.0);
    } else {
        EXPECT_EQ(printed.find("select_points_by_center"), std::string::npos);
        // Fifty points were enough for one calibration step.
        EXPECT_EQ(m.d_history.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationPointSelection,
    testing::Values(SelectionCase{"fifty", 50, 0, true}, SelectionCase{"forty-nine", 49, 0, false},
                    SelectionCase{"49 and one at exactly 100 mm", 49, 100, false},
                    SelectionCase{"49 and one at 101 mm", 49, 101, true}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return std::to_string(info.index); });

TEST(CalibrationPointSelection, ScansEverySecondPixelOfTheMiddleThirdInsideTheRegion) {
    const ground_scene::Frame frame = ground_scene::flat_frame(1000);
    VolumeMeasurer m;
    m.prepare_depth_frame(frame.data());
    m.depth_to_points();
    EXPECT_EQ(console_capture::stdout_of([&] { EXPECT_TRUE(m.select_points_by_center()); }), "");

    const std::vector<cv::Point> region = {{100, 68}, {225, 65}, {232, 190}, {100, 190}};
    EXPECT_EQ(m.region_polygon, region);
    // Columns 121 to 197 and rows 95 to 143, both in steps of 2, give the 39 and 25.
    ASSERT_EQ(m.sel_pixels.size(), 975u);                 // 25 rows x 39 columns
    EXPECT_EQ(m.sel_pixels.front(), cv::Point(121, 95));  // x = column, y = row
    EXPECT_EQ(m.sel_pixels[1], cv::Point(123, 95));
    EXPECT_EQ(m.sel_pixels.back(), cv::Point(197, 143));
    ASSERT_EQ(m.sel_points.size(), m.sel_pixels.size());
    for (size_t i = 0; i < m.sel_pixels.size(); ++i) {
        const cv::Point& p = m.sel_pixels[i];
        // Each selected point is the back-projection of its own pixel.
        ASSERT_EQ(m.sel_points[i], m.all_points[p.y * kWidth + p.x]);
    }
}

TEST(CalibrationPointSelection, MarksTheCornersOfTheMiddleThirdWhateverTheCount) {
    const ground_scene::Frame frame = ground_scene::flat_frame(1000);  // shown black
    VolumeMeasurer m;
    m.prepare_depth_frame(frame.data());
    m.depth_to_points();
    m.select_points_by_center();

    cv::Mat green;
    cv::inRange(m.display_image, cv::Scalar(0, 255, 0), cv::Scalar(0, 255, 0), green);
    // There are eight strokes of 16 pixels, each running 15 pixels from a corner of the middle
    // third. The two strokes at a corner share it, so 128 - 4 = 124.
    EXPECT_EQ(cv::countNonZero(green), 8 * 16 - 4);  // strokes share their corner pixel
    // No other pixel of the view is lit, since a flat 1000 mm frame is shown black.
    EXPECT_EQ(cv::countNonZero(m.display_image.reshape(1)), 8 * 16 - 4);
    for (const cv::Point& p :
         {cv::Point(106, 80), cv::Point(121, 80), cv::Point(106, 95), cv::Point(213, 80),
          cv::Point(198, 80), cv::Point(213, 95), cv::Point(106, 160), cv::Point(106, 145),
          cv::Point(213, 160), cv::Point(198, 160), cv::Point(213, 145)}) {
        EXPECT_EQ(green.at<uint8_t>(p), 255) << p;
    }

    const ground_scene::Frame empty = ground_scene::flat_frame(0);
    VolumeMeasurer failing;
    failing.prepare_depth_frame(empty.data());
    failing.depth_to_points();
    console_capture::stdout_of([&] { EXPECT_FALSE(failing.select_points_by_center()); });
    cv::inRange(failing.display_image, cv::Scalar(0, 255, 0), cv::Scalar(0, 255, 0), green);
    // A failing selection on an all-zero frame draws the same marks.
    EXPECT_EQ(cv::countNonZero(green), 8 * 16 - 4);
}

}  // namespace
