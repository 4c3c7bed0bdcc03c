#include "camera_sim/frame_render.h"

#include <cmath>
#include <cstring>

#include "camera_sim/camera_model.h"
#include "camera_sim/fast_random.h"
#include "camera_sim/image_ops.h"
#include "camera_sim/ray_cast.h"

namespace qvsim {
namespace {

// Unambiguous range of the modulation the raw image folds distances into.
constexpr float kPhaseWrapMm = 1874.0f;
// Amplitude of a white surface facing the camera at 1 m with the default integration time.
constexpr float kAmplitudeAt1m = 860.0f;
// Depth jump that marks an edge for the trail filter.
constexpr int kEdgeJumpMm = 40;

float reflectivity(Surface surface) { return surface == Surface::kFloor ? 0.8f : 1.0f; }

float exposure(const SensorSettings& s) {
    return static_cast<float>(s.integral_time) / static_cast<float>(kIntegralTimeDefault);
}

uint16_t to_sample(float value) {
    if (!(value > 0.0f)) return 0;
    return value >= 65535.0f ? 65535 : static_cast<uint16_t>(value + 0.5f);
}

// ToF edges mix the near and far returns; the trail filter drops the far one.
void drop_trailing_pixels(uint16_t* depth, int w, int h) {
    std::vector<uint8_t> drop(static_cast<size_t>(w) * h, 0);
    auto mark = [&](size_t a, size_t b) {
        if (depth[a] == 0 || depth[b] == 0) return;
        const int jump = static_cast<int>(depth[a]) - static_cast<int>(depth[b]);
        if (jump > kEdgeJumpMm) drop[a] = 1;
        if (-jump > kEdgeJumpMm) drop[b] = 1;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (x + 1 < w) mark(i, i + 1);
            if (y + 1 < h) mark(i, i + w);
        }
    }
    for (size_t i = 0; i < drop.size(); ++i) {
        if (drop[i]) depth[i] = 0;
    }
}

void render_depth_frame(const BoxScene& scene, const PinholeIntrinsics& in, const SensorSettings& s,
                        int w, int h, uint32_t seed, uint16_t* out) {
    BoxScene noisy = scene;
    // Shot noise: a longer integration collects more light.
    noisy.noise_mm = scene.noise_mm / std::sqrt(exposure(s)) * (s.filter ? 0.5f : 1.0f);
    render_depth(noisy, in, w, h, seed, out);
    if (s.trail_filter) drop_trailing_pixels(out, w, h);
}

void render_ir_frame(const SceneGeometry& g, const PinholeIntrinsics& in, const SensorSettings& s,
                     int w, int h, uint32_t seed, uint16_t* out) {
    FastRandom random(seed);
    const float gain = kAmplitudeAt1m * exposure(s);
    cast_image(g, in, w, h, [&](size_t i, const SurfaceHit& hit) {
        const float metres = hit.range * 0.001f;
        const float jitter = 1.0f + 0.02f * random.gaussian();
        out[i] = hit.surface == Surface::kNone
                     ? 0
                     : to_sample(gain * reflectivity(hit.surface) * hit.cos_incidence /
                                 (metres * metres) * jitter);
    });
}

void render_raw_frame(const SceneGeometry& g, const PinholeIntrinsics& in, const BoxScene& scene,
                      int w, int h, uint32_t seed, uint16_t* out) {
    FastRandom random(seed);
    cast_image(g, in, w, h, [&](size_t i, const SurfaceHit& hit) {
        const float range = hit.range + scene.noise_mm * random.gaussian();
        if (hit.surface == Surface::kNone || !(range > 0.0f)) {
            out[i] = 0;
            return;
        }
        const float phase = std::fmod(range, kPhaseWrapMm) / kPhaseWrapMm;
        out[i] = to_sample(phase * 4095.0f);
    });
}

void shade(const SurfaceHit& hit, float grain, uint8_t* bgr) {
    float b = 0.0f, g = 0.0f, r = 0.0f;
    switch (hit.surface) {
        case Surface::kBoxTop:
        case Surface::kBoxSide: {
            // Cardboard brown, lit from the camera.
            const float light = 0.35f + 0.65f * hit.cos_incidence;
            b = 80.0f * light;
            g = 135.0f * light;
            r = 190.0f * light;
            break;
        }
        case Surface::kFloor: {
            // Grey tiles of 250 mm with darker joints.
            const float ju = std::fabs(std::remainder(hit.tex_u, 250.0f));
            const float jv = std::fabs(std::remainder(hit.tex_v, 250.0f));
            const float grey = (ju < 4.0f || jv < 4.0f) ? 90.0f : 150.0f;
            b = g = r = grey * (0.6f + 0.4f * hit.cos_incidence);
            break;
        }
        case Surface::kNone:
            break;
    }
    const float noise = 3.0f * grain;
    bgr[0] = static_cast<uint8_t>(std::fmin(std::fmax(b + noise, 0.0f), 255.0f));
    bgr[1] = static_cast<uint8_t>(std::fmin(std::fmax(g + noise, 0.0f), 255.0f));
    bgr[2] = static_cast<uint8_t>(std::fmin(std::fmax(r + noise, 0.0f), 255.0f));
}

void render_colour_frame(const SceneGeometry& geometry, const PinholeIntrinsics& in,
                         const SensorSettings& s, int w, int h, uint32_t seed, uint8_t* yuyv) {
    std::vector<uint8_t> bgr(static_cast<size_t>(w) * h * 3, 0);
    FastRandom random(seed);
    cast_image(geometry, in, w, h, [&](size_t i, const SurfaceHit& hit) {
        shade(hit, random.gaussian(), bgr.data() + i * 3);
    });
    mirror_flip(bgr.data(), w, h, 3, s.mirror, s.flip);
    bgr_to_yuyv(bgr.data(), w, h, yuyv);
}

}  // namespace

void render_frame_set(const BoxScene& scene, const PinholeIntrinsics& base,
                      const SensorSettings& settings, const std::vector<FrameRequest>& frames,
                      uint32_t seed, std::vector<FrameInfo>* infos, std::vector<uint8_t>* samples) {
    infos->clear();
    size_t total = 0;
    for (const FrameRequest& f : frames) {
        infos->push_back({f.frame_type, f.size.height, f.size.width});
        total += static_cast<size_t>(f.size.width) * f.size.height * 2;
    }
    samples->assign(total, 0);

    const SceneGeometry geometry = build_geometry(scene);
    size_t offset = 0;
    for (const FrameRequest& f : frames) {
        const int w = f.size.width;
        const int h = f.size.height;
        const PinholeIntrinsics in = intrinsics_for_size(base, w, h);
        const uint32_t frame_seed = seed * 4u + static_cast<uint32_t>(f.frame_type);
        uint8_t* bytes = samples->data() + offset;
        // Samples are 16-bit; the buffer is written through a properly aligned copy.
        std::vector<uint16_t> plane(static_cast<size_t>(w) * h, 0);
        switch (f.frame_type) {
            case FRAME_TYPE_DEPTH:
                render_depth_frame(scene, in, settings, w, h, frame_seed, plane.data());
                break;
            case FRAME_TYPE_IR:
                render_ir_frame(geometry, in, settings, w, h, frame_seed, plane.data());
                break;
            case FRAME_TYPE_RAW:
                render_raw_frame(geometry, in, scene, w, h, frame_seed, plane.data());
                break;
            case FRAME_TYPE_RGB:
                render_colour_frame(geometry, in, settings, w, h, frame_seed, bytes);
                break;
            default:
                break;
        }
        if (f.frame_type != FRAME_TYPE_RGB) {
            mirror_flip(plane.data(), w, h, 1, settings.mirror, settings.flip);
            std::memcpy(bytes, plane.data(), plane.size() * sizeof(uint16_t));
        }
        offset += static_cast<size_t>(w) * h * 2;
    }
}

}  // namespace qvsim
