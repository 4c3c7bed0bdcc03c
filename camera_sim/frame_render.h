// Renders one frame set of a simulated device: the frames of its stream, back
// to back, with the device's settings applied.
#pragma once

#include <cstdint>
#include <vector>

#include "camera_sim/device_catalog.h"
#include "camera_sim/scene.h"
#include "quorvale/quorvale_sdk.h"

namespace qvsim {

constexpr int kIntegralTimeMin = 100;
constexpr int kIntegralTimeMax = 1500;
constexpr int kIntegralTimeDefault = 800;

struct SensorSettings {
    int integral_time = kIntegralTimeDefault;
    bool filter = false;       // smoothing: halves the depth noise
    bool trail_filter = true;  // removes the mixed pixels at depth steps
    bool mirror = false;
    bool flip = false;
};

struct FrameRequest {
    int frame_type = 0;
    FrameSize size;
};

// The scene is still, so each frame kind's noiseless picture is kept until
// the scene, the optics or the size change; a frame then only adds its noise.
struct FrameCache {
    struct Entry {
        int frame_type = 0;
        int width = 0;
        int height = 0;
        BoxScene scene;
        PinholeIntrinsics intrinsics;
        std::vector<float> values;  // depth, amplitude or range per pixel
        std::vector<uint8_t> bgr;   // colour frames
    };
    std::vector<Entry> entries;
};

void render_frame_set(const BoxScene& scene, const PinholeIntrinsics& base,
                      const SensorSettings& settings, const std::vector<FrameRequest>& frames,
                      uint32_t seed, FrameCache* cache, std::vector<FrameInfo>* infos,
                      std::vector<uint8_t>* samples);

}  // namespace qvsim
