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
// Relative amplitude noise of the infrared image.
constexpr float kAmplitudeNoise = 0.02f;
// Depth jump that marks an edge for the trail filter.
constexpr int kEdgeJumpMm = 40;
// Floor tiles of the colour picture.
constexpr float kTileMm = 250.0f;
// Pixel noise of the colour picture, in 8-bit steps.
constexpr float kColourNoise = 3.0f;

float reflectivity(Surface surface) { return surface == Surface::kFloor ? 0.8f : 1.0f; }

float exposure(const SensorSettings& s) {
    return static_cast<float>(s.integral_time) / static_cast<float>(kIntegralTimeDefault);
}

uint16_t to_sample(float value) {
    if (!(value > 0.0f)) return 0;
    return value >= 65535.0f ? 65535 : static_cast<uint16_t>(value + 0.5f);
}

uint8_t clamp_byte(float value) {
    return value <= 0.0f ? 0 : (value >= 255.0f ? 255 : static_cast<uint8_t>(value));
}

// Distance of a floor coordinate from the nearest tile joint.
float joint_distance(float mm) {
    const float q = mm * (1.0f / kTileMm);
    const int nearest = static_cast<int>(q >= 0.0f ? q + 0.5f : q - 0.5f);
    return std::fabs(mm - kTileMm * static_cast<float>(nearest));
}

// Noiseless colour of a hit: cardboard box lit from the camera, grey floor
// tiles with darker joints.
void shade(const SurfaceHit& hit, uint8_t* bgr) {
    float b = 0.0f, g = 0.0f, r = 0.0f;
    if (hit.surface == Surface::kBoxTop || hit.surface == Surface::kBoxSide) {
        const float light = 0.35f + 0.65f * hit.cos_incidence;
        b = 80.0f * light;
        g = 135.0f * light;
        r = 190.0f * light;
    } else if (hit.surface == Surface::kFloor) {
        const bool joint = joint_distance(hit.tex_u) < 4.0f || joint_distance(hit.tex_v) < 4.0f;
        b = g = r = (joint ? 90.0f : 150.0f) * (0.6f + 0.4f * hit.cos_incidence);
    }
    bgr[0] = clamp_byte(b);
    bgr[1] = clamp_byte(g);
    bgr[2] = clamp_byte(r);
}

bool same_scene(const BoxScene& a, const BoxScene& b) {
    return a.box_length_mm == b.box_length_mm && a.box_width_mm == b.box_width_mm &&
           a.box_height_mm == b.box_height_mm && a.box_yaw_deg == b.box_yaw_deg &&
           a.box_center_x_mm == b.box_center_x_mm && a.box_center_y_mm == b.box_center_y_mm &&
           a.floor_distance_mm == b.floor_distance_mm && a.camera_tilt_deg == b.camera_tilt_deg &&
           a.has_box == b.has_box;  // noise and dropouts are drawn per frame
}

bool same_intrinsics(const PinholeIntrinsics& a, const PinholeIntrinsics& b) {
    return a.fx == b.fx && a.fy == b.fy && a.cx == b.cx && a.cy == b.cy;
}

// The noiseless picture of one frame kind, rendered when the cache lacks it.
const FrameCache::Entry& noiseless(FrameCache* cache, int frame_type, int w, int h,
                                   const BoxScene& scene, const PinholeIntrinsics& in) {
    FrameCache::Entry* entry = nullptr;
    for (FrameCache::Entry& e : cache->entries) {
        if (e.frame_type == frame_type) entry = &e;
    }
    if (entry == nullptr) {
        cache->entries.emplace_back();
        entry = &cache->entries.back();
        entry->frame_type = frame_type;
    } else if (entry->width == w && entry->height == h && same_scene(entry->scene, scene) &&
               same_intrinsics(entry->intrinsics, in)) {
        return *entry;
    }
    entry->width = w;
    entry->height = h;
    entry->scene = scene;
    entry->intrinsics = in;
    const size_t count = static_cast<size_t>(w) * h;
    const SceneGeometry geometry = build_geometry(scene);
    if (frame_type == FRAME_TYPE_RGB) {
        entry->values.clear();
        entry->bgr.assign(count * 3, 0);
        cast_image(geometry, in, w, h,
                   [&](size_t i, const SurfaceHit& hit) { shade(hit, &entry->bgr[i * 3]); });
        return *entry;
    }
    entry->bgr.clear();
    entry->values.assign(count, 0.0f);
    cast_image(geometry, in, w, h, [&](size_t i, const SurfaceHit& hit) {
        if (hit.surface == Surface::kNone) return;
        if (frame_type == FRAME_TYPE_DEPTH) {
            entry->values[i] = hit.z;
        } else if (frame_type == FRAME_TYPE_IR) {
            const float metres = hit.range * 0.001f;
            entry->values[i] = reflectivity(hit.surface) * hit.cos_incidence / (metres * metres);
        } else {
            entry->values[i] = hit.range;
        }
    });
    return *entry;
}

// At a depth step a ToF pixel mixes the near and the far return, so the far
// side of the step reads somewhere in between ("trailing" pixels). The trail
// filter removes those pixels; without it they stay.
void trailing_pixels(uint16_t* depth, int w, int h, bool filter, uint32_t seed) {
    std::vector<uint16_t> nearer(static_cast<size_t>(w) * h, 0);  // near side of a step, 0: none
    auto mark = [&](size_t a, size_t b) {
        if (depth[a] == 0 || depth[b] == 0) return;
        const int jump = static_cast<int>(depth[a]) - static_cast<int>(depth[b]);
        if (jump > kEdgeJumpMm) nearer[a] = depth[b];
        if (-jump > kEdgeJumpMm) nearer[b] = depth[a];
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (x + 1 < w) mark(i, i + 1);
            if (y + 1 < h) mark(i, i + w);
        }
    }
    FastRandom random(seed);
    for (size_t i = 0; i < nearer.size(); ++i) {
        if (nearer[i] == 0) continue;
        if (filter) {
            depth[i] = 0;
            continue;
        }
        const float mix = 0.2f + 0.6f * random.uniform();
        depth[i] = to_sample(depth[i] + mix * (static_cast<float>(nearer[i]) - depth[i]));
    }
}

void depth_frame(const std::vector<float>& z, const BoxScene& scene, const SensorSettings& s, int w,
                 int h, uint32_t seed, uint16_t* out) {
    // Shot noise: a longer integration collects more light.
    const float noise = scene.noise_mm / std::sqrt(exposure(s)) * (s.filter ? 0.5f : 1.0f);
    add_depth_noise(z.data(), z.size(), noise, scene.dropout_fraction, seed, out);
    trailing_pixels(out, w, h, s.trail_filter, seed ^ 0x5A5A5A5Au);
}

void ir_frame(const std::vector<float>& amplitude, const SensorSettings& s, uint32_t seed,
              uint16_t* out) {
    FastRandom random(seed);
    const float gain = kAmplitudeAt1m * exposure(s);
    for (size_t i = 0; i < amplitude.size(); ++i) {
        const float jitter = 1.0f + kAmplitudeNoise * random.gaussian();
        out[i] = to_sample(gain * amplitude[i] * jitter);
    }
}

void raw_frame(const std::vector<float>& range, const BoxScene& scene, uint32_t seed,
               uint16_t* out) {
    FastRandom random(seed);
    for (size_t i = 0; i < range.size(); ++i) {
        const float r = range[i] + scene.noise_mm * random.gaussian();
        if (range[i] <= 0.0f || !(r > 0.0f)) {
            out[i] = 0;
            continue;
        }
        const float turns = r * (1.0f / kPhaseWrapMm);
        const float phase = turns - static_cast<float>(static_cast<long>(turns));
        out[i] = to_sample(phase * 4095.0f);
    }
}

void colour_frame(const std::vector<uint8_t>& clean, const SensorSettings& s, int w, int h,
                  uint32_t seed, uint8_t* yuyv) {
    std::vector<uint8_t> bgr(clean.size());
    FastRandom random(seed);
    for (size_t i = 0; i < clean.size(); i += 3) {
        const float grain = kColourNoise * random.gaussian();
        for (size_t c = 0; c < 3; ++c) bgr[i + c] = clamp_byte(clean[i + c] + grain + 0.5f);
    }
    mirror_flip(bgr.data(), w, h, 3, s.mirror, s.flip);
    bgr_to_yuyv(bgr.data(), w, h, yuyv);
}

}  // namespace

void render_frame_set(const BoxScene& scene, const PinholeIntrinsics& base,
                      const SensorSettings& settings, const std::vector<FrameRequest>& frames,
                      uint32_t seed, FrameCache* cache, std::vector<FrameInfo>* infos,
                      std::vector<uint8_t>* samples) {
    FrameCache local;
    if (cache == nullptr) cache = &local;
    infos->clear();
    size_t total = 0;
    for (const FrameRequest& f : frames) {
        infos->push_back({f.frame_type, f.size.height, f.size.width});
        total += static_cast<size_t>(f.size.width) * f.size.height * 2;
    }
    samples->assign(total, 0);

    size_t offset = 0;
    for (const FrameRequest& f : frames) {
        const int w = f.size.width;
        const int h = f.size.height;
        const PinholeIntrinsics in = intrinsics_for_size(base, w, h);
        const uint32_t frame_seed = seed * 4u + static_cast<uint32_t>(f.frame_type);
        const FrameCache::Entry& clean = noiseless(cache, f.frame_type, w, h, scene, in);
        uint8_t* bytes = samples->data() + offset;
        // 16-bit frames are built in their own buffer and copied in, so that
        // no sample is written through a cast byte pointer.
        std::vector<uint16_t> plane(static_cast<size_t>(w) * h, 0);
        switch (f.frame_type) {
            case FRAME_TYPE_DEPTH:
                depth_frame(clean.values, scene, settings, w, h, frame_seed, plane.data());
                break;
            case FRAME_TYPE_IR:
                ir_frame(clean.values, settings, frame_seed, plane.data());
                break;
            case FRAME_TYPE_RAW:
                raw_frame(clean.values, scene, frame_seed, plane.data());
                break;
            case FRAME_TYPE_RGB:
                colour_frame(clean.bgr, settings, w, h, frame_seed, bytes);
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
