// Per-frame cost of the whole box measurement (prepare_depth_frame followed
// by measure_box) on rendered frames of a box seen straight down and tilted.
#include <benchmark/benchmark.h>

#include <vector>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"

namespace {

constexpr int kFrames = 8;  // noise differs per frame, as from the camera

std::vector<std::vector<uint16_t>> render_frames(const BoxMeasurer& m,
                                                 const qvsim::BoxScene& scene) {
    std::vector<std::vector<uint16_t>> frames;
    for (uint32_t seed = 1; seed <= kFrames; ++seed)
        frames.push_back(boxtest::render(m, scene, seed));
    return frames;
}

void measure_frames(benchmark::State& state, const qvsim::BoxScene& scene) {
    BoxMeasurer m;
    const auto frames = render_frames(m, scene);
    cv::Mat view;
    size_t next = 0;
    int64_t measured = 0;
    for (auto _ : state) {
        boxtest::QuietConsole quiet;
        m.prepare_depth_frame(frames[next].data(), view);
        measured += m.measure_box(view);
        benchmark::DoNotOptimize(view.data);
        next = (next + 1) % frames.size();
    }
    state.counters["measured"] =
        benchmark::Counter(static_cast<double>(measured) / static_cast<double>(state.iterations()));
}

void BM_WholeFrameStraightDown(benchmark::State& state) {
    qvsim::BoxScene scene = boxtest::straight_down_scene(1.5f);
    scene.dropout_fraction = 0.002f;
    measure_frames(state, scene);
}
BENCHMARK(BM_WholeFrameStraightDown)->Unit(benchmark::kMillisecond);

void BM_WholeFrameDefaultScene(benchmark::State& state) {
    measure_frames(state, qvsim::BoxScene());
}
BENCHMARK(BM_WholeFrameDefaultScene)->Unit(benchmark::kMillisecond);

// The scene the stand-in camera shows unless told otherwise.
void BM_WholeFrameCameraScene(benchmark::State& state) {
    measure_frames(state, qvsim::default_camera_scene());
}
BENCHMARK(BM_WholeFrameCameraScene)->Unit(benchmark::kMillisecond);

void BM_WholeFrameTiltedSideFace(benchmark::State& state) {
    qvsim::BoxScene scene = boxtest::tilted_scene(1.5f);
    scene.camera_tilt_deg = 10.0f;
    scene.dropout_fraction = 0.002f;
    measure_frames(state, scene);
}
BENCHMARK(BM_WholeFrameTiltedSideFace)->Unit(benchmark::kMillisecond);

// The height stage alone, on the scene's true top face.
void BM_HeightStageTilted(benchmark::State& state) {
    BoxMeasurer m;
    qvsim::BoxScene scene = boxtest::tilted_scene(1.5f);
    scene.camera_tilt_deg = 10.0f;
    boxtest::load_true_top_face(m, scene, 1);
    for (auto _ : state) {
        boxtest::QuietConsole quiet;
        benchmark::DoNotOptimize(m.cal_box_height());
    }
}
BENCHMARK(BM_HeightStageTilted)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
