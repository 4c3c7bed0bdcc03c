// Per-frame cost of the person counter's process() with 0, 1 and 4 persons
// in view; built once per profile.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/person_counter/frame_ring.h"
#include "person_counter/interface.h"
#include "tests/support/person_scene.h"

namespace {

// Positions sit at 30 % and 70 % of the frame's height and width, one per quadrant, and the first
// n are returned, so n must lie in 0..4. For a height of 240 the rows are 72 and 168.
std::vector<person_scene::Person> persons_in_view(int n) {
    const auto spec = person_scene::profile_spec();
    const int h = spec.height;
    const int w = spec.width;
    const std::vector<person_scene::Person> all = {{h * 3 / 10, w * 3 / 10},
                                                   {h * 3 / 10, w * 7 / 10},
                                                   {h * 7 / 10, w * 3 / 10},
                                                   {h * 7 / 10, w * 7 / 10}};
    return std::vector<person_scene::Person>(all.begin(), all.begin() + n);
}

void BM_process(benchmark::State& state) {
    const auto spec = person_scene::profile_spec();
    // Each run renders one frame, and the ring hands out fresh copies of it because process writes
    // into the frame it is given.
    bench::FrameRing frames(
        {person_scene::render(spec, persons_in_view(static_cast<int>(state.range(0))))});
    // Static, so one counter serves the 0, 1 and 4 persons runs alike and carries whatever it
    // tracks from one run into the next. It is never destroyed.
    static Interface* counter = Interface::CreateInterface();
    int in = 0;
    int out = 0;
#if defined(PERSON_COUNTER_CONSOLE)
    cv::Mat view;
#endif
    for (auto _ : state) {
        std::vector<std::uint16_t>& frame = frames.next(state);
#if defined(PERSON_COUNTER_CONSOLE)
        benchmark::DoNotOptimize(counter->process(frame.data(), in, out, view));
#else
        benchmark::DoNotOptimize(counter->process(frame.data(), in, out));
#endif
    }
    state.SetLabel(std::to_string(spec.width) + "x" + std::to_string(spec.height));
}

BENCHMARK(BM_process)->ArgName("persons")->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
