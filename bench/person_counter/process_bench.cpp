// Per-frame cost of the person counter's process() with 0, 1 and 4 persons
// in view; built once per profile.
#include <benchmark/benchmark.h>

#include <vector>

#include "person_counter/interface.h"
#include "tests/support/person_scene.h"

namespace {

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
    const std::vector<std::uint16_t> scene =
        person_scene::render(spec, persons_in_view(static_cast<int>(state.range(0))));
    static Interface* counter = Interface::CreateInterface();
    std::vector<std::uint16_t> frame = scene;
    int in = 0;
    int out = 0;
#if defined(PERSON_COUNTER_CONSOLE)
    cv::Mat view;
#endif
    for (auto _ : state) {
        // The library profile marks the frame it is given: start each
        // iteration from the clean scene.
        state.PauseTiming();
        frame = scene;
        state.ResumeTiming();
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

BENCHMARK_MAIN();
