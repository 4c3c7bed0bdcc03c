/*
 * Builds box scenes for the simulated camera and loads them into a BoxMeasurer. Frames are
 * rendered at the measurer's size and intrinsics. load_rendered_points runs the measurer's own
 * frame preparation and point conversion; load_true_top_face then overwrites plane and corners
 * with values computed from the scene geometry. FixedSeedClock points the seed clock at a fixed
 * value until it is destroyed.
 */
#include "tests/support/box_height_scene.h"

#include <opencv2/core.hpp>

#include "camera_sim/ray_cast.h"
#include "geometry/seed_clock.h"

namespace boxtest {
namespace {

// Shared by every FixedSeedClock; the most recently constructed one decides the value fixed_source
// returns.
int64_t fixed_seconds = 0;
int64_t fixed_source() { return fixed_seconds; }

// The default box, no dropouts, the camera tilted by tilt_deg.
qvsim::BoxScene scene_at_tilt(float tilt_deg, float noise_mm) {
    qvsim::BoxScene scene;
    scene.camera_tilt_deg = tilt_deg;
    scene.noise_mm = noise_mm;
    scene.dropout_fraction = 0.0f;
    return scene;
}

}  // namespace

qvsim::PinholeIntrinsics sim_intrinsics(const BoxMeasurer& m) {
    qvsim::PinholeIntrinsics in;
    in.fx = m.intrinsics.fx;
    in.fy = m.intrinsics.fy;
    in.cx = m.intrinsics.cx;
    in.cy = m.intrinsics.cy;
    return in;
}

std::vector<uint16_t> render(const BoxMeasurer& m, const qvsim::BoxScene& scene, uint32_t seed) {
    return qvsim::render_depth(scene, sim_intrinsics(m), m.width, m.height, seed);
}

void load_rendered_points(BoxMeasurer& m, const qvsim::BoxScene& scene, uint32_t seed) {
    const std::vector<uint16_t> depth = render(m, scene, seed);
    cv::Mat view;
    m.prepare_depth_frame(depth.data(), view);
    m.depth_to_points();
}

void load_true_top_face(BoxMeasurer& m, const qvsim::BoxScene& scene, uint32_t seed) {
    load_rendered_points(m, scene, seed);

    const qvsim::SceneGeometry g = qvsim::build_geometry(scene);
    const qvsim::Vec3& n = g.floor_normal;  // away from the camera, like the top-face normal
    const qvsim::Vec3& up = g.box_axes[2];
    // The top-face centre: the box base moved box_height along the box's up axis, box_axes[2].
    const qvsim::Vec3 top{g.box_base.x + up.x * g.box_height, g.box_base.y + up.y * g.box_height,
                          g.box_base.z + up.z * g.box_height};
    m.plane.normal = Eigen::Vector3f(n.x, n.y, n.z);
    // The plane satisfies n·x + d = 0 at the top centre, so d = -n·top.
    m.plane.d = -qvsim::dot(n, top);

    // The signs walk around the face, (+,+), (-,+), (-,-), (+,-), so consecutive corners share an
    // edge.
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    m.top_corners.clear();
    m.top_corners_3d.clear();
    for (const auto& s : signs) {
        const float a = s[0] * g.box_half[0];
        const float b = s[1] * g.box_half[1];
        const cv::Point3f p(top.x + a * g.box_axes[0].x + b * g.box_axes[1].x,
                            top.y + a * g.box_axes[0].y + b * g.box_axes[1].y,
                            top.z + a * g.box_axes[0].z + b * g.box_axes[1].z);
        m.top_corners_3d.push_back(p);
        // Pinhole projection: with x = 100, z = 1000, fx = 500 and cx = 320, u = 0.1 * 500 + 320 =
        // 370.
        m.top_corners.emplace_back(p.x / p.z * m.intrinsics.fx + m.intrinsics.cx,
                                   p.y / p.z * m.intrinsics.fy + m.intrinsics.cy);
    }
}

qvsim::BoxScene straight_down_scene(float noise_mm) { return scene_at_tilt(0.0f, noise_mm); }

qvsim::BoxScene tilted_scene(float noise_mm) { return scene_at_tilt(20.0f, noise_mm); }

qvsim::BoxScene scene_of(const SceneSpec& spec) {
    qvsim::BoxScene scene;
    scene.box_length_mm = spec.length_mm;
    scene.box_width_mm = spec.width_mm;
    scene.box_height_mm = spec.height_mm;
    scene.floor_distance_mm = spec.floor_mm;
    scene.box_yaw_deg = spec.yaw_deg;
    scene.camera_tilt_deg = spec.tilt_deg;
    scene.noise_mm = spec.noise_mm;
    scene.dropout_fraction = spec.dropout_fraction;
    return scene;
}

FixedSeedClock::FixedSeedClock(int64_t seconds) {
    fixed_seconds = seconds;
    geom::set_seed_seconds_source(fixed_source);
}

// Clears the source on destruction, so the fixed value is in force only while the clock lives.
FixedSeedClock::~FixedSeedClock() { geom::set_seed_seconds_source(nullptr); }

}  // namespace boxtest
