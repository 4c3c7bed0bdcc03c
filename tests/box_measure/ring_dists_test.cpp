// Box height: lowest corners, side-face estimate, ring collection and the
// floor level of the ring, on rendered scenes with their true top face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"
#include "tests/support/console_capture.h"

namespace {

using console_capture::lines_of;
using console_capture::stdout_of;

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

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

TEST(EstimateSideHeight, MissingLowestCornerFailsWithItsReason) {
    BoxMeasurer m;
    boxtest::load_true_top_face(m, boxtest::tilted_scene(), 1);
    m.box_height = 123.0f;
    const std::string out = stdout_of([&] { EXPECT_FALSE(m.estimate_side_height(2, -1)); });
    EXPECT_EQ(out, "There are no conditions for calculating height_3;\n");
    EXPECT_EQ(m.box_height, 123.0f);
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

// Ring pixels of a frame whose every pixel is floor, in visiting order.
std::vector<cv::Point> visited_ring_pixels(BoxMeasurer& m, int method) {
    if (method == 1) {
        m.cal_dists2org();
    } else {
        m.cal_dists2org_again();
    }
    return m.dist_pixels;
}

TEST(RingCollection, NeedsFiftyValuesUnderEitherMethod) {
    for (int method : {1, 2}) {
        BoxMeasurer m;
        boxtest::load_true_top_face(m, boxtest::tilted_scene(), 9);
        m.box_height = 200.0f;  // the estimate for method 2
        const float floor_v = 300.0f - m.plane.d;
        // Every pixel on the floor plane's level, so every ring pixel counts.
        const std::vector<Eigen::Vector3f> floor(m.all_points.size(), m.plane.normal * floor_v);
        m.all_points = floor;
        const std::vector<cv::Point> ring = visited_ring_pixels(m, method);
        ASSERT_GE(ring.size(), 50u);

        for (size_t kept : {49u, 50u}) {
            m.all_points.assign(m.all_points.size(), Eigen::Vector3f::Zero());
            for (size_t i = 0; i < kept; ++i) {
                const size_t index = static_cast<size_t>(ring[i].x) * m.width + ring[i].y;
                m.all_points[index] = floor[index];
            }
            bool ok = false;
            const std::string out =
                stdout_of([&] { ok = method == 1 ? m.cal_dists2org() : m.cal_dists2org_again(); });
            EXPECT_EQ(m.dists.size(), kept);
            if (kept == 49) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(out, "cal_dists2org_again points less than 50;\n");
            } else {
                EXPECT_TRUE(ok);
                EXPECT_EQ(out, "");
            }
        }
    }
}

// A 40 x 40 pixel top face, its corners on whole pixels, over a flat floor
// at plane-normal coordinate floor_v everywhere.
void set_square_top(BoxMeasurer& m, float floor_v) {
    m.plane.normal = Eigen::Vector3f(0.0f, 0.0f, 1.0f);
    m.plane.d = -1000.0f;
    m.top_corners = {{300, 200}, {340, 200}, {340, 240}, {300, 240}};
    m.top_corners_3d.clear();
    for (const cv::Point2f& c : m.top_corners) {
        m.top_corners_3d.emplace_back((c.x - m.intrinsics.cx) / m.intrinsics.fx * 1000.0f,
                                      (c.y - m.intrinsics.cy) / m.intrinsics.fy * 1000.0f, 1000.0f);
    }
    m.all_points.assign(static_cast<size_t>(m.width) * m.height,
                        Eigen::Vector3f(0.0f, 0.0f, floor_v));
}

TEST(RingCollection, ScanVisitsACoarseGridThatTurnsFineInsideTheOuterHull) {
    // Outer hull: the square 288..352 x 188..252 (diagonals lengthened by
    // 30 % at both ends). Rows every 2 from 188; at the start of a row the
    // hull's edge sends the scan 6 columns on, to 294, and inside the ring it
    // moves 2 at a time; reaching the top face (column 300, on its edge) it
    // jumps 6 at a time over it and picks up the ring again at 342.
    BoxMeasurer m;
    set_square_top(m, 1500.0f);
    ASSERT_TRUE(m.cal_dists2org());
    std::vector<cv::Point> expected;
    for (int r = 190; r < 252; r += 2) {
        const bool beside_top = r >= 200 && r <= 240;
        for (int c = 294; c < 352; c += 2) {
            if (!beside_top || c < 300 || c >= 342) expected.emplace_back(r, c);
        }
    }
    EXPECT_EQ(m.dist_pixels, expected);
    EXPECT_EQ(m.dists, std::vector<float>(expected.size(), 1500.0f));
}

TEST(RingCollection, LargeScanBoxHalvesTheRowsAndColumnsVisited) {
    // A top face spanning most of the frame: the scan box is taller than half
    // the frame (rows every 4) and wider than half of it (column steps 4 and
    // 12).
    BoxMeasurer m;
    set_square_top(m, 1500.0f);
    m.top_corners = {{150, 120}, {490, 120}, {490, 360}, {150, 360}};
    ASSERT_TRUE(m.cal_dists2org());
    ASSERT_FALSE(m.dist_pixels.empty());
    const int first_row = m.dist_pixels.front().x;
    for (size_t i = 1; i < m.dist_pixels.size(); ++i) {
        const cv::Point& prev = m.dist_pixels[i - 1];
        const cv::Point& p = m.dist_pixels[i];
        ASSERT_EQ((p.x - first_row) % 4, 0) << i;
        if (p.x == prev.x) {
            ASSERT_TRUE(p.y - prev.y == 4 || (p.y - prev.y) % 12 == 4) << i;
        }
    }
    // Outer hull 48..592 x 48..432: a row beside the top face (columns 150 to
    // 490) runs 60, 64, ..., 148 in the ring, 152 over the face, then 164,
    // 176, ..., 488 and back in the ring at 500.
    EXPECT_EQ(first_row, 52);
    const auto visited = [&](int r, int c) {
        return std::find(m.dist_pixels.begin(), m.dist_pixels.end(), cv::Point(r, c)) !=
               m.dist_pixels.end();
    };
    EXPECT_TRUE(visited(172, 60));
    EXPECT_TRUE(visited(172, 148));
    EXPECT_FALSE(visited(172, 496));
    EXPECT_TRUE(visited(172, 500));
    EXPECT_TRUE(visited(172, 588));
}

TEST(RingCollection, WindowLiesFiftyMillimetresBeyondTheTopUpToAMetreOrMore) {
    // d = -1000: method 1 keeps 1050 < v < 2100, method 2 1050 < v < 2000.
    struct Case {
        float v;
        bool top_ring, body_ring;
    };
    const std::vector<Case> cases = {
        {1050.0f, false, false}, {1050.01f, true, true},  {1999.99f, true, true},
        {2000.0f, true, false},  {2099.99f, true, false}, {2100.0f, false, false},
    };
    for (const Case& c : cases) {
        BoxMeasurer m;
        set_square_top(m, c.v);
        m.box_height = 100.0f;
        stdout_of([&] {
            EXPECT_EQ(m.cal_dists2org(), c.top_ring) << c.v;
            EXPECT_EQ(m.cal_dists2org_again(), c.body_ring) << c.v;
        });
    }
}

TEST(RingCollection, KeepsValuesInsideTheWindowSortedWithRowFirstPixels) {
    BoxMeasurer m;
    boxtest::load_true_top_face(m, boxtest::straight_down_scene(), 11);
    ASSERT_TRUE(m.cal_dists2org());
    ASSERT_EQ(m.dists.size(), m.dist_pixels.size());
    EXPECT_TRUE(std::is_sorted(m.dists.begin(), m.dists.end()));
    EXPECT_GT(m.dists.front(), 50.0f - m.plane.d);
    EXPECT_LT(m.dists.back(), 1100.0f - m.plane.d);
    for (const cv::Point& p : m.dist_pixels) {
        ASSERT_GE(p.x, 0);
        ASSERT_LT(p.x, m.height);  // x is the row
        ASSERT_LT(p.y, m.width);
    }
}

TEST(RingCollection, CornersWithoutImagePositionGiveNoRing) {
    BoxMeasurer m;
    boxtest::load_true_top_face(m, boxtest::straight_down_scene(), 13);
    m.top_corners[2].x = NAN;
    const std::string out = stdout_of([&] { EXPECT_FALSE(m.cal_dists2org()); });
    EXPECT_EQ(out, "cal_dists2org_again points less than 50;\n");
    EXPECT_TRUE(m.dists.empty());
}

TEST(SelectQualifyingHeight, FlatListGivesTheMiddleOfTheFirstRun) {
    BoxMeasurer m;
    m.plane.d = -950.0f;
    std::vector<float> list(50);
    for (int i = 0; i < 50; ++i) list[i] = 1000.0f + 0.1f * i;  // flat within 20 mm
    float height = 0.0f;
    const std::string out =
        stdout_of([&] { EXPECT_TRUE(m.select_qualifying_height(list, &height)); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(height, list[46] + m.plane.d);  // i = 49, j = 43

    const std::vector<float> equal(50, 1200.0f);
    EXPECT_TRUE(m.select_qualifying_height(equal, &height));
    EXPECT_EQ(height, 250.0f);
}

TEST(SelectQualifyingHeight, NoFlatRunReportsEveryStartIndex) {
    BoxMeasurer m;
    std::vector<float> list(50);
    for (int i = 0; i < 50; ++i) list[i] = 1000.0f + 5.0f * i;  // 30 mm over any 7 values
    float height = -1.0f;
    bool ok = true;
    const auto lines = lines_of(stdout_of([&] { ok = m.select_qualifying_height(list, &height); }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(height, -1.0f);
    EXPECT_EQ(lines, std::vector<std::string>(7, " this is no qualifying height ;"));
}

TEST(SelectQualifyingHeight, ShortListsStayInsideTheList) {
    BoxMeasurer m;
    float height = -1.0f;
    for (size_t n : {0u, 1u, 2u}) {
        EXPECT_FALSE(m.select_qualifying_height(std::vector<float>(n, 5.0f), &height));
    }
    EXPECT_EQ(height, -1.0f);
    const std::vector<float> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // i = 8, j = 7
    EXPECT_TRUE(m.select_qualifying_height(nine, &height));
    EXPECT_EQ(height, 8.0f);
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
