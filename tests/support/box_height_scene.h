// Rendered box scenes for the box measurer's tests and benchmarks: a frame
// from the simulated camera, the scene's true top face loaded into the
// measurer so that the height stages can run on their own, a fixed seed clock
// and a quiet console. Kept free of the test framework, as the
// whole-measurement benchmark builds it too.
#pragma once

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "box_measure/box_measurer.h"
#include "camera_sim/scene.h"

namespace boxtest {

// The measurer's default intrinsics, as the simulated camera reports them.
qvsim::PinholeIntrinsics sim_intrinsics(const BoxMeasurer& m);

// Renders the scene at the measurer's size and intrinsics.
std::vector<uint16_t> render(const BoxMeasurer& m, const qvsim::BoxScene& scene, uint32_t seed);

// Renders the scene, prepares the frame and fills all_points from it.
void load_rendered_points(BoxMeasurer& m, const qvsim::BoxScene& scene, uint32_t seed);

// Prepares the rendered frame, fills all_points, and sets plane, top_corners
// and top_corners_3d to the scene's exact top face (corners in order around
// the face).
void load_true_top_face(BoxMeasurer& m, const qvsim::BoxScene& scene, uint32_t seed);

// Camera looking straight down at a centred box; no noise unless asked.
qvsim::BoxScene straight_down_scene(float noise_mm = 0.0f);
// Camera tilted so that the side face under the lowest top edge shows.
qvsim::BoxScene tilted_scene(float noise_mm = 0.0f);

// A box of the given size (mm) and yaw (degrees) on the floor floor_mm below a
// camera tilted by tilt_deg, with depth noise and a share of dropouts.
struct SceneSpec {
    float length_mm, width_mm, height_mm, floor_mm, yaw_deg, tilt_deg, noise_mm, dropout_fraction;
};
qvsim::BoxScene scene_of(const SceneSpec& spec);

// Keeps the random draws of the plane and line fits repeatable while alive.
class FixedSeedClock {
public:
    explicit FixedSeedClock(int64_t seconds = 1700000000);
    ~FixedSeedClock();
    FixedSeedClock(const FixedSeedClock&) = delete;
    FixedSeedClock& operator=(const FixedSeedClock&) = delete;
};

// Keeps the measurer's console lines out of a benchmark's report while alive.
class QuietConsole {
public:
    QuietConsole() : old_(std::cout.rdbuf(sink_.rdbuf())) {}
    ~QuietConsole() { std::cout.rdbuf(old_); }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    std::ostringstream sink_;
    std::streambuf* old_;
};

}  // namespace boxtest
