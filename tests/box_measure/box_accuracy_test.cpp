// Length, width and height of rendered boxes, seen straight down and tilted,
// with noise and dropouts: through the top-face stages alone and through the
// whole measurement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"
#include "tests/support/box_measure_frames.h"
#include "tests/support/console_capture.h"

namespace {

// Sizes and noise are in millimetres and angles in degrees. The first seven fields feed scene_of
// in the same order, with the floor distance inserted after height. The seed makes each render
// repeatable.
struct BoxCase {
    float length, width, height, yaw_deg, tilt_deg, noise_mm, dropout_fraction;
    uint32_t seed;
    bool side_face;  // the whole measurement estimates the height from the side face
};

class BoxAccuracy : public testing::TestWithParam<BoxCase> {
protected:
    // The render goes through the measurer, so the scene and the measurer belong to the same
    // instance for the whole test.
    std::vector<uint16_t> render(const BoxMeasurer& m) const {
        const BoxCase& c = GetParam();
        // On the stand-in scene's floor, 1200 mm below the camera.
        return boxtest::render(m,
                               boxtest::scene_of({c.length, c.width, c.height, 1200, c.yaw_deg,
                                                  c.tilt_deg, c.noise_mm, c.dropout_fraction}),
                               c.seed);
    }
    // The measurer reports the longer side as box_length, so the expectation is ordered by max and
    // min whichever field a case gives first. A square case such as 250 by 250 expects 250 for
    // both.
    float true_length() const { return std::max(GetParam().length, GetParam().width); }
    float true_width() const { return std::min(GetParam().length, GetParam().width); }
};

// Runs only the top-face stages in their required order. The && chain stops at the first stage
// that fails and leaves ok false; the captured stdout is shown on failure. As an example, a 400 mm
// side must come within 0.02 * 400 + 4 = 12 mm.
TEST_P(BoxAccuracy, LengthAndWidthWithinTwoPercentPlusFourMillimetres) {
    const boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    const std::vector<uint16_t> frame = render(m);

    cv::Mat view;
    bool ok = false;
    const std::string out = console_capture::stdout_of([&] {
        m.prepare_depth_frame(frame.data(), view);
        m.depth_to_points();
        boxframes::set_center_window(m);
        ok = m.select_points_by_center() && m.fit_top_plane(5) && m.cal_box_length_width();
    });
    ASSERT_TRUE(ok) << out;
    EXPECT_NEAR(m.box_length, true_length(), 0.02f * true_length() + 4.0f) << out;
    EXPECT_NEAR(m.box_width, true_width(), 0.02f * true_width() + 4.0f) << out;
}

// A slightly looser bound than the top-face test: 300 mm gives 11 mm, and 100 mm gives 7 mm.
float tolerance(float size) { return 0.02f * size + 5.0f; }

// The whole measurement: the prepared image goes through measure_box, which must produce all three
// sizes.
TEST_P(BoxAccuracy, LengthWidthAndHeightWithinTwoPercentAndFiveMillimetres) {
    const BoxCase& c = GetParam();
    const boxtest::FixedSeedClock clock;  // repeatable random draws of the fits
    BoxMeasurer m;
    const std::vector<uint16_t> depth = render(m);
    cv::Mat image;
    m.prepare_depth_frame(depth.data(), image);
    bool ok = false;
    const std::string console = console_capture::stdout_of([&] { ok = m.measure_box(image); });

    ASSERT_TRUE(ok) << console;
    EXPECT_NEAR(m.box_length, true_length(), tolerance(true_length()));
    EXPECT_NEAR(m.box_width, true_width(), tolerance(true_width()));
    EXPECT_NEAR(m.box_height, c.height, tolerance(c.height));
    // The side-face estimate is recognised by the line cal_box_height prints before averaging its
    // floor heights. The check only runs one way: cases marked side_face must print the line, but
    // the others may print it too.
    const bool side_face = console.find(" temp_height:    ") != std::string::npos;
    if (c.side_face) {
        EXPECT_TRUE(side_face) << console;
    }
    // One summary line per case, whatever the outcome.
    std::printf("tilt %2.0f %3.0f x %3.0f x %3.0f mm -> %6.1f x %6.1f x %6.1f mm%s\n", c.tilt_deg,
                c.length, c.width, c.height, m.box_length, m.box_width, m.box_height,
                side_face ? ", height from the side face" : "");
}

// Nearly straight above, one frame each.
INSTANTIATE_TEST_SUITE_P(NearlyStraightDown, BoxAccuracy,
                         testing::Values(BoxCase{400, 300, 250, 8, 4, 1.5f, 0, 7, false},
                                         BoxCase{300, 200, 150, 30, 2, 1.5f, 0, 7, false},
                                         BoxCase{500, 350, 200, -15, 3, 2.0f, 0, 7, false},
                                         BoxCase{250, 250, 300, 45, 0, 1.0f, 0, 7, false},
                                         BoxCase{350, 220, 100, -35, 5, 1.5f, 0, 7, false}));

// Straight down and tilted far enough that a side face shows, with dropouts.
INSTANTIATE_TEST_SUITE_P(StraightAndTilted, BoxAccuracy,
                         testing::Values(BoxCase{400, 300, 250, 8, 0, 1.5f, 0.002f, 101, false},
                                         BoxCase{350, 250, 150, 20, 0, 1.5f, 0.002f, 102, false},
                                         BoxCase{500, 320, 300, -12, 0, 1.5f, 0.002f, 103, false},
                                         BoxCase{300, 200, 100, 15, 0, 1.5f, 0.002f, 104, false},
                                         BoxCase{400, 300, 250, 8, 10, 1.5f, 0.002f, 105, true},
                                         BoxCase{350, 250, 150, 20, 10, 1.5f, 0.002f, 106, true},
                                         BoxCase{500, 320, 300, -12, 10, 1.5f, 0.002f, 107, false},
                                         BoxCase{300, 200, 100, 15, 10, 1.5f, 0.002f, 108, true}));

}  // namespace
