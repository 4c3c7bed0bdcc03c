/*
 * Tests a VolumeMeasurer calibrated to a flat floor. Each test builds a synthetic depth frame with
 * the ground_scene helpers and runs process_frame while capturing stdout. It then checks the
 * stored volume, the printed volume and occupancy line, the selected pixels and the colours of the
 * returned view. Together the cases fix the volume per pixel, the cut to zero for small results,
 * which pixels count, how the report is formatted and how an oversized volume is clamped.
 * calibrated_measurer must set calibrated, plane and region_polygon before any frame is measured.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "ground_volume/volume_measurer.h"
#include "tests/support/console_capture.h"
#include "tests/support/ground_scene.h"

namespace {

using ground_scene::kWidth;

// Quadrilateral of counted pixels, as (column, row) corners. Only pixels strictly inside count:
// row 190 and column 100 lie on its edges and are excluded.
const std::vector<cv::Point> kRegion = {{100, 68}, {225, 65}, {232, 190}, {100, 190}};

// A measurer calibrated to a floor at floor_mm straight below the camera.
VolumeMeasurer calibrated_measurer(float floor_mm = 1000.0f) {
    VolumeMeasurer m;
    m.calibrated = true;
    // Normal (0, 0, 1) with offset -floor_mm puts every point with z equal to floor_mm on the
    // plane. Heights are therefore measured from that depth.
    m.plane = {Eigen::Vector3f(0, 0, 1), -floor_mm};
    m.region_polygon = kRegion;
    return m;
}

struct Measured {
    bool ok;
    std::string line;
    cv::Mat view;
};

Measured measure(VolumeMeasurer& m, const ground_scene::Frame& frame) {
    Measured result;
    result.line = console_capture::stdout_of(
        [&] { result.ok = m.process_frame(frame.data(), &result.view); });
    return result;
}

struct VolumeCase {
    const char* name;
    size_t pixels;   // region pixels at `depth`
    uint16_t depth;  // on a floor at 1000 mm
    double volume;   // cm3
    const char* line;
};

class VolumeMeasurement : public testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeMeasurement, AddsHeightTimesPixelAreaAndDropsSmallResults) {
    const VolumeCase& c = GetParam();
    ground_scene::Frame frame = ground_scene::flat_frame(1000);
    const std::vector<cv::Point> pixels = ground_scene::region_pixels(c.pixels);
    // Only the chosen region pixels move off the 1000 mm floor. Every other pixel stays on the
    // plane and adds nothing.
    ground_scene::fill_pixels(frame, pixels, c.depth);

    VolumeMeasurer m = calibrated_measurer();
    const Measured r = measure(m, frame);
    ASSERT_TRUE(r.ok);
    // One pixel 400 mm up gives 80 cm3, i.e. 0.2 cm3 per mm of height per pixel. Volumes below
    // 4000 are reported as 0: 49 pixels give 3920, which is dropped, while 50 pixels give exactly
    // 4000, which stands.
    EXPECT_EQ(m.volume, c.volume) << c.name;
    EXPECT_EQ(r.line, c.line) << c.name;
    EXPECT_EQ(m.sel_pixels, pixels) << c.name;
    // Counted pixels are marked even when the result is dropped to 0.
    for (const cv::Point& p : pixels) {
        // Green in BGR order marks each counted pixel on the view.
        ASSERT_EQ(r.view.at<cv::Vec3b>(p), cv::Vec3b(0, 255, 0)) << c.name << " " << p;
    }
}

// Pits and bumps count by their distance from the floor. 100 pixels 200 mm below or above give 100
// × 200 × 0.2 = 4000. Occupancy follows the volume rather than the pixel count, so these cases
// match the 50-pixel case at 0.05%.
INSTANTIATE_TEST_SUITE_P(Cases, VolumeMeasurement,
                         testing::Values(VolumeCase{"one pixel 400 mm up, 80 cm3, dropped", 1, 600,
                                                    0.0, "volume:0cm3   occupancy:0.00%\n"},
                                         VolumeCase{"49 pixels, 3920 cm3, dropped", 49, 600, 0.0,
                                                    "volume:0cm3   occupancy:0.00%\n"},
                                         VolumeCase{"50 pixels, exactly 4000 cm3, stands", 50, 600,
                                                    4000.0, "volume:4000cm3   occupancy:0.05%\n"},
                                         VolumeCase{"100 pixels", 100, 600, 8000.0,
                                                    "volume:8000cm3   occupancy:0.09%\n"},
                                         VolumeCase{"101 pixels, one more adds 80", 101, 600,
                                                    8080.0, "volume:8080cm3   occupancy:0.09%\n"},
                                         VolumeCase{"100 pixels of a pit 200 mm deep", 100, 1200,
                                                    4000.0, "volume:4000cm3   occupancy:0.05%\n"},
                                         VolumeCase{"100 pixels of a bump 200 mm high", 100, 800,
                                                    4000.0, "volume:4000cm3   occupancy:0.05%\n"}),
                         [](const testing::TestParamInfo<VolumeCase>& info) {
                             // Names contain spaces, which gtest does not accept in parameter
                             // names, so the index is used instead.
                             return std::to_string(info.index);
                         });

struct PixelCase {
    const char* name;
    cv::Point pixel;  // x = column, y = row
    uint16_t depth;   // on a floor at 1000 mm
    bool counted;
};

class CountedPixel : public testing::TestWithParam<PixelCase> {};

TEST_P(CountedPixel, ObeysDepthHeightAndRegionLimits) {
    const PixelCase& c = GetParam();
    ground_scene::Frame frame = ground_scene::flat_frame(1000);
    // Row-major index: row times width plus column.
    frame[c.pixel.y * kWidth + c.pixel.x] = c.depth;
    VolumeMeasurer m = calibrated_measurer();
    ASSERT_TRUE(measure(m, frame).ok);
    EXPECT_EQ(m.sel_pixels, c.counted ? std::vector<cv::Point>{c.pixel} : std::vector<cv::Point>{})
        << c.name;
}

// Depths of 200 mm or less are skipped. A height must exceed 150 mm: 850 is exactly 150 above the
// floor and is left out, while 849 is counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountedPixel,
    testing::Values(PixelCase{"depth exactly 200 mm is ignored", {150, 120}, 200, false},
                    PixelCase{"depth 201 mm is examined", {150, 120}, 201, true},
                    PixelCase{"exactly 150 mm off the floor", {150, 120}, 850, false},
                    PixelCase{"151 mm off the floor", {150, 120}, 849, true},
                    PixelCase{"on the region's lower edge", {150, 190}, 600, false},
                    PixelCase{"just inside the lower edge", {150, 189}, 600, true},
                    PixelCase{"on the region's left edge", {100, 120}, 600, false},
                    PixelCase{"outside the region", {50, 120}, 600, false}),
    [](const testing::TestParamInfo<PixelCase>& info) { return std::to_string(info.index); });

TEST(CountedPixel, RegionIsExactlyThePixelsStrictlyInsideThePolygon) {
    const ground_scene::Frame frame = ground_scene::flat_frame(600);
    VolumeMeasurer m = calibrated_measurer();
    ASSERT_TRUE(measure(m, frame).ok);
    std::vector<cv::Point> inside;
    for (int r = 0; r < ground_scene::kHeight; ++r) {
        for (int c = 0; c < kWidth; ++c) {
            // With measureDist true the result is a signed distance, so > 0 keeps only pixels
            // strictly inside and drops those exactly on an edge.
            if (cv::pointPolygonTest(kRegion, cv::Point2f(c, r), true) > 0)
                inside.emplace_back(c, r);
        }
    }
    EXPECT_EQ(m.sel_pixels, inside);
}

TEST(VolumeReport, TruncatesTheVolumeAndRoundsTheOccupancyToTwoDecimals) {
    // 62 pixels 400.5 mm and one 173.5 mm above a floor at 1000.5 mm: 5000.9 cm3.
    ground_scene::Frame frame = ground_scene::flat_frame(1000);
    // 62 × 400.5 × 0.2 = 4966.2 plus 173.5 × 0.2 = 34.7 gives 5000.9. The report truncates this to
    // 5000 and shows the occupancy as 0.06.
    const std::vector<cv::Point> pixels = ground_scene::region_pixels(63);
    ground_scene::fill_pixels(frame, {pixels.begin(), pixels.begin() + 62}, 600);
    ground_scene::fill_pixels(frame, {pixels.back()}, 827);
    VolumeMeasurer m = calibrated_measurer(1000.5f);
    const Measured r = measure(m, frame);
    EXPECT_DOUBLE_EQ(m.volume, 5000.9);
    EXPECT_EQ(r.line, "volume:5000cm3   occupancy:0.06%\n");
}

TEST(VolumeReport, DrawsBothTextsInRedAndRepeatsTheSameResult) {
    ground_scene::Frame frame = ground_scene::flat_frame(1000);
    // 1600 pixels × 300 mm × 0.2 = 96000 cm3.
    ground_scene::fill_rect(frame, cv::Rect(140, 100, 40, 40), 700);  // 1600 px, 300 mm
    VolumeMeasurer m = calibrated_measurer();
    std::vector<std::string> lines;
    Measured r;
    // Three runs of the same frame must print the same line, so nothing accumulates from one frame
    // to the next.
    for (int i = 0; i < 3; ++i) {
        r = measure(m, frame);
        lines.push_back(r.line);
    }
    EXPECT_EQ(lines[0], "volume:96000cm3   occupancy:1.11%\n");
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(lines[2], lines[0]);

    cv::Mat red;
    // BGR (0, 0, 255) is pure red.
    cv::inRange(r.view, cv::Scalar(0, 0, 255), cv::Scalar(0, 0, 255), red);
    EXPECT_GT(cv::countNonZero(red(cv::Rect(10, 0, 120, 16))), 20) << "V:96000cm3";
    EXPECT_GT(cv::countNonZero(red(cv::Rect(10, 210, 150, 16))), 20) << "occupancy:1.11%";
    // The middle band of rows 40 to 199 holds no red, so the text stays in the top and bottom
    // strips.
    EXPECT_EQ(cv::countNonZero(red(cv::Rect(0, 40, 320, 160))), 0);
}

TEST(VolumeReport, VolumeBeyondTheIntRangeIsShownAsTheLargestInt) {
    ground_scene::Frame frame = ground_scene::flat_frame(1000);
    ground_scene::fill_rect(frame, cv::Rect(140, 100, 40, 40), 700);
    VolumeMeasurer m = calibrated_measurer();
    // A huge factor pushes the volume past the int range. The report must then print 2147483647,
    // the largest int.
    m.pixel_factor = 1e12;
    const Measured r = measure(m, frame);
    // rfind with position 0 checks for a prefix, so the occupancy figure is not compared.
    EXPECT_EQ(r.line.rfind("volume:2147483647cm3   occupancy:", 0), 0u) << r.line;
}

TEST(VolumeReport, EmptyFloorReportsZero) {
    const ground_scene::Frame frame = ground_scene::flat_frame(1000);
    VolumeMeasurer m = calibrated_measurer();
    const Measured r = measure(m, frame);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.line, "volume:0cm3   occupancy:0.00%\n");
    EXPECT_TRUE(m.sel_pixels.empty());
    cv::Mat green;
    cv::inRange(r.view, cv::Scalar(0, 255, 0), cv::Scalar(0, 255, 0), green);
    // With nothing counted, no pixel of the view is marked green.
    EXPECT_EQ(cv::countNonZero(green), 0);
}

TEST(VolumeReport, MeasuringWithoutAFrameCountsNothing) {
    VolumeMeasurer m = calibrated_measurer();
    // measure_volume without a processed frame still succeeds and reports zero.
    EXPECT_EQ(console_capture::stdout_of([&] { EXPECT_TRUE(m.measure_volume()); }),
              "volume:0cm3   occupancy:0.00%\n");
}

}  // namespace
