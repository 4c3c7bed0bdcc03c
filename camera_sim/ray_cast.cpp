/*
 * Builds the box-on-floor scene in camera coordinates and intersects pixel rays with it
 * analytically. build_geometry turns distances and angles into a floor plane with texture axes and
 * an oriented box. cast tests the box with slabs and keeps it only when it is nearer than the
 * floor. box_pixel_bounds narrows the columns and rows where cast_row must run that full cast;
 * elsewhere cast_row uses a cheaper floor-only formula. Rays are (dx, dy, 1), so the ray parameter
 * t equals depth.
 */
#include "camera_sim/ray_cast.h"

#include <algorithm>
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
    // Tilt turns the floor about the x axis, and floor_axis_v is perpendicular to this normal. At
    // tilt 0 the floor is the plane z = floor_distance_mm.
    g.floor_normal = {0.0f, std::sin(tilt), std::cos(tilt)};
    g.floor_origin = {0.0f, 0.0f, scene.floor_distance_mm};
    g.floor_offset = dot(g.floor_normal, g.floor_origin);
    g.floor_axis_u = {1.0f, 0.0f, 0.0f};
    g.floor_axis_v = {0.0f, std::cos(tilt), -std::sin(tilt)};

    g.has_box = scene.has_box && scene.box_length_mm > 0.0f && scene.box_width_mm > 0.0f &&
                scene.box_height_mm > 0.0f;
    const float yaw = scene.box_yaw_deg * kDegToRad;
    // Yaw turns the length and width axes within the floor plane. The third axis is the negated
    // normal, so height grows towards the camera.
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

namespace {

SurfaceHit floor_hit(const SceneGeometry& g, const Vec3& d, float length, float denom, float t) {
    SurfaceHit hit;
    hit.z = t;
    // Because d.z is 1, t is the depth, and t times the ray length is the distance. The unit
    // normal makes denom / length the cosine.
    hit.range = t * length;
    hit.cos_incidence = denom / length;
    const Vec3 on_floor = diff(scaled(d, t), g.floor_origin);
    hit.tex_u = dot(on_floor, g.floor_axis_u);
    hit.tex_v = dot(on_floor, g.floor_axis_v);
    hit.surface = Surface::kFloor;
    return hit;
}

// Entry distance along d into the box (slab method), with the axis of the
// entered face; false when the ray misses or starts inside.
bool box_entry(const SceneGeometry& g, const Vec3& d, float* t, int* axis) {
    const float inf = std::numeric_limits<float>::infinity();
    const Vec3 origin = scaled(g.box_base, -1.0f);  // camera centre relative to the box
    // Box coordinates run from -half to +half along length and width, and from 0 to box_height
    // along the up axis.
    const float lo[3] = {-g.box_half[0], -g.box_half[1], 0.0f};
    const float hi[3] = {g.box_half[0], g.box_half[1], g.box_height};
    float t_enter = -inf;
    float t_exit = inf;
    int enter_axis = -1;
    for (int i = 0; i < 3; ++i) {
        const float o = dot(origin, g.box_axes[i]);
        const float v = dot(d, g.box_axes[i]);
        // A ray parallel to a slab can only hit if the camera lies between that slab's faces.
        if (std::fabs(v) < 1e-9f) {
            if (o < lo[i] || o > hi[i]) return false;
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
    // Misses if the slab intervals don't overlap, or if the entry lies at or behind the camera
    // (this includes a camera inside the box).
    if (enter_axis < 0 || t_enter > t_exit || t_enter <= 0.0f) return false;
    *t = t_enter;
    *axis = enter_axis;
    return true;
}

SurfaceHit cast(const SceneGeometry& g, float dx, float dy, bool with_box) {
    const Vec3 d{dx, dy, 1.0f};
    const float length = std::sqrt(dot(d, d));
    const float inf = std::numeric_limits<float>::infinity();
    const float denom = dot(g.floor_normal, d);
    // A hit at or behind the camera counts as no floor.
    float t_floor = denom > 1e-6f ? g.floor_offset / denom : inf;
    if (t_floor <= 0.0f) t_floor = inf;

    float t_box = inf;
    int axis = 0;
    // The box wins only when entered before the floor. Its hits leave tex_u and tex_v at 0.
    if (with_box && g.has_box && box_entry(g, d, &t_box, &axis) && t_box < t_floor) {
        SurfaceHit hit;
        hit.z = t_box;
        hit.range = t_box * length;
        hit.cos_incidence = std::fabs(dot(g.box_axes[axis], d)) / length;
        hit.surface = axis == 2 ? Surface::kBoxTop : Surface::kBoxSide;
        return hit;
    }
    if (t_floor < inf) return floor_hit(g, d, length, denom, t_floor);
    return SurfaceHit();
}

}  // namespace

SurfaceHit cast_ray(const SceneGeometry& g, float dx, float dy) { return cast(g, dx, dy, true); }

PixelBounds box_pixel_bounds(const SceneGeometry& g, const PinholeIntrinsics& in, int width,
                             int height) {
    PixelBounds none;
    // With no box the bounds are all zero, so no column is box-tested.
    if (!g.has_box) return none;
    PixelBounds all{0, 0, width, height};
    float x_min = std::numeric_limits<float>::infinity();
    float y_min = x_min;
    float x_max = -x_min;
    float y_max = -x_min;
    for (int corner = 0; corner < 8; ++corner) {
        const float a = (corner & 1) ? g.box_half[0] : -g.box_half[0];
        const float b = (corner & 2) ? g.box_half[1] : -g.box_half[1];
        const float c = (corner & 4) ? g.box_height : 0.0f;
        const Vec3 p = sum(
            g.box_base,
            sum(scaled(g.box_axes[0], a), sum(scaled(g.box_axes[1], b), scaled(g.box_axes[2], c))));
        if (p.z < 1.0f) return all;  // a corner at or behind the camera: no cheap bound
        const float x = p.x / p.z * in.fx + in.cx;
        const float y = p.y / p.z * in.fy + in.cy;
        x_min = std::min(x_min, x);
        x_max = std::max(x_max, x);
        y_min = std::min(y_min, y);
        y_max = std::max(y_max, y);
    }
    // The box is convex, so its picture lies inside its corners' pictures;
    // two pixels of margin cover rounding.
    auto clamp_to = [](float value, int limit) {
        return static_cast<int>(std::min(std::max(value, 0.0f), static_cast<float>(limit)));
    };
    PixelBounds out;
    out.x0 = clamp_to(std::floor(x_min) - 2.0f, width);
    // The upper bounds are exclusive: x_max 100.2 gives x1 = 104, which covers columns up to 103.
    out.x1 = clamp_to(std::ceil(x_max) + 3.0f, width);
    out.y0 = clamp_to(std::floor(y_min) - 2.0f, height);
    out.y1 = clamp_to(std::ceil(y_max) + 3.0f, height);
    return out;
}

void cast_row(const SceneGeometry& g, const float* dx, int count, float dy, int box_x0, int box_x1,
              SurfaceHit* out) {
    // Along a row only dx changes, so the floor terms reduce to a few products.
    const Vec3& n = g.floor_normal;
    // denom is dot(n, (x, dy, 1)) = n.x*x + row_denom. The texture dot products split the same
    // way, so a floor pixel costs a few multiplies and one sqrt.
    const float row_denom = n.y * dy + n.z;
    const Vec3& au = g.floor_axis_u;
    const Vec3& av = g.floor_axis_v;
    const float row_u = au.y * dy + au.z;
    const float row_v = av.y * dy + av.z;
    const float origin_u = dot(g.floor_origin, au);
    const float origin_v = dot(g.floor_origin, av);
    const float dy2_1 = dy * dy + 1.0f;
    for (int u = 0; u < count; ++u) {
        if (u >= box_x0 && u < box_x1) {
            out[u] = cast(g, dx[u], dy, true);
            continue;
        }
        SurfaceHit& hit = out[u];
        const float x = dx[u];
        const float denom = n.x * x + row_denom;
        const float t = g.floor_offset / denom;
        // These checks come after the division, where a near-zero denom can make t infinite or
        // NaN. The negated tests reject both and give the same empty hit as cast.
        if (!(denom > 1e-6f) || !(t > 0.0f)) {
            hit = SurfaceHit();
            continue;
        }
        const float length = std::sqrt(x * x + dy2_1);
        hit.z = t;
        hit.range = t * length;
        hit.cos_incidence = denom / length;
        hit.tex_u = t * (au.x * x + row_u) - origin_u;
        hit.tex_v = t * (av.x * x + row_v) - origin_v;
        hit.surface = Surface::kFloor;
    }
}

}  // namespace qvsim
