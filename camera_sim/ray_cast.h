// Analytic ray casting of the box-on-floor scene. Every image the stand-in
// camera delivers (depth, infrared, raw, colour) starts from these hits, so
// the frames of one set agree with each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera_sim/scene.h"

namespace qvsim {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The scene in camera coordinates (x right, y down, z along the optical axis,
// millimetres), prepared once per frame.
struct SceneGeometry {
    Vec3 floor_normal;          // unit, pointing from the camera towards the floor
    float floor_offset = 0.0f;  // floor: dot(floor_normal, P) == floor_offset
    Vec3 floor_axis_u;          // two unit axes in the floor plane, for texture
    Vec3 floor_axis_v;
    Vec3 floor_origin;  // where the optical axis meets the floor
    bool has_box = false;
    Vec3 box_base;     // centre of the box's footprint
    Vec3 box_axes[3];  // length, width, up (towards the camera)
    float box_half[2] = {0.0f, 0.0f};
    float box_height = 0.0f;
};

SceneGeometry build_geometry(const BoxScene& scene);

enum class Surface : uint8_t { kNone = 0, kFloor = 1, kBoxTop = 2, kBoxSide = 3 };

struct SurfaceHit {
    float z = 0.0f;      // depth along the optical axis, mm (0 when nothing is hit)
    float range = 0.0f;  // distance from the camera centre, mm
    float cos_incidence = 0.0f;
    float tex_u = 0.0f;  // floor coordinates of the hit, mm (floor hits only)
    float tex_v = 0.0f;
    Surface surface = Surface::kNone;
};

// Hit of the ray through (dx, dy, 1).
SurfaceHit cast_ray(const SceneGeometry& geometry, float dx, float dy);

// Columns [x0, x1) and rows [y0, y1) outside which a pinhole image sees no
// box, so that those pixels need the floor only.
struct PixelBounds {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};
PixelBounds box_pixel_bounds(const SceneGeometry& geometry, const PinholeIntrinsics& in, int width,
                             int height);

// Hits of one image row: ray directions dx[0..count) at height dy; the box is
// tested only for columns in [box_x0, box_x1).
void cast_row(const SceneGeometry& geometry, const float* dx, int count, float dy, int box_x0,
              int box_x1, SurfaceHit* out);

// Millimetres to a 16-bit depth sample, 0 (no return) below 1 mm.
inline uint16_t depth_sample(float z_mm) {
    const float z = z_mm + 0.5f;
    if (!(z >= 1.0f)) return 0;
    return z >= 65535.0f ? 65535 : static_cast<uint16_t>(z);
}

// Depth samples from noiseless depths (0: nothing hit): Gaussian noise and
// dropouts drawn from `seed`.
void add_depth_noise(const float* z, size_t count, float noise_mm, float dropout_fraction,
                     uint32_t seed, uint16_t* out);

// Calls visit(index, hit) for every pixel of a width x height pinhole image,
// row-major, without keeping more than a row of hits.
template <typename Visit>
void cast_image(const SceneGeometry& geometry, const PinholeIntrinsics& in, int width, int height,
                Visit visit) {
    if (width <= 0 || height <= 0 || in.fx == 0.0f || in.fy == 0.0f) return;
    std::vector<float> dx(static_cast<size_t>(width));
    for (int u = 0; u < width; ++u) dx[u] = (static_cast<float>(u) - in.cx) / in.fx;
    const PixelBounds box = box_pixel_bounds(geometry, in, width, height);
    std::vector<SurfaceHit> row(static_cast<size_t>(width));
    size_t index = 0;
    for (int v = 0; v < height; ++v) {
        const float dy = (static_cast<float>(v) - in.cy) / in.fy;
        const bool box_rows = v >= box.y0 && v < box.y1;
        cast_row(geometry, dx.data(), width, dy, box_rows ? box.x0 : 0, box_rows ? box.x1 : 0,
                 row.data());
        for (int u = 0; u < width; ++u, ++index) visit(index, row[u]);
    }
}

}  // namespace qvsim
