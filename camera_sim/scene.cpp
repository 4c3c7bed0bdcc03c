#include "camera_sim/scene.h"

#include <cmath>

#include "camera_sim/fast_random.h"
#include "camera_sim/ray_cast.h"

namespace qvsim {

void render_depth(const BoxScene& scene, const PinholeIntrinsics& in, int width, int height,
                  uint32_t seed, uint16_t* out) {
    if (out == nullptr || width <= 0 || height <= 0) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) out[i] = 0;
    FastRandom random(seed);
    const float noise = scene.noise_mm > 0.0f ? scene.noise_mm : 0.0f;
    const float dropout = scene.dropout_fraction;
    cast_image(build_geometry(scene), in, width, height, [&](size_t i, const SurfaceHit& hit) {
        const float jitter = noise * random.gaussian();
        if (hit.surface == Surface::kNone || random.uniform() < dropout) return;
        out[i] = depth_sample(hit.z + jitter);
    });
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
    // to show: 1200 mm * sin(10 deg) = 208 mm > ~176 mm half extent after yaw.
    scene.camera_tilt_deg = 10.0f;
    return scene;
}

}  // namespace qvsim
