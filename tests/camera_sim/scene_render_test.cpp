// The scene renderer that other subsystems' tests use for boxes of known size and pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "camera_sim/scene.h"

namespace {

const qvsim::PinholeIntrinsics kIntrinsics;

qvsim::BoxScene noiseless(qvsim::BoxScene scene) {
    scene.noise_mm = 0.0f;
    scene.dropout_fraction = 0.0f;
    return scene;
}

uint16_t at(const std::vector<uint16_t>& depth, int x, int y) { return depth[y * 640 + x]; }

TEST(SceneRender, FlatCameraSeesBoxTopAndFloorAtTheirDistances) {
    qvsim::BoxScene scene = noiseless(qvsim::BoxScene());
    scene.camera_tilt_deg = 0.0f;
    scene.box_yaw_deg = 0.0f;
    const std::vector<uint16_t> depth = qvsim::render_depth(scene, kIntrinsics, 640, 480, 1);
    ASSERT_EQ(depth.size(), 640u * 480u);
    EXPECT_EQ(at(depth, 323, 231), 950);
    EXPECT_EQ(at(depth, 20, 20), 1200);
    // The top face spans length x width at 950 mm: 400 mm = fx * 400 / 950 pixels.
    int top_columns = 0;
    for (int x = 0; x < 640; ++x) top_columns += at(depth, x, 231) == 950;
    EXPECT_NEAR(top_columns, 506.426 * 400 / 950, 1.5);
    int top_rows = 0;
    for (int y = 0; y < 480; ++y) top_rows += at(depth, 323, y) == 950;
    EXPECT_NEAR(top_rows, 506.605 * 300 / 950, 1.5);
}

TEST(SceneRender, DefaultCameraSceneShowsOneSideFace) {
    const std::vector<uint16_t> depth =
        qvsim::render_depth(noiseless(qvsim::default_camera_scene()), kIntrinsics, 640, 480, 1);
    EXPECT_NEAR(at(depth, 323, 231), 946, 2);
    // Below the top face, the near side face climbs from the top edge towards the floor.
    int side = 0;
    for (int y = 232; y < 480; ++y) {
        const int d = at(depth, 323, y);
        side += d > 990 && d < 1100;
    }
    EXPECT_GE(side, 2);
    // The box stays well inside the frame: the border shows floor only.
    for (int x = 0; x < 640; x += 7) {
        EXPECT_GT(at(depth, x, 5), 1100);
        EXPECT_GT(at(depth, x, 474), 1050);
    }
}

TEST(SceneRender, NoiseAndDropoutsFollowTheSeed) {
    const qvsim::BoxScene scene;
    const std::vector<uint16_t> a = qvsim::render_depth(scene, kIntrinsics, 640, 480, 7);
    const std::vector<uint16_t> b = qvsim::render_depth(scene, kIntrinsics, 640, 480, 7);
    const std::vector<uint16_t> c = qvsim::render_depth(scene, kIntrinsics, 640, 480, 8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    const auto zeros = std::count(a.begin(), a.end(), 0);
    EXPECT_NEAR(static_cast<double>(zeros), 0.002 * 640 * 480, 150);
}

TEST(SceneRender, EmptySceneAndBadSizes) {
    qvsim::BoxScene scene = noiseless(qvsim::BoxScene());
    scene.has_box = false;
    const std::vector<uint16_t> depth = qvsim::render_depth(scene, kIntrinsics, 64, 48, 1);
    ASSERT_EQ(depth.size(), 64u * 48u);
    EXPECT_GT(*std::min_element(depth.begin(), depth.end()), 1100);
    EXPECT_TRUE(qvsim::render_depth(scene, kIntrinsics, 0, 48, 1).empty());
    qvsim::render_depth(scene, kIntrinsics, 64, 48, 1, nullptr);  // ignored, no crash
}

}  // namespace
