// Box height as a whole: the lowest corners, the choice between the straight
// and the tilted view, and the ring's floor level, on rendered scenes with
// their true top face.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"
#include "tests/support/console_capture.h"

namespace {

using console_capture::lines_of;
using console_capture::starts_with;
using console_capture::stdout_of;

TEST(FindLowestCorners, OrdersByTruncatedRowLowerIndexFirstOnTies) {
    struct Case {
        std::vector<cv::Point2f> corners;
        int lowest;
        int second;
    };
    const std::vector<Case> cases = {
        {{{0, 100.7f}, {0, 300.2f}, {0, 300.9f}, {0, 50}}, 1, 2},
        {{{0, 400}, {0, 10}, {0, 20}, {0, 399.5f}}, 0, 3},
        {{{0, 0.9f}, {0, -5}, {0, 200}, {0, 0}}, 2, -1},  // rows truncating to 0 or less
        {{{0, NAN}, {0, 0.5f}, {0, -1}, {0, 0}}, -1, -1},
    };
    for (const Case& c : cases) {
        BoxMeasurer m;
        m.top_corners = c.corners;
        int lowest = 7;
        int second = 7;
        EXPECT_TRUE(m.find_lowest_corners(&lowest, &second));
        EXPECT_EQ(lowest, c.lowest);
        EXPECT_EQ(second, c.second);
    }
}

TEST(CalBoxHeight, StraightDownViewIsVerticalAndMeasuresTheRingAroundTheTop) {
    BoxMeasurer m;
    const qvsim::BoxScene scene = boxtest::straight_down_scene(1.5f);
    boxtest::load_true_top_face(m, scene, 3);
    m.ring_bottom_corners.clear();
    bool ok = false;
    const auto lines = lines_of(stdout_of([&] { ok = m.cal_box_height(); }));
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0] == "Box approximately vertical_1;" ||
                lines[0] == "Box approximately vertical_2;")
        << lines[0];
    std::ostringstream expected;
    expected << "box_height: " << m.box_height;
    EXPECT_EQ(lines[1], expected.str());
    EXPECT_NEAR(m.box_height, scene.box_height_mm, 3.0f);
    EXPECT_TRUE(m.ring_bottom_corners.empty());  // method 1 leaves them alone
}

TEST(CalBoxHeight, TiltedViewEstimatesFromTheSideFaceThenMeasuresAroundTheBody) {
    BoxMeasurer m;
    const qvsim::BoxScene scene = boxtest::tilted_scene(1.5f);
    boxtest::load_true_top_face(m, scene, 5);
    bool ok = false;
    const auto lines = lines_of(stdout_of([&] { ok = m.cal_box_height(); }));
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 3u);

    // Seven floor heights, then their mean as the estimate.
    ASSERT_TRUE(starts_with(lines[0], " temp_height:    ")) << lines[0];
    std::istringstream heights(lines[0].substr(17));
    float sum = 0.0f;
    int count = 0;
    for (float h; heights >> h; ++count) {
        EXPECT_NEAR(h, scene.box_height_mm, 25.0f);
        sum += h;
    }
    EXPECT_EQ(count, 7);
    ASSERT_TRUE(starts_with(lines[1], " box_height: ")) << lines[1];
    EXPECT_NEAR(std::stof(lines[1].substr(13)), sum / 7, 0.01f);

    // The values as the stream writes them, each followed by two blanks.
    std::ostringstream averaging;
    averaging << " temp_height:    ";
    std::istringstream again(lines[0].substr(17));
    for (float h; again >> h;) averaging << h << "  ";
    EXPECT_EQ(lines[0], averaging.str());

    std::ostringstream expected;
    expected << "box_height: " << m.box_height;
    EXPECT_EQ(lines[2], expected.str());
    EXPECT_NEAR(m.box_height, scene.box_height_mm, 3.0f);

    // Method 2 built the estimated bottom outline from the estimate.
    ASSERT_EQ(m.ring_bottom_corners_3d.size(), 4u);
    const float estimate = std::stof(lines[1].substr(13));
    const cv::Point3f moved = m.ring_bottom_corners_3d[0] - m.top_corners_3d[0];
    EXPECT_NEAR(std::sqrt(moved.dot(moved)), estimate, 0.05f);
}

TEST(CalHeightByDists, FloorLessThanFiftyMillimetresBelowTheTopIsNeverInTheRing) {
    BoxMeasurer m;
    qvsim::BoxScene scene = boxtest::straight_down_scene();
    scene.box_height_mm = 45.0f;  // the floor lies 45 mm below the top
    boxtest::load_true_top_face(m, scene, 15);
    // The window starts 50 mm below the top, so the floor never enters it.
    const std::string out = stdout_of([&] { EXPECT_FALSE(m.cal_height_by_dists(1)); });
    EXPECT_EQ(out, "cal_dists2org_again points less than 50;\n");
}

}  // namespace
