// Per-frame cost of the volume measurer once the floor is calibrated.
#include <benchmark/benchmark.h>

#include <iostream>
#include <opencv2/core.hpp>
#include <sstream>

#include "ground_volume/volume_measurer.h"
#include "tests/support/ground_scene.h"

namespace {

// A slightly tilted, noisy floor 1.2 m below the camera with a box standing
// in the measured region.
ground_scene::Frame floor_with_box() {
    const Eigen::Vector3f normal = ground_scene::tilted_normal(0.05);
    ground_scene::Frame frame =
        ground_scene::plane_frame(normal, -1200.0f, ground_scene::default_intrinsics());
    ground_scene::fill_rect(frame, cv::Rect(130, 90, 60, 50), 900);
    ground_scene::add_noise(frame, 5, 1);
    return frame;
}

void BM_ProcessFrameMeasuring(benchmark::State& state) {
    ground_scene::ScopedWorkDir work_dir;  // calibration writes its PLY file here
    std::ostringstream sink;
    std::streambuf* console = std::cout.rdbuf(sink.rdbuf());

    const ground_scene::Frame floor = ground_scene::plane_frame(
        ground_scene::tilted_normal(0.05), -1200.0f, ground_scene::default_intrinsics());
    VolumeMeasurer measurer;
    cv::Mat view;
    while (!measurer.calibrated) {
        if (!measurer.process_frame(floor.data(), &view)) break;
    }

    const ground_scene::Frame frame = floor_with_box();
    for (auto _ : state) {
        measurer.process_frame(frame.data(), &view);
        benchmark::DoNotOptimize(view.data);
        sink.str("");
    }
    std::cout.rdbuf(console);
    state.counters["volume_cm3"] = measurer.volume;
    state.counters["counted_px"] = static_cast<double>(measurer.sel_pixels.size());
}
BENCHMARK(BM_ProcessFrameMeasuring)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
