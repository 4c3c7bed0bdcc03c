// The selection over gathered grid samples keeps exactly what the selection
// over the whole point array keeps: the same pixels and points in the same
// order, on scattered and rendered points, awkward sizes and steps, points
// at the threshold, points without depth and points that are not numbers.
#include "geometry/grid_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"

namespace {

// Selects with both orders, through the gathered grid and over the array.
void expect_same_selection(const std::vector<Eigen::Vector3f>& all_points, int width, int height,
                           int step, const PlaneEquation& plane, float threshold,
                           geom::GridSamples& grid) {
    geom::gather_grid_samples(all_points, width, height, step, grid);
    for (const geom::PixelOrder order :
         {geom::PixelOrder::row_in_x, geom::PixelOrder::column_in_x}) {
        std::vector<cv::Point> pixels{{7, 7}}, expected_pixels;
        std::vector<Eigen::Vector3f> points{Eigen::Vector3f(1, 2, 3)}, expected_points;
        const size_t kept =
            geom::select_grid_samples_by_plane(grid, plane, threshold, order, pixels, points);
        const size_t expected_kept =
            geom::select_points_by_plane(all_points, width, height, step, plane, threshold, order,
                                         expected_pixels, expected_points);
        ASSERT_EQ(kept, expected_kept);
        ASSERT_EQ(pixels, expected_pixels);
        ASSERT_EQ(points.size(), expected_points.size());
        // Bit for bit, so that a point that is not a number compares too.
        for (size_t i = 0; i < points.size(); ++i)
            ASSERT_EQ(0, std::memcmp(points[i].data(), expected_points[i].data(), 12)) << i;
    }
}

struct GridCase {
    int width, height, step;
};

class GridSelection : public ::testing::TestWithParam<GridCase> {};

// Points of every size and sign, some without depth, some not numbers, some
// exactly at the threshold or one step of a float either side of it.
TEST_P(GridSelection, KeepsWhatTheWholeArraySelectionKeeps) {
    const GridCase c = GetParam();
    cv::RNG rng(static_cast<uint64_t>(c.width * 1000 + c.height * 10 + c.step));
    // Kept across the trials: what one left in it must not change the next.
    geom::GridSamples grid;
    for (int trial = 0; trial < 40; ++trial) {
        const float threshold = static_cast<float>(rng.uniform(1, 400));
        const PlaneEquation flat{Eigen::Vector3f(0, 0, 1), -1000.0f};
        const bool on_flat_plane = trial % 4 == 0;
        const PlaneEquation plane =
            on_flat_plane ? flat
                          : PlaneEquation{Eigen::Vector3f(static_cast<float>(rng.gaussian(1.0)),
                                                          static_cast<float>(rng.gaussian(1.0)),
                                                          static_cast<float>(rng.gaussian(1.0)))
                                              .normalized(),
                                          static_cast<float>(rng.uniform(-500.0, 50.0))};
        std::vector<Eigen::Vector3f> points;
        for (int i = 0; i < c.width * c.height; ++i) {
            const float scale = std::ldexp(1.0f, rng.uniform(-4, 12));
            Eigen::Vector3f p(static_cast<float>(rng.uniform(-1.0, 1.0)) * scale,
                              static_cast<float>(rng.uniform(-1.0, 1.0)) * scale,
                              static_cast<float>(rng.uniform(0.0, 2.0)) * scale);
            switch (i % 11) {
                case 0:
                    p.setZero();
                    break;  // no depth
                case 1:
                    p.z() = std::numeric_limits<float>::quiet_NaN();
                    break;
                case 2:  // at the threshold from the flat plane, and either side
                    p.z() = 1000.0f + threshold;
                    if (i % 3 == 1) p.z() = std::nextafter(p.z(), 0.0f);
                    if (i % 3 == 2) p.z() = std::nextafter(p.z(), 2000.0f);
                    break;
                case 3:
                    p = Eigen::Vector3f(p.x(), p.y(), 1000.0f - threshold);
                    break;
                case 4:
                case 5:
                case 6:
                    p.z() = 1000.0f + static_cast<float>(rng.uniform(-1.0, 1.0)) * threshold;
                    break;
                default:
                    break;
            }
            points.push_back(p);
        }
        expect_same_selection(points, c.width, c.height, c.step, plane, threshold, grid);
    }
}

// Sizes that leave part of a flag word, of a bit word or of a step behind,
// rows wider than one bit word, and a single row or column.
INSTANTIATE_TEST_SUITE_P(Sizes, GridSelection,
                         ::testing::Values(GridCase{64, 48, 4}, GridCase{61, 37, 4},
                                           GridCase{300, 9, 1}, GridCase{257, 5, 2},
                                           GridCase{130, 17, 3}, GridCase{1, 1, 1},
                                           GridCase{1, 23, 4}, GridCase{23, 1, 4},
                                           GridCase{9, 9, 16}, GridCase{640, 12, 4}));

// Nothing to select from: no rows or columns, a step below 1, a list
// shorter than the frame. The lists end up empty, as they do over the array.
TEST(GridSelectionWithoutSamples, KeepsNothing) {
    const std::vector<Eigen::Vector3f> points(12, Eigen::Vector3f(0, 0, 1000));
    const PlaneEquation plane{Eigen::Vector3f(0, 0, 1), -1000.0f};
    const GridCase cases[] = {{0, 3, 1}, {4, 0, 1}, {4, 3, 0}, {4, 3, -2}, {5, 3, 1}, {4, 4, 1}};
    for (const GridCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " step " << c.step);
        geom::GridSamples grid;
        expect_same_selection(points, c.width, c.height, c.step, plane, 10.0f, grid);
        EXPECT_EQ(grid.size(), 0u);
    }
}

// Rendered frames, planes through the box top and tilted off it: one grid
// gathered per frame serves every selection, as in the top-face fit.
TEST(GridSelectionOnRenderedFrames, KeepsWhatTheWholeArraySelectionKeeps) {
    geom::GridSamples grid;
    for (const float tilt : {0.0f, 9.0f}) {
        BoxMeasurer m;
        qvsim::BoxScene scene = qvsim::default_camera_scene();
        scene.camera_tilt_deg = tilt;
        scene.noise_mm = 3.0f;
        scene.dropout_fraction = 0.02f;
        boxtest::load_rendered_points(m, scene, 7);
        cv::RNG rng(23);
        for (int trial = 0; trial < 10; ++trial) {
            const Eigen::Vector3f normal =
                Eigen::Vector3f(static_cast<float>(rng.gaussian(0.1)),
                                static_cast<float>(0.15 + rng.gaussian(0.1)), 1.0f)
                    .normalized();
            const PlaneEquation plane{normal, static_cast<float>(-rng.uniform(850.0, 1250.0))};
            expect_same_selection(m.all_points, m.width, m.height, 4, plane,
                                  static_cast<float>(rng.uniform(5, 80)), grid);
        }
    }
}

}  // namespace
