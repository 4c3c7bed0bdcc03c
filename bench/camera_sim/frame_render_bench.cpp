// Cost of one simulated frame, which the stand-in renders on every poll.
#include <benchmark/benchmark.h>

#include <vector>

#include "camera_sim/frame_render.h"
#include "camera_sim/scene.h"

namespace {

void BM_RenderDepth640x480(benchmark::State& state) {
    const qvsim::BoxScene scene = qvsim::default_camera_scene();
    std::vector<uint16_t> depth(640 * 480);
    uint32_t seed = 0;
    for (auto _ : state) {
        qvsim::render_depth(scene, qvsim::PinholeIntrinsics(), 640, 480, ++seed, depth.data());
        benchmark::DoNotOptimize(depth.data());
    }
}
BENCHMARK(BM_RenderDepth640x480)->Unit(benchmark::kMillisecond);

// Frame sets as the streams deliver them: depth; depth + infrared; depth +
// infrared + 1280x720 colour.
void BM_RenderFrameSet(benchmark::State& state) {
    std::vector<qvsim::FrameRequest> frames = {{FRAME_TYPE_DEPTH, {640, 480}}};
    if (state.range(0) >= 2) frames.push_back({FRAME_TYPE_IR, {640, 480}});
    if (state.range(0) >= 3) frames.push_back({FRAME_TYPE_RGB, {1280, 720}});
    std::vector<FrameInfo> infos;
    std::vector<uint8_t> samples;
    qvsim::FrameCache cache;
    uint32_t seed = 0;
    for (auto _ : state) {
        qvsim::render_frame_set(qvsim::default_camera_scene(), qvsim::PinholeIntrinsics(),
                                qvsim::SensorSettings(), frames, ++seed, &cache, &infos, &samples);
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(BM_RenderFrameSet)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
