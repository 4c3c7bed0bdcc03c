// Per-frame cost of the box measurer on rendered 640x480 boxes: frame
// preparation with back-projection, and the measurement up to length and
// width (plane fit, edge lines, corners).
#include <benchmark/benchmark.h>

#include <vector>

#include "box_measure/box_measurer.h"
#include "camera_sim/scene.h"
#include "geometry/plane_fit.h"
#include "tests/support/box_height_scene.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::vector<uint16_t> rendered_box(const BoxMeasurer& m, float yaw, uint32_t seed) {
    qvsim::BoxScene scene;
    scene.box_yaw_deg = yaw;
    return qvsim::render_depth(scene, boxtest::sim_intrinsics(m), kWidth, kHeight, seed);
}

// Preparation of a rendered frame, alone or followed by the back-projection
// that measure_box starts with.
void prepare_frames(benchmark::State& state, bool back_project) {
    BoxMeasurer m;
    const std::vector<uint16_t> frame = rendered_box(m, 8.0f, 1);
    cv::Mat view;
    for (auto _ : state) {
        m.prepare_depth_frame(frame.data(), view);
        if (back_project) m.depth_to_points();
        benchmark::DoNotOptimize(view.data);
        benchmark::DoNotOptimize(m.all_points.data());
    }
}

void BM_PrepareDepthFrame(benchmark::State& state) { prepare_frames(state, false); }
BENCHMARK(BM_PrepareDepthFrame)->Unit(benchmark::kMillisecond);

void BM_PrepareAndBackProject(benchmark::State& state) { prepare_frames(state, true); }
BENCHMARK(BM_PrepareAndBackProject)->Unit(benchmark::kMillisecond);

void BM_MeasureToLengthAndWidth(benchmark::State& state) {
    const boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    const std::vector<uint16_t> frame = rendered_box(m, static_cast<float>(state.range(0)), 2);
    cv::Mat view;
    // The stages leave the kept frame and its gradient image as they are, so
    // one preparation serves every iteration.
    m.prepare_depth_frame(frame.data(), view);
    const boxtest::QuietConsole quiet;
    bool ok = true;
    for (auto _ : state) {
        m.depth_to_points();
        m.center_row_begin = kHeight / 2 - 15;
        m.center_row_end = kHeight / 2 + 15;
        m.center_col_begin = kWidth / 2 - 15;
        m.center_col_end = kWidth / 2 + 15;
        ok = m.select_points_by_center() && m.fit_top_plane(5) && m.cal_box_length_width() && ok;
    }
    if (!ok) state.SkipWithError("measurement failed on the rendered box");
}
BENCHMARK(BM_MeasureToLengthAndWidth)->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);

// The plane fit's hot loop at its largest: a whole-frame grid of 19,200
// points, half of them off the plane, so no candidate stops the search early.
std::vector<Eigen::Vector3f> half_off_plane_grid() {
    cv::RNG rng(3);
    std::vector<Eigen::Vector3f> points;
    for (int r = 0; r < kHeight; r += 4) {
        for (int c = 0; c < kWidth; c += 4) {
            const float z =
                (points.size() % 2) ? 1000.0f + rng.gaussian(2.0) : rng.uniform(500.0f, 1500.0f);
            points.emplace_back(static_cast<float>(c - 320), static_cast<float>(r - 240), z);
        }
    }
    return points;
}

void BM_RansacPlaneSearchFullGrid(benchmark::State& state) {
    const boxtest::FixedSeedClock clock;
    const std::vector<Eigen::Vector3f> points = half_off_plane_grid();
    std::vector<Eigen::Vector3f> inliers;
    inliers.reserve(points.size());
    const boxtest::QuietConsole quiet;
    for (auto _ : state) {
        float mean = 0;
        int count = 0;
        geom::ransac_plane_search(points, 100, 20.0f, &mean, true, Eigen::Vector3f(0, 0, 1),
                                  inliers, count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_RansacPlaneSearchFullGrid)->Unit(benchmark::kMillisecond);

// The same search through the measurer, with the least-squares refit of the
// accepted candidate's inliers.
void BM_RansacPlaneFittingFullGrid(benchmark::State& state) {
    const boxtest::FixedSeedClock clock;
    const std::vector<Eigen::Vector3f> points = half_off_plane_grid();
    BoxMeasurer m;
    const boxtest::QuietConsole quiet;
    for (auto _ : state) {
        float mean = 0;
        benchmark::DoNotOptimize(m.ransacPlaneFitting(points, 100, 20.0f, &mean, true));
    }
}
BENCHMARK(BM_RansacPlaneFittingFullGrid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
