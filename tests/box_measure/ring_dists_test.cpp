// Ring collection around the box: the pixels a method visits, the window of
// plane-normal values kept and the count it needs, on rendered scenes and on
// a square top over a flat floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"
#include "tests/support/console_capture.h"

namespace {

using console_capture::stdout_of;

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

}  // namespace
