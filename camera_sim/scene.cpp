#include "camera_sim/scene.h"

#include <cmath>

#include "camera_sim/fast_random.h"
#include "camera_sim/ray_cast.h"

namespace qvsim {

void add_depth_noise(const float* z, size_t count, float noise_mm, float dropout_fraction,
                     uint32_t seed, uint16_t* out) {
    FastRandom random(seed);
    const float noise = noise_mm > 0.0f ? noise_mm : 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t bits = random.next();
        const bool lost =
            z[i] <= 0.0f || FastRandom::uniform_from_high_bits(bits) < dropout_fraction;
        out[i] = lost ? 0 : depth_sample(z[i] + noise * FastRandom::gaussian_from_bits(bits));
    }
}

void render_depth(const BoxScene& scene, const PinholeIntrinsics& in, int width, int height,
                  uint32_t seed, uint16_t* out) {
    if (out == nullptr || width <= 0 || height <= 0) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<float> z(count, 0.0f);
    cast_image(build_geometry(scene), in, width, height,
               [&](size_t i, const SurfaceHit& hit) { z[i] = hit.z; });
    add_depth_noise(z.data(), count, scene.noise_mm, scene.dropout_fraction, seed, out);
}

std::vector<uint16_t> render_depth(const BoxScene& scene, const PinholeIntrinsics& in, int width,
                                   int height, uint32_t seed) {
    if (width <= 0 || height <= 0) return {};
    std::vector<uint16_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    render_depth(scene, in, width, height, seed, out.data());
    return out;
}

BoxScene default_camera_scene() {
    BoxScene scene;
    // The camera must stand beyond the box's footprint edge for a side face
    // to show: 1200 mm * sin(9 deg) = 188 mm > ~176 mm half extent after yaw.
    // Not much further: the strongest depth edge then moves from the top
    // edge to the crease at the floor and the measured width grows with it.
    scene.camera_tilt_deg = 9.0f;
    return scene;
}

}  // namespace qvsim
