// Per-frame cost of the whole box measurement (prepare_depth_frame followed
// by measure_box) on rendered frames: steady state on single scenes and on a
// table of varied scenes, the first three frames of a fresh measurer, and the
// allocations a warm frame makes. Run it pinned to one core (taskset -c).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <streambuf>
#include <vector>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"

// Every allocation of the program is counted, so that a benchmark can report
// how many its frames make.
std::atomic<int64_t> allocations{0};

[[gnu::noinline]] void* operator new(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](size_t size) { return operator new(size); }
// Not inlined: inlined, the compiler would pair a malloc() with a delete.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr int kFrames = 8;  // noise differs per frame, as from the camera

std::vector<std::vector<uint16_t>> render_frames(const BoxMeasurer& m,
                                                 const qvsim::BoxScene& scene) {
    std::vector<std::vector<uint16_t>> frames;
    for (uint32_t seed = 1; seed <= kFrames; ++seed)
        frames.push_back(boxtest::render(m, scene, seed));
    return frames;
}

// Steady state: one measurer takes the frames in turn, round and round.
void measure_frame_list(benchmark::State& state, const std::vector<std::vector<uint16_t>>& frames,
                        BoxMeasurer& m) {
    cv::Mat view;
    size_t next = 0;
    int64_t measured = 0;
    // One warm round first, so that the counts below are those of warm frames.
    for (const auto& frame : frames) {
        boxtest::QuietConsole quiet;
        m.prepare_depth_frame(frame.data(), view);
        m.measure_box(view);
    }
    const boxtest::QuietConsole quiet;
    const int64_t allocations_before = allocations.load();
    for (auto _ : state) {
        m.prepare_depth_frame(frames[next].data(), view);
        measured += m.measure_box(view);
        benchmark::DoNotOptimize(view.data);
        next = (next + 1) % frames.size();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["measured"] = benchmark::Counter(static_cast<double>(measured) / iterations);
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(allocations.load() - allocations_before) / iterations);
}

void measure_frames(benchmark::State& state, const qvsim::BoxScene& scene) {
    BoxMeasurer m;
    const auto frames = render_frames(m, scene);
    measure_frame_list(state, frames, m);
}

// Box 150 to 600 mm, camera 900 to 1500 mm above the floor, yaw 0 to 80
// degrees, tilt 0 to 11 degrees, each clean and noisy.
std::vector<qvsim::BoxScene> scene_table() {
    // length, width, height, floor, yaw, tilt; noise and dropouts added below
    const boxtest::SceneSpec rows[] = {
        {150, 150, 150, 900, 0, 0, 0, 0},    {300, 200, 150, 900, 20, 4, 0, 0},
        {400, 300, 250, 1200, 8, 4, 0, 0},   {600, 400, 300, 1500, 45, 0, 0, 0},
        {250, 250, 400, 1200, 80, 11, 0, 0}, {500, 350, 200, 1500, 30, 9, 0, 0},
        {200, 150, 300, 1000, 60, 6, 0, 0},  {600, 600, 150, 1500, 10, 11, 0, 0},
    };
    std::vector<qvsim::BoxScene> scenes;
    for (const bool noisy : {false, true}) {
        for (boxtest::SceneSpec spec : rows) {
            spec.noise_mm = noisy ? 3.0f : 0.0f;
            spec.dropout_fraction = noisy ? 0.005f : 0.0f;
            scenes.push_back(boxtest::scene_of(spec));
        }
    }
    return scenes;
}

std::vector<std::vector<uint16_t>> scene_table_frames(const BoxMeasurer& m) {
    std::vector<std::vector<uint16_t>> frames;
    uint32_t seed = 1;
    for (const qvsim::BoxScene& scene : scene_table())
        frames.push_back(boxtest::render(m, scene, seed++));
    return frames;
}

void BM_WholeFrameSceneTable(benchmark::State& state) {
    BoxMeasurer m;
    measure_frame_list(state, scene_table_frames(m), m);
}
BENCHMARK(BM_WholeFrameSceneTable)->Unit(benchmark::kMillisecond);

// A fresh measurer per batch of three frames of the stand-in camera's scene:
// only the frames named by `first` .. `last` (1-based) are timed, per frame.
// Page faults (minor) of the process so far.
long page_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void fresh_measurer_frames(benchmark::State& state, int first, int last) {
    BoxMeasurer sizes;
    const auto frames = render_frames(sizes, qvsim::default_camera_scene());
    const int timed = last - first + 1;
    long faults = 0;
    for (auto _ : state) {
        auto m = std::make_unique<BoxMeasurer>();
        cv::Mat view;
        double seconds = 0;
        for (int frame = 1; frame <= last; ++frame) {
            boxtest::QuietConsole quiet;
            const long faults_before = page_faults();
            const auto start = std::chrono::steady_clock::now();
            m->prepare_depth_frame(frames[frame - 1].data(), view);
            m->measure_box(view);
            benchmark::DoNotOptimize(view.data);
            const auto end = std::chrono::steady_clock::now();
            if (frame < first) continue;
            seconds += std::chrono::duration<double>(end - start).count();
            faults += page_faults() - faults_before;
        }
        state.SetIterationTime(seconds / timed);
    }
    state.counters["page_faults_per_frame"] = benchmark::Counter(
        static_cast<double>(faults) / (static_cast<double>(state.iterations()) * timed));
}

void BM_FreshMeasurerFirstFrame(benchmark::State& state) { fresh_measurer_frames(state, 1, 1); }
BENCHMARK(BM_FreshMeasurerFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FreshMeasurerSecondAndThirdFrames(benchmark::State& state) {
    fresh_measurer_frames(state, 2, 3);
}
BENCHMARK(BM_FreshMeasurerSecondAndThirdFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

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

// The length-and-width stage alone on the table of scenes: each scene's
// outline, plane and gradient image are found once and handed back to the
// measurer before every call.
// Formats and drops what the measurer writes, so that the stage's console
// lines cost what they cost without piling up in memory.
class DiscardingBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

struct LengthWidthInput {
    std::vector<cv::Point> outline;
    PlaneEquation plane;
    cv::Mat gradient;
};

void BM_LengthWidthStageSceneTable(benchmark::State& state) {
    const boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    std::vector<LengthWidthInput> inputs;
    {
        const boxtest::QuietConsole quiet;
        cv::Mat view;
        for (const auto& frame : scene_table_frames(m)) {
            m.prepare_depth_frame(frame.data(), view);
            m.depth_to_points();
            m.center_row_begin = m.height / 2 - 15;
            m.center_row_end = m.height / 2 + 15;
            m.center_col_begin = m.width / 2 - 15;
            m.center_col_end = m.width / 2 + 15;
            if (m.select_points_by_center() && m.fit_top_plane(5))
                inputs.push_back({m.top_rect_contour_points, m.plane, m.gradient_image.clone()});
        }
    }
    DiscardingBuffer discard;
    std::streambuf* const console = std::cout.rdbuf(&discard);
    size_t next = 0;
    int64_t measured = 0;
    for (auto _ : state) {
        const LengthWidthInput& input = inputs[next];
        m.top_rect_contour_points = input.outline;
        m.plane = input.plane;
        m.gradient_image = input.gradient;
        measured += m.cal_box_length_width();
        next = (next + 1) % inputs.size();
    }
    std::cout.rdbuf(console);
    state.counters["measured"] =
        benchmark::Counter(static_cast<double>(measured) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LengthWidthStageSceneTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
