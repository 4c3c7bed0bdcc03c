// Length and width of rendered boxes seen from nearly straight above.
#include <gtest/gtest.h>

#include <cmath>

#include "box_measure/box_measurer.h"
#include "tests/support/box_measure_frames.h"

namespace {

struct BoxCase {
    float length, width, height, yaw, tilt, noise;
};

class BoxAccuracy : public testing::TestWithParam<BoxCase> {};

TEST_P(BoxAccuracy, LengthAndWidthWithinTwoPercentPlusFourMillimetres) {
    const BoxCase c = GetParam();
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    qvsim::BoxScene scene;
    scene.box_length_mm = c.length;
    scene.box_width_mm = c.width;
    scene.box_height_mm = c.height;
    scene.box_yaw_deg = c.yaw;
    scene.camera_tilt_deg = c.tilt;
    scene.noise_mm = c.noise;
    const std::vector<uint16_t> frame = boxframes::render_box(m, scene, 7);

    cv::Mat view;
    bool ok = false;
    const std::string out = boxframes::stdout_of([&] {
        m.prepare_depth_frame(frame.data(), view);
        m.depth_to_points();
        boxframes::set_center_window(m);
        ok = m.select_points_by_center() && m.fit_top_plane(5) && m.cal_box_length_width();
    });
    ASSERT_TRUE(ok) << out;
    const float true_length = std::max(c.length, c.width);
    const float true_width = std::min(c.length, c.width);
    EXPECT_NEAR(m.box_length, true_length, 0.02f * true_length + 4.0f) << out;
    EXPECT_NEAR(m.box_width, true_width, 0.02f * true_width + 4.0f) << out;
}

INSTANTIATE_TEST_SUITE_P(RenderedBoxes, BoxAccuracy,
                         testing::Values(BoxCase{400, 300, 250, 8, 4, 1.5f},
                                         BoxCase{300, 200, 150, 30, 2, 1.5f},
                                         BoxCase{500, 350, 200, -15, 3, 2.0f},
                                         BoxCase{250, 250, 300, 45, 0, 1.0f},
                                         BoxCase{350, 220, 100, -35, 5, 1.5f}));

}  // namespace
