// The side-face height estimate: the walk down the side under the lowest
// top edge, its skipped samples and the averaged passes.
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

TEST(EstimateSideHeight, MissingLowestCornerFailsWithItsReason) {
    BoxMeasurer m;
    boxtest::load_true_top_face(m, boxtest::tilted_scene(), 1);
    m.box_height = 123.0f;
    const std::string out = stdout_of([&] { EXPECT_FALSE(m.estimate_side_height(2, -1)); });
    EXPECT_EQ(out, "There are no conditions for calculating height_3;\n");
    EXPECT_EQ(m.box_height, 123.0f);
}

TEST(EstimateSideHeight, SamplesWithoutDepthNeverEnterTheAverage) {
    // One pixel in twenty has no return, so many passes meet a 0 sample.
    qvsim::BoxScene scene = boxtest::tilted_scene(1.5f);
    scene.dropout_fraction = 0.05f;
    int averaged = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        BoxMeasurer m;
        boxtest::load_true_top_face(m, scene, seed);
        int lowest = -1;
        int second = -1;
        m.find_lowest_corners(&lowest, &second);
        const auto lines = lines_of(stdout_of([&] { m.estimate_side_height(lowest, second); }));
        for (const std::string& line : lines) {
            if (!starts_with(line, " temp_height:    ")) continue;
            ++averaged;
            std::istringstream heights(line.substr(17));
            for (float h; heights >> h;) EXPECT_NEAR(h, scene.box_height_mm, 25.0f) << seed;
        }
    }
    EXPECT_GE(averaged, 6);
}

TEST(EstimateSideHeight, WalkLeavingTheFrameSkipsEveryDepthOutsideIt) {
    // The lowest edge starts near the bottom of the frame; the walk along the
    // side face soon takes the lower sample line, then the edge, below it.
    BoxMeasurer m;
    qvsim::BoxScene scene = boxtest::tilted_scene();
    scene.camera_tilt_deg = 35.0f;
    scene.box_center_y_mm = 370.0f;
    boxtest::load_true_top_face(m, scene, 7);
    int lowest = -1;
    int second = -1;
    m.find_lowest_corners(&lowest, &second);
    ASSERT_GE(second, 0);
    ASSERT_LT(m.top_corners[lowest].y, m.height);
    bool ok = false;
    const auto lines = lines_of(stdout_of([&] { ok = m.estimate_side_height(lowest, second); }));
    ASSERT_GE(lines.size(), 2u);
    const std::vector<std::string> skipped(lines.size() - 1,
                                           "There are no conditions for calculating height_2;");
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 1), skipped);
    // Far along the walk a 50 mm step no longer moves the edge by half a pixel.
    EXPECT_TRUE(ok);
    EXPECT_EQ(lines.back(), "Box approximately vertical_1;");
    EXPECT_EQ(m.box_height, 0.0f);
}

TEST(EstimateSideHeight, NoCompletedPassFailsWithoutAveraging) {
    // Both lowest corners lie left of the frame at every candidate depth.
    BoxMeasurer m;
    m.depth_data.assign(static_cast<size_t>(m.width) * m.height, 1000);
    m.plane.normal = Eigen::Vector3f(0.0f, 0.9f, std::sqrt(1.0f - 0.81f));
    m.plane.d = -500.0f;
    m.top_corners_3d = {
        {-800, 100, 1000}, {-700, 100, 1000}, {-700, -100, 1000}, {-800, -100, 1000}};
    m.box_height = 77.0f;
    bool ok = true;
    const auto lines = lines_of(stdout_of([&] { ok = m.estimate_side_height(0, 1); }));
    EXPECT_FALSE(ok);
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 1),
              std::vector<std::string>(200, "There are no conditions for calculating height_2;"));
    EXPECT_EQ(lines.back(), "There are no conditions for calculating height_4;");
    EXPECT_EQ(m.box_height, 77.0f);
}

TEST(EstimateSideHeight, FirstPassOutcomes) {
    // Two corners of a face tilted towards the camera (normal (0, 0.6, 0.8)),
    // over a flat wall at one depth.
    struct Case {
        const char* why;
        uint16_t wall_mm;
        std::vector<cv::Point3f> corners;
        bool ok;
        std::string out;
        float height_after;
    };
    const std::vector<Case> cases = {
        {"the edge recedes about 15 pixels per 50 mm, which on a wall 300 mm away make "
         "about 5 mm along the normal",
         300,
         {{-100, 0, 1000}, {100, 0, 1000}},
         true,
         "Box approximately vertical_2;\n",
         0.0f},
        {"one corner recedes along the image, the other almost not at all",
         1000,
         {{-600, 100, 1000}, {0, 700, 1000}},
         false,
         "There are no conditions for calculating height_1;\n",
         77.0f},
    };
    for (const Case& c : cases) {
        BoxMeasurer m;
        m.depth_data.assign(static_cast<size_t>(m.width) * m.height, c.wall_mm);
        m.plane.normal = Eigen::Vector3f(0.0f, 0.6f, 0.8f);
        m.plane.d = -500.0f;
        m.top_corners_3d = c.corners;
        m.box_height = 77.0f;
        bool ok = !c.ok;
        const std::string out = stdout_of([&] { ok = m.estimate_side_height(0, 1); });
        EXPECT_EQ(ok, c.ok) << c.why;
        EXPECT_EQ(out, c.out) << c.why;
        EXPECT_EQ(m.box_height, c.height_after) << c.why;
    }
}

}  // namespace
