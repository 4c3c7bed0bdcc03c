#include "camera_sim/ray_cast.h"

#include <cmath>
#include <limits>
#include <utility>

namespace qvsim {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

Vec3 scaled(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 sum(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 diff(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace

SceneGeometry build_geometry(const BoxScene& scene) {
    SceneGeometry g;
    const float tilt = scene.camera_tilt_deg * kDegToRad;
    g.floor_normal = {0.0f, std::sin(tilt), std::cos(tilt)};
    g.floor_origin = {0.0f, 0.0f, scene.floor_distance_mm};
    g.floor_offset = dot(g.floor_normal, g.floor_origin);
    g.floor_axis_u = {1.0f, 0.0f, 0.0f};
    g.floor_axis_v = {0.0f, std::cos(tilt), -std::sin(tilt)};

    g.has_box = scene.has_box && scene.box_length_mm > 0.0f && scene.box_width_mm > 0.0f &&
                scene.box_height_mm > 0.0f;
    const float yaw = scene.box_yaw_deg * kDegToRad;
    g.box_axes[0] =
        sum(scaled(g.floor_axis_u, std::cos(yaw)), scaled(g.floor_axis_v, std::sin(yaw)));
    g.box_axes[1] =
        sum(scaled(g.floor_axis_u, -std::sin(yaw)), scaled(g.floor_axis_v, std::cos(yaw)));
    g.box_axes[2] = scaled(g.floor_normal, -1.0f);
    g.box_base = sum(g.floor_origin, sum(scaled(g.floor_axis_u, scene.box_center_x_mm),
                                         scaled(g.floor_axis_v, scene.box_center_y_mm)));
    g.box_half[0] = 0.5f * scene.box_length_mm;
    g.box_half[1] = 0.5f * scene.box_width_mm;
    g.box_height = scene.box_height_mm;
    return g;
}

SurfaceHit cast_ray(const SceneGeometry& g, float dx, float dy) {
    const Vec3 d{dx, dy, 1.0f};
    const float length = std::sqrt(dot(d, d));
    SurfaceHit hit;

    const float inf = std::numeric_limits<float>::infinity();
    const float denom = dot(g.floor_normal, d);
    float t_floor = denom > 1e-6f ? g.floor_offset / denom : inf;
    if (t_floor <= 0.0f) t_floor = inf;

    int box_axis = -1;
    float t_box = inf;
    if (g.has_box) {
        const Vec3 origin = scaled(g.box_base, -1.0f);  // camera centre relative to the box
        const float lo[3] = {-g.box_half[0], -g.box_half[1], 0.0f};
        const float hi[3] = {g.box_half[0], g.box_half[1], g.box_height};
        float t_enter = -inf;
        float t_exit = inf;
        int enter_axis = -1;
        bool missed = false;
        for (int i = 0; i < 3 && !missed; ++i) {
            const float o = dot(origin, g.box_axes[i]);
            const float v = dot(d, g.box_axes[i]);
            if (std::fabs(v) < 1e-9f) {
                missed = o < lo[i] || o > hi[i];
                continue;
            }
            float t1 = (lo[i] - o) / v;
            float t2 = (hi[i] - o) / v;
            if (t1 > t2) std::swap(t1, t2);
            if (t1 > t_enter) {
                t_enter = t1;
                enter_axis = i;
            }
            if (t2 < t_exit) t_exit = t2;
        }
        if (!missed && enter_axis >= 0 && t_enter <= t_exit && t_enter > 0.0f) {
            t_box = t_enter;
            box_axis = enter_axis;
        }
    }

    if (t_box < t_floor) {
        hit.z = t_box;
        hit.range = t_box * length;
        hit.cos_incidence = std::fabs(dot(g.box_axes[box_axis], d)) / length;
        hit.surface = box_axis == 2 ? Surface::kBoxTop : Surface::kBoxSide;
    } else if (t_floor < inf) {
        hit.z = t_floor;
        hit.range = t_floor * length;
        hit.cos_incidence = denom / length;
        const Vec3 on_floor = diff(scaled(d, t_floor), g.floor_origin);
        hit.tex_u = dot(on_floor, g.floor_axis_u);
        hit.tex_v = dot(on_floor, g.floor_axis_v);
        hit.surface = Surface::kFloor;
    }
    return hit;
}

}  // namespace qvsim
