// Selection around the centre, selection near the plane, the region that
// holds the centre, and the refinement loop of the top-face fit.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "box_measure/box_measurer.h"
#include "box_measure/plane_thresholds.h"
#include "tests/support/box_height_scene.h"
#include "tests/support/box_measure_frames.h"
#include "tests/support/console_capture.h"

namespace {

using boxframes::kHeight;
using boxframes::kWidth;

// Row-major index into the full-resolution point and depth arrays; for example, row 2 and column 3
// give 2 * kWidth + 3.
size_t at(int row, int col) { return static_cast<size_t>(row) * kWidth + col; }

// Starts from all-zero points, so only the samples a test writes can be selected.
void zero_points(BoxMeasurer& m) {
    m.all_points.assign(static_cast<size_t>(kWidth) * kHeight, Eigen::Vector3f::Zero());
}

// Shared by both selection suites: deep is the count of samples written to pass the selection, and
// ok is the result the selection must then return.
struct CountCase {
    const char* name;
    int deep;  // window samples deeper than 100 mm; the rest at exactly 100
    bool ok;
};

class CentreSelection : public testing::TestWithParam<CountCase> {};

// The window is sampled every 4 rows and columns, from 225 to 253 and from 305 to 333, giving 8 x
// 8 = 64 samples in row-first order. The first `deep` samples get z = 500 and the rest sit exactly
// at 100, so a z of 100 must not count. The size checks run even when the selection fails, so a
// failed selection still leaves what it found in sel_points.
TEST_P(CentreSelection, NeedsFiftySamplesDeeperThan100) {
    BoxMeasurer m;
    zero_points(m);
    boxframes::set_center_window(m);
    int k = 0;
    for (int r = 225; r < 255; r += 4) {
        for (int c = 305; c < 335; c += 4, ++k) {
            m.all_points[at(r, c)] = Eigen::Vector3f(1, 2, k < GetParam().deep ? 500.0f : 100.0f);
        }
    }
    ASSERT_EQ(k, 64);
    bool ok = !GetParam().ok;
    const std::string out = console_capture::stdout_of([&] { ok = m.select_points_by_center(); });
    EXPECT_EQ(ok, GetParam().ok);
    EXPECT_EQ(out, GetParam().ok ? "" : "select_points_by_center select points less than 50;\n");
    ASSERT_EQ(m.sel_points.size(), static_cast<size_t>(GetParam().deep));
    ASSERT_EQ(m.sel_pixels.size(), m.sel_points.size());
    EXPECT_EQ(m.sel_pixels.front(), cv::Point(225, 305));  // x = row, y = column
    EXPECT_EQ(m.sel_pixels[1], cv::Point(225, 309));
}

INSTANTIATE_TEST_SUITE_P(Counts, CentreSelection,
                         testing::Values(CountCase{"Fifty", 50, true},
                                         CountCase{"FortyNine", 49, false},
                                         CountCase{"All", 64, true}),
                         [](const testing::TestParamInfo<CountCase>& info) {
                             return info.param.name;
                         });

class PlaneSelection : public testing::TestWithParam<CountCase> {};

// With normal (0, 0, 1) and d = -1000, the point written at grid sample k lies k % 20 mm from the
// plane, always under the threshold of 20 passed below, so every written sample is near the plane.
// Writing stops once k reaches `deep`.
TEST_P(PlaneSelection, NeedsAHundredGridSamplesNearThePlane) {
    BoxMeasurer m;
    zero_points(m);
    m.plane.normal = Eigen::Vector3f(0, 0, 1);
    m.plane.d = -1000;
    int k = 0;
    for (int r = 0; r < kHeight && k < GetParam().deep; r += 4) {
        for (int c = 0; c < kWidth && k < GetParam().deep; c += 4, ++k) {
            m.all_points[at(r, c)] = Eigen::Vector3f(0, 0, 1000.0f + static_cast<float>(k % 20));
        }
    }
    // Pixel (1, 1) is on the plane but between the grid rows and columns, so the expected count
    // shows it is never visited.
    m.all_points[at(1, 1)] = Eigen::Vector3f(0, 0, 1000);  // off the grid
    bool ok = !GetParam().ok;
    const std::string out = console_capture::stdout_of([&] { ok = m.select_points_by_plane(20); });
    EXPECT_EQ(ok, GetParam().ok);
    EXPECT_EQ(out, GetParam().ok ? "" : "select_points_by_plane select points less than 100;\n");
    EXPECT_EQ(m.sel_points.size(), static_cast<size_t>(GetParam().deep));
    EXPECT_EQ(m.sel_pixels.size(), m.sel_points.size());
}

INSTANTIATE_TEST_SUITE_P(Counts, PlaneSelection,
                         testing::Values(CountCase{"Hundred", 100, true},
                                         CountCase{"NinetyNine", 99, false}),
                         [](const testing::TestParamInfo<CountCase>& info) {
                             return info.param.name;
                         });

// Selects every grid sample whose quarter-resolution pixel lies in `shape`
// (drawn at quarter resolution); each point carries its pixel for checking.
void select_shape(BoxMeasurer& m, const cv::Mat& shape) {
    // Each point stores its own row and column as x and y at a depth of 900, so the last loop of
    // the test below can check that points and pixels stay paired after filtering.
    m.sel_points.clear();
    m.sel_pixels.clear();
    for (int r = 0; r < kHeight; r += 4) {
        for (int c = 0; c < kWidth; c += 4) {
            if (!shape.at<uint8_t>(r / 4, c / 4)) continue;
            m.sel_pixels.emplace_back(r, c);
            m.sel_points.emplace_back(static_cast<float>(r), static_cast<float>(c), 900.0f);
        }
    }
}

// The thick rectangle outline surrounds the quarter-resolution centre (80, 60), and the filled
// square is a second region away from it. Only the first region may survive.
TEST(KeepCenterRegion, KeepsARingAroundTheCentreWithoutItsOutline) {
    cv::Mat shape = cv::Mat::zeros(120, 160, CV_8UC1);
    cv::rectangle(shape, cv::Rect(50, 35, 60, 50), cv::Scalar(255), 6);
    cv::rectangle(shape, cv::Rect(5, 5, 10, 10), cv::Scalar(255), cv::FILLED);  // elsewhere
    BoxMeasurer m;
    select_shape(m, shape);
    const size_t selected = m.sel_points.size();
    ASSERT_TRUE(m.keep_center_region());

    ASSERT_FALSE(m.top_rect_contour_points.empty());
    EXPECT_EQ(cv::pointPolygonTest(m.top_rect_contour_points, cv::Point2f(80, 60), false), 1.0);
    ASSERT_EQ(m.sel_points.size(), m.sel_pixels.size());
    EXPECT_LT(m.sel_points.size(), selected);
    // Everything strictly inside the outline stays; the outline and the far
    // square go.
    size_t expected = 0;
    for (int r = 0; r < 120; ++r) {
        for (int c = 0; c < 160; ++c) {
            // pointPolygonTest returns 0 on the contour itself, so requiring > 0 leaves out the
            // outline pixels. The expected count is exactly the shape pixels strictly inside the
            // stored contour.
            if (shape.at<uint8_t>(r, c) &&
                cv::pointPolygonTest(m.top_rect_contour_points,
                                     cv::Point2f(static_cast<float>(c), static_cast<float>(r)),
                                     false) > 0)
                ++expected;
        }
    }
    EXPECT_EQ(m.sel_points.size(), expected);
    for (size_t i = 0; i < m.sel_points.size(); ++i) {
        EXPECT_EQ(m.sel_points[i].x(), static_cast<float>(m.sel_pixels[i].x));
        EXPECT_EQ(m.sel_points[i].y(), static_cast<float>(m.sel_pixels[i].y));
    }
}

TEST(KeepCenterRegion, EmptiesTheListsWhenNoRegionHoldsTheCentre) {
    cv::Mat shape = cv::Mat::zeros(120, 160, CV_8UC1);
    cv::rectangle(shape, cv::Rect(5, 5, 40, 30), cv::Scalar(255), cv::FILLED);
    BoxMeasurer m;
    select_shape(m, shape);
    // Seeding the contour with a dummy point makes it visible that the call clears the contour
    // rather than leaving it untouched. A centre outside every region still returns true, but with
    // all lists empty.
    m.top_rect_contour_points = {cv::Point(1, 1)};
    ASSERT_TRUE(m.keep_center_region());
    EXPECT_TRUE(m.top_rect_contour_points.empty());
    EXPECT_TRUE(m.sel_points.empty());
    EXPECT_TRUE(m.sel_pixels.empty());
}

TEST(PlaneThresholds, FollowTheMeanInlierDistance) {
    // Mean inlier distances of 4 and 7.3 give the same pair, 25 and 20; a mean of 10 raises both,
    // to 35 and 25.
    EXPECT_EQ(boxplane::selection_threshold(4.0f), 25);
    EXPECT_EQ(boxplane::refit_threshold(4.0f), 20.0f);
    EXPECT_EQ(boxplane::selection_threshold(7.3f), 25);
    EXPECT_EQ(boxplane::refit_threshold(7.3f), 20.0f);
    EXPECT_EQ(boxplane::selection_threshold(10.0f), 35);
    EXPECT_EQ(boxplane::refit_threshold(10.0f), 25.0f);
}

// A flat box top seen from straight above, without noise: every candidate
// holds every point, so each fit stops at its first candidate.
std::string fit_plain_box(BoxMeasurer& m, int max_iterate, bool* ok) {
    // The && below runs fit_top_plane only after the centre selection has succeeded. The console
    // output of both calls is returned for line-by-line checks.
    const std::vector<uint16_t> frame = boxtest::render(m, boxtest::straight_down_scene(), 1);
    cv::Mat view;
    m.prepare_depth_frame(frame.data(), view);
    m.depth_to_points();
    boxframes::set_center_window(m);
    return console_capture::stdout_of(
        [&] { *ok = m.select_points_by_center() && m.fit_top_plane(max_iterate); });
}

TEST(FitTopPlane, ConvergesInTheFirstPassOnAFlatTop) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    bool ok = false;
    const std::vector<std::string> lines = console_capture::lines_of(fit_plain_box(m, 5, &ok));
    ASSERT_TRUE(ok);
    // Two fits each print their iteration count and a "100 0" line. Then num_iterate: 0 shows that
    // the refinement loop stopped at its first pass, although up to 5 passes were allowed.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "ransc times: 0");
    EXPECT_EQ(lines[1], "100 0");
    EXPECT_EQ(lines[2], "ransc times: 0");
    EXPECT_EQ(lines[3], "100 0");
    EXPECT_EQ(lines[4], "num_iterate: 0");
    EXPECT_EQ(lines[5].rfind("last_ransac_equation :  ", 0), 0u) << lines[5];
    EXPECT_NE(lines[5].find("z + -950 = 0"), std::string::npos) << lines[5];
    EXPECT_NEAR(m.plane.normal.z(), 1.0f, 1e-6f);
    EXPECT_NEAR(m.plane.d, -950.0f, 1e-2f);
    // On a noise-free flat top every selected pixel is an inlier, so the plane's pixel list equals
    // the selection.
    EXPECT_EQ(m.plane_pixels, m.sel_pixels);
    EXPECT_FALSE(m.top_rect_contour_points.empty());
    // The top of the 400 x 300 box at 950 mm: about 213 x 160 pixels.
    const cv::Rect outline = cv::boundingRect(m.top_rect_contour_points);
    // The contour is at quarter resolution, hence the factor of 4. The bounding width of a 213 x
    // 160 rectangle turned by 0.14 rad is about 211 + 22 = 233 pixels, with 16 pixels of
    // tolerance.
    EXPECT_NEAR(outline.width * 4, 213 * std::cos(0.14) + 160 * std::sin(0.14), 16);
}

TEST(FitTopPlane, WithoutRefinementPassesFitsSelectsAndPrintsOnce) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    bool ok = false;
    const std::vector<std::string> lines = console_capture::lines_of(fit_plain_box(m, 0, &ok));
    ASSERT_TRUE(ok);
    // With max_iterate 0 only the first fit prints, and no num_iterate line follows it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ransc times: 0");
    EXPECT_EQ(lines[1], "100 0");
    EXPECT_EQ(lines[2].rfind("last_ransac_equation :  ", 0), 0u);
    EXPECT_FALSE(m.sel_points.empty());
}

TEST(FitTopPlane, AFloorWithoutABoxFindsTheFloorAsTheTop) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    qvsim::BoxScene scene = boxtest::straight_down_scene();
    scene.has_box = false;
    const std::vector<uint16_t> frame = boxtest::render(m, scene, 1);
    cv::Mat view;
    m.prepare_depth_frame(frame.data(), view);
    m.depth_to_points();
    boxframes::set_center_window(m);
    bool ok = false;
    console_capture::stdout_of([&] { ok = m.select_points_by_center() && m.fit_top_plane(5); });
    EXPECT_TRUE(ok);
    // With no box in the scene, the centre window sees the floor, so the fitted top lies at the
    // floor's 1200 mm.
    EXPECT_NEAR(m.plane.d, -1200.0f, 1.0f);
}

}  // namespace
