/*
 * Checks the plane-fitting members of VolumeMeasurer: a least-squares fit, RANSAC fitting with its
 * printed report and its gate against prev_plane, selection of points near plane, and cutting a
 * selection down to its part around the frame's middle. The fixture pins the clock that geom seeds
 * from at 42 seconds, so the random candidates repeat on every run, and clears it again
 * afterwards. Selection tests build all_points from a synthetic frame with prepare_depth_frame and
 * then depth_to_points, and set plane by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "geometry/plane_selection.h"
#include "geometry/seed_clock.h"
#include "ground_volume/volume_measurer.h"
#include "tests/support/console_capture.h"
#include "tests/support/ground_scene.h"

namespace {

using ground_scene::kWidth;

int64_t fixed_seconds() { return 42; }

class PlaneFittingMembers : public testing::Test {
protected:
    void SetUp() override { geom::set_seed_seconds_source(fixed_seconds); }
    void TearDown() override { geom::set_seed_seconds_source(nullptr); }

    // 121 points scattered over the plane z = floor_mm: every candidate drawn
    // from them has exactly the normal (0, 0, 1).
    static std::vector<Eigen::Vector3f> scattered_floor(float floor_mm) {
        std::vector<Eigen::Vector3f> points;
        // Seed 7 makes the scatter identical on every run.
        cv::RNG rng(7);
        for (int i = 0; i < 121; ++i) {
            points.emplace_back(rng.uniform(-200.0f, 200.0f), rng.uniform(-200.0f, 200.0f),
                                floor_mm);
        }
        return points;
    }

    // The last printed line, with its line end when it has one.
    static std::string last_line(const std::string& text) {
        const std::vector<std::string> lines = console_capture::lines_of(text);
        if (lines.empty()) return "";
        // The line feed is added back only when the text ended with one, so a missing final line
        // feed shows in the comparison.
        return lines.back() + (text.back() == '\n' ? "\n" : "");
    }

    VolumeMeasurer m;
};

TEST_F(PlaneFittingMembers, LeastSquaresFitGivesTheUnitNormalWithNonPositiveOffset) {
    const Eigen::Vector3f normal = ground_scene::tilted_normal(0.2);
    Eigen::Vector3f fitted;
    float d = 0;
    ASSERT_TRUE(m.fit_plane_eigen(ground_scene::plane_points(normal, -1000.0f), fitted, d));
    EXPECT_NEAR(fitted.dot(normal), 1.0f, 1e-5f);
    EXPECT_NEAR(d, -1000.0f, 0.05f);
}

TEST_F(PlaneFittingMembers, RansacReportsInputFitAndShareOnOneLine) {
    const std::vector<Eigen::Vector3f> points = scattered_floor(1000.0f);
    float mean_dist = -1.0f;
    bool ok = false;
    const std::string printed = console_capture::stdout_of(
        [&] { ok = m.ransacPlaneFitting(points, 100, 15.0f, &mean_dist, true); });

    ASSERT_TRUE(ok);
    EXPECT_EQ(printed.rfind("ransc times: ", 0), 0u) << printed;
    // 121 points in, all 121 used in the fit, a share of 1.
    EXPECT_EQ(last_line(printed), "输入121个点，参与拟合121个点；占比： 1\n");
    EXPECT_GT(m.plane.normal.z(), 0.999f);
    EXPECT_NEAR(m.plane.d, -1000.0f, 1.0f);
    EXPECT_GE(mean_dist, 0.0f);
    EXPECT_LT(mean_dist, 1.0f);
}

TEST_F(PlaneFittingMembers, RansacRejectsFewerThanFiftyPointsWithAZeroPlane) {
    std::vector<Eigen::Vector3f> points = scattered_floor(1000.0f);
    points.resize(49);
    m.plane = {Eigen::Vector3f(0, 0, 1), -5.0f};
    float mean_dist = 0;
    EXPECT_EQ(console_capture::stdout_of([&] {
                  EXPECT_FALSE(m.ransacPlaneFitting(points, 100, 15.0f, &mean_dist, true));
              }),
              "ransacPlaneFitting  numPoints less than 50;  \nnumPoints  49\n");
    EXPECT_EQ(m.plane.normal, Eigen::Vector3f::Zero());
    EXPECT_EQ(m.plane.d, 0.0f);
}

TEST_F(PlaneFittingMembers, RansacGatesCandidatesByThePreviousNormal) {
    const std::vector<Eigen::Vector3f> points = scattered_floor(1000.0f);
    // The previous normal is 30 degrees away from every candidate's (0, 0, 1).
    m.prev_plane = {ground_scene::tilted_normal(30.0 * M_PI / 180.0), -1000.0f};
    float mean_dist = 3.5f;
    EXPECT_EQ(console_capture::stdout_of([&] {
                  // With the last argument false, every candidate is rejected against prev_plane.
                  // None is used, mean_dist keeps its 3.5, and plane ends without a positive z
                  // normal.
                  EXPECT_FALSE(m.ransacPlaneFitting(points, 100, 15.0f, &mean_dist, false));
              }),
              "输入121个点，参与拟合0个点；占比： 0\nransacPlaneFitting failed !!\n");
    EXPECT_EQ(mean_dist, 3.5f);
    EXPECT_FALSE(m.plane.normal.z() > 0.0f);

    // With it true the same points fit, so the flag decides whether the previous-normal gate
    // applies.
    console_capture::stdout_of(
        [&] { EXPECT_TRUE(m.ransacPlaneFitting(points, 100, 15.0f, &mean_dist, true)); });
}

TEST_F(PlaneFittingMembers, PlaneSelectionTakesEveryFourthPixelColumnFirstAndNeedsFifty) {
    const ground_scene::Frame frame = ground_scene::flat_frame(1000);
    m.prepare_depth_frame(frame.data());
    m.depth_to_points();
    m.plane = {Eigen::Vector3f(0, 0, 1), -1000.0f};
    // Step 4 over 320 x 240 gives 80 x 60 = 4800 samples, all on the plane within 25.
    ASSERT_TRUE(m.select_points_by_plane(25));
    ASSERT_EQ(m.sel_pixels.size(), 80u * 60u);
    // Samples run along a row first: index 1 is column 4 of row 0, and index 80 starts row 4.
    EXPECT_EQ(m.sel_pixels[1], cv::Point(4, 0));  // x = column, y = row
    EXPECT_EQ(m.sel_pixels[80], cv::Point(0, 4));
    EXPECT_EQ(m.sel_points[80], m.all_points[4 * kWidth]);

    // Moving the plane 100 mm off the floor puts every point outside 25, so selection fails and
    // clears sel_pixels.
    m.plane.d = -1100.0f;
    EXPECT_EQ(console_capture::stdout_of([&] { EXPECT_FALSE(m.select_points_by_plane(25)); }),
              "select_points_by_plane select points less than 50;\n");
    EXPECT_TRUE(m.sel_pixels.empty());
}

TEST_F(PlaneFittingMembers, CentreRegionKeepsOnlyTheConnectedPartAroundTheMiddle) {
    ground_scene::Frame frame = ground_scene::flat_frame(2000);
    // Two patches at 1000 mm sit on a 2000 mm background; both lie on the plane and are selected.
    const cv::Rect middle(100, 60, 120, 120), corner(8, 8, 40, 40);
    ground_scene::fill_rect(frame, middle, 1000);
    ground_scene::fill_rect(frame, corner, 1000);
    m.prepare_depth_frame(frame.data());
    m.depth_to_points();
    m.plane = {Eigen::Vector3f(0, 0, 1), -1000.0f};
    ASSERT_TRUE(m.select_points_by_plane(25));
    const size_t before = m.sel_pixels.size();

    // Only the middle patch survives, and sel_points stays aligned with sel_pixels index by index.
    ASSERT_TRUE(m.keep_center_region());
    ASSERT_FALSE(m.sel_pixels.empty());
    EXPECT_LT(m.sel_pixels.size(), before);
    ASSERT_EQ(m.sel_points.size(), m.sel_pixels.size());
    for (size_t i = 0; i < m.sel_pixels.size(); ++i) {
        ASSERT_TRUE(middle.contains(m.sel_pixels[i])) << m.sel_pixels[i];
        const cv::Point& p = m.sel_pixels[i];
        ASSERT_EQ(m.sel_points[i], m.all_points[p.y * kWidth + p.x]);
    }
}

TEST_F(PlaneFittingMembers, RansacWithoutAMeanDistanceOutputStillFits) {
    const std::vector<Eigen::Vector3f> points = scattered_floor(1000.0f);
    const std::string printed = console_capture::stdout_of(
        [&] { EXPECT_TRUE(m.ransacPlaneFitting(points, 100, 15.0f, nullptr, true)); });
    EXPECT_EQ(last_line(printed), "输入121个点，参与拟合121个点；占比： 1\n");
    EXPECT_NEAR(m.plane.d, -1000.0f, 1.0f);
}

TEST_F(PlaneFittingMembers, SharedPlaneSelectionDiffersOnlyInPixelOrder) {
    ground_scene::Frame frame = ground_scene::flat_frame(2000);
    ground_scene::fill_rect(frame, cv::Rect(37, 21, 90, 50), 1000);
    m.prepare_depth_frame(frame.data());
    m.depth_to_points();
    const PlaneEquation top{Eigen::Vector3f(0, 0, 1), -1000.0f};
    std::vector<cv::Point> by_row, by_column;
    std::vector<Eigen::Vector3f> row_points, column_points;
    // row_in_x stores the row in a point's x and column_in_x stores the column, as the swap check
    // below shows. The order of the points is the same in both.
    const size_t rows_first =
        geom::select_points_by_plane(m.all_points, m.width, m.height, 4, top, 25.0f,
                                     geom::PixelOrder::row_in_x, by_row, row_points);
    const size_t columns_first =
        geom::select_points_by_plane(m.all_points, m.width, m.height, 4, top, 25.0f,
                                     geom::PixelOrder::column_in_x, by_column, column_points);
    ASSERT_EQ(rows_first, 22u * 12u);  // columns 40..124, rows 24..68
    ASSERT_EQ(columns_first, rows_first);
    EXPECT_EQ(row_points, column_points);
    for (size_t i = 0; i < by_row.size(); ++i)
        ASSERT_EQ(by_row[i], cv::Point(by_column[i].y, by_column[i].x));
    EXPECT_EQ(by_column.front(), cv::Point(40, 24));

    // Too few points for the frame size: nothing is read, nothing kept.
    m.all_points.resize(10);
    EXPECT_EQ(geom::select_points_by_plane(m.all_points, m.width, m.height, 4, top, 25.0f,
                                           geom::PixelOrder::column_in_x, by_column, column_points),
              0u);
    // The output vectors filled by the earlier call are cleared, not left stale.
    EXPECT_TRUE(by_column.empty());
}

TEST_F(PlaneFittingMembers, CentreRegionOfAFrameTooSmallForAMaskKeepsNothing) {
    m.width = 3;  // a quarter-resolution mask of no columns
    m.sel_pixels = {cv::Point(1, 100), cv::Point(2, 120)};
    m.sel_points = {Eigen::Vector3f(1, 2, 3), Eigen::Vector3f(4, 5, 6)};
    // The call succeeds with nothing kept, and both vectors are emptied together.
    EXPECT_TRUE(m.keep_center_region());
    EXPECT_TRUE(m.sel_pixels.empty());
    EXPECT_TRUE(m.sel_points.empty());
}

}  // namespace
