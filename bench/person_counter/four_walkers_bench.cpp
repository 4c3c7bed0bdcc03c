// Per-frame cost of the person counter's process with four persons walking
// in view, and on an empty floor, in the profile this program is built for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/person_counter/frame_ring.h"
#include "tests/support/person_counter_probe.h"
#include "tests/support/person_walk.h"

namespace {

using bench::Frame;

// Two lanes, two persons in each, one lane walking down and one up at a
// typical pace; a person who reaches the far end of the view comes back in at
// the near end, so all four heads are in view in every frame.
std::vector<Frame> busy_frames() {
    const person_scene::SceneSpec spec = person_scene::profile_spec();
    const double step = person_walk::rows_per_frame(spec, 1.3);
    const int first = spec.height / 10;
    const int span = spec.height * 8 / 10;
    const int frames = static_cast<int>(2 * span / step);
    std::vector<Frame> out;
    for (int f = 0; f < frames; ++f) {
        std::vector<person_scene::Person> persons;
        for (int k = 0; k < 2; ++k) {
            const int along = (static_cast<int>(f * step) + k * span / 2) % span;
            persons.push_back({first + along, spec.width * 3 / 10});
            persons.push_back({first + span - along, spec.width * 7 / 10});
        }
        out.push_back(person_scene::render(spec, persons));
    }
    return out;
}

void run(benchmark::State& state, const std::vector<Frame>& sequence) {
    auto counter = person_probe::make_counter();
    bench::FrameRing frames(sequence);
    double boxes = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(person_probe::run_frame(*counter, frames.next(state)));
        boxes += counter->head_rect_count;
    }
    state.counters["frames"] = static_cast<double>(frames.sequence_length());
    state.counters["head_boxes"] = boxes / std::max<double>(1.0, state.iterations());
}

void BM_ProcessFourWalkers(benchmark::State& state) {
    static const std::vector<Frame> frames = busy_frames();
    run(state, frames);
}

void BM_ProcessEmptyFloor(benchmark::State& state) {
    static const std::vector<Frame> frames = {
        person_scene::floor_frame(person_scene::profile_spec())};
    run(state, frames);
}

BENCHMARK(BM_ProcessFourWalkers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessEmptyFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
