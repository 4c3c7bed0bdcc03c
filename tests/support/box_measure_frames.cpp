#include "tests/support/box_measure_frames.h"

#include <iostream>
#include <sstream>

#include "geometry/seed_clock.h"

namespace boxframes {
namespace {

int64_t fixed_seconds = 0;
int64_t fixed_source() { return fixed_seconds; }

}  // namespace

std::vector<uint16_t> flat_frame(uint16_t value) {
    return std::vector<uint16_t>(static_cast<size_t>(kWidth) * kHeight, value);
}

qvsim::PinholeIntrinsics camera_of(const BoxMeasurer& m) {
    qvsim::PinholeIntrinsics in;
    in.fx = m.intrinsics.fx;
    in.fy = m.intrinsics.fy;
    in.cx = m.intrinsics.cx;
    in.cy = m.intrinsics.cy;
    return in;
}

qvsim::BoxScene plain_scene() {
    qvsim::BoxScene scene;
    scene.camera_tilt_deg = 0.0f;
    scene.noise_mm = 0.0f;
    scene.dropout_fraction = 0.0f;
    return scene;
}

std::vector<uint16_t> render_box(const BoxMeasurer& m, const qvsim::BoxScene& scene,
                                 uint32_t seed) {
    return qvsim::render_depth(scene, camera_of(m), kWidth, kHeight, seed);
}

void fill_flat_points(BoxMeasurer& m, float depth) {
    std::vector<uint16_t> frame = flat_frame(static_cast<uint16_t>(depth));
    m.depth_data = frame;
    m.depth_to_points();
}

FixedSeedClock::FixedSeedClock(int64_t seconds) {
    fixed_seconds = seconds;
    geom::set_seed_seconds_source(fixed_source);
}

FixedSeedClock::~FixedSeedClock() { geom::set_seed_seconds_source(nullptr); }

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace boxframes
