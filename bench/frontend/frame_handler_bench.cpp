// process_frame_data per frame set: a measured 640x480 depth frame of a
// rendered box, the same with an infrared frame, and a raw frame. No window
// exists, so the cost is building the pictures, not drawing them on screen.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "camera_sim/scene.h"
#include "frontend/frame_handler.h"
#include "frontend/globals.h"
#include "tests/support/frame_sets.h"

namespace {

// The measurer prints a line per frame; keep the benchmark's report readable.
class QuietStdout {
public:
    QuietStdout() {
        std::cout.flush();
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout() {
        std::cout.flush();
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

std::vector<uint16_t> box_depth() {
    return qvsim::render_depth(qvsim::BoxScene{}, qvsim::PinholeIntrinsics{}, 640, 480, 7);
}

void run_sets(benchmark::State& state, FrameSetBuilder& frames, StreamType stream) {
    stream_types[1] = stream;
    device_fps[1] = 30;
    FrameSet* set = frames.set();
    QuietStdout quiet;
    for (auto _ : state) {
        process_frame_data(1, set);
        benchmark::ClobberMemory();
    }
}

void BM_DepthFrameSet(benchmark::State& state) {
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_DEPTH, 640, 480, box_depth());
    run_sets(state, frames, STREAM_TYPE_DEPTH);
}
BENCHMARK(BM_DepthFrameSet)->Unit(benchmark::kMillisecond);

void BM_DepthAndIrFrameSet(benchmark::State& state) {
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_DEPTH, 640, 480, box_depth())
        .add(FRAME_TYPE_IR, 640, 480, ramp_frame(640, 480));
    run_sets(state, frames, STREAM_TYPE_DEPTH_IR);
}
BENCHMARK(BM_DepthAndIrFrameSet)->Unit(benchmark::kMillisecond);

void BM_RawFrameSet(benchmark::State& state) {
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_RAW, 640, 480, ramp_frame(640, 480));
    run_sets(state, frames, STREAM_TYPE_RAW);
}
BENCHMARK(BM_RawFrameSet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
