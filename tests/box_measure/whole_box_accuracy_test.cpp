// The whole measurement on rendered boxes: length, width and height of
// several boxes, seen straight down and tilted, with noise and dropouts.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"

namespace {

struct View {
    const char* name;
    float tilt_deg;
};

struct Box {
    float length, width, height, yaw_deg;
};

// Allowed error is 2% of the true size plus 5 mm. A 400 mm length may miss by up to 13 mm; a 100
// mm height by up to 7 mm.
float tolerance(float size) { return 0.02f * size + 5.0f; }

TEST(BoxAccuracy, LengthWidthAndHeightWithinTwoPercentAndFiveMillimetres) {
    const std::vector<View> views = {{"straight", 0.0f}, {"tilted", 10.0f}};
    const std::vector<Box> boxes = {
        {400, 300, 250, 8}, {350, 250, 150, 20}, {500, 320, 300, -12}, {300, 200, 100, 15}};
    // The clock is declared before any measurer is built, so every measurement below runs while it
    // is in scope.
    const boxtest::FixedSeedClock clock;  // repeatable random draws of the fits
    // Pre-incremented before each render, so the eight scenes use seeds 101 to 108: each draws its
    // own noise, and the same noise on every run.
    uint32_t seed = 100;
    int side_face_estimates = 0;
    for (const View& view : views) {
        for (const Box& box : boxes) {
            qvsim::BoxScene scene;
            scene.box_length_mm = box.length;
            scene.box_width_mm = box.width;
            scene.box_height_mm = box.height;
            scene.box_yaw_deg = box.yaw_deg;
            scene.camera_tilt_deg = view.tilt_deg;
            scene.noise_mm = 1.5f;
            scene.dropout_fraction = 0.002f;

            BoxMeasurer m;
            const std::vector<uint16_t> depth = boxtest::render(m, scene, ++seed);
            cv::Mat image;
            m.prepare_depth_frame(depth.data(), image);
            // Flushing first keeps output that was printed earlier but still buffered out of the
            // captured text.
            std::fflush(stdout);
            testing::internal::CaptureStdout();
            const bool ok = m.measure_box(image);
            // The captured console text serves twice: it is printed if the measurement fails, and
            // it is searched below for the side-face label.
            const std::string console = testing::internal::GetCapturedStdout();

            SCOPED_TRACE(std::string(view.name) + " box " + std::to_string(box.length) + " x " +
                         std::to_string(box.width) + " x " + std::to_string(box.height));
            ASSERT_TRUE(ok) << console;
            // The bool adds 0 or 1, so this counts the runs whose output contains the "
            // temp_height:    " label.
            side_face_estimates += console.find(" temp_height:    ") != std::string::npos;
            EXPECT_NEAR(m.box_length, box.length, tolerance(box.length));
            EXPECT_NEAR(m.box_width, box.width, tolerance(box.width));
            EXPECT_NEAR(m.box_height, box.height, tolerance(box.height));
            // Prints true against measured sizes for each run, which gives a readable table even
            // when all expectations pass.
            std::printf("%-8s %3.0f x %3.0f x %3.0f mm -> %6.1f x %6.1f x %6.1f mm\n", view.name,
                        box.length, box.width, box.height, m.box_length, m.box_width, m.box_height);
        }
    }
    EXPECT_GE(side_face_estimates, 2);  // the tilted view reaches the side-face path
}

}  // namespace
