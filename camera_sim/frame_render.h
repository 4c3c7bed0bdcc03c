// Renders one frame set of a simulated device: the frames of its stream, back
// to back, with the device's settings applied.
#pragma once

#include <cstdint>
#include <vector>

#include "camera_sim/device_catalog.h"
#include "camera_sim/scene.h"
#include "frontend/quorvale_sdk.h"

namespace qvsim {

constexpr int kIntegralTimeMin = 100;
constexpr int kIntegralTimeMax = 1500;
constexpr int kIntegralTimeDefault = 800;

struct SensorSettings {
    int integral_time = kIntegralTimeDefault;
    bool filter = false;       // smoothing: halves the depth noise
    bool trail_filter = true;  // removes the far pixel at depth edges
    bool mirror = false;
    bool flip = false;
};

struct FrameRequest {
    int frame_type = 0;
    FrameSize size;
};

void render_frame_set(const BoxScene& scene, const PinholeIntrinsics& base,
                      const SensorSettings& settings, const std::vector<FrameRequest>& frames,
                      uint32_t seed, std::vector<FrameInfo>* infos, std::vector<uint8_t>* samples);

}  // namespace qvsim
