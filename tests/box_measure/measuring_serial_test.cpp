// The measuring stages run on the calling thread only: on images this small
// a library call that hands its work to a thread pool costs more in wake-ups
// than it saves. A parallel-loop backend that counts its calls (and runs each
// loop on the caller) stands in for the library's pool while the test runs;
// it stays installed for the rest of this test process, which only makes
// later library calls serial.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/core/parallel/parallel_backend.hpp>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"

namespace {

class CountingLoops : public cv::parallel::ParallelForAPI {
public:
    void parallel_for(int tasks, FN_parallel_for_body_cb_t body, void* data) override {
        ++calls;
        body(0, tasks, data);
    }
    int getThreadNum() const override { return 0; }
    int getNumThreads() const override { return 4; }  // more than one, so loops reach it
    int setNumThreads(int) override { return 4; }
    const char* getName() const override { return "counting"; }

    std::atomic<int> calls{0};
};

struct SceneCase {
    float tilt_deg;
    float yaw_deg;
    float noise_mm;
};

class MeasuringStages : public ::testing::TestWithParam<SceneCase> {};

TEST_P(MeasuringStages, HandNoLoopToAThreadPool) {
    const auto loops = std::make_shared<CountingLoops>();
    cv::parallel::setParallelForBackend(loops);
    // A library limited to one thread (one core, OPENCV_FOR_THREADS_NUM=1)
    // runs every loop inline without asking the backend, so neither check
    // would prove anything. Under OPENCV_FOR_THREADS_NUM=1 the library
    // falls back to that limit by itself once the stages have run, so the
    // pool is given several threads again before each check.
    const int threads = cv::getNumThreads();
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    qvsim::BoxScene scene = qvsim::default_camera_scene();
    scene.camera_tilt_deg = GetParam().tilt_deg;
    scene.box_yaw_deg = GetParam().yaw_deg;
    scene.noise_mm = GetParam().noise_mm;
    bool measured = false;
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        const std::vector<uint16_t> frame = boxtest::render(m, scene, seed);
        cv::Mat view;
        boxtest::QuietConsole quiet;
        m.prepare_depth_frame(frame.data(), view);
        cv::setNumThreads(4);
        const int before = loops->calls;
        measured = m.measure_box(view) || measured;
        EXPECT_EQ(loops->calls - before, 0) << "frame " << seed;
    }
    EXPECT_TRUE(measured);  // the stages up to the drawing ran
    // The counter is reached at all: a loop over many stripes goes through it.
    cv::setNumThreads(4);
    const int before = loops->calls;
    cv::parallel_for_(cv::Range(0, 64), [](const cv::Range&) {});
    EXPECT_EQ(loops->calls - before, 1);
    cv::setNumThreads(threads);
}

INSTANTIATE_TEST_SUITE_P(Scenes, MeasuringStages,
                         ::testing::Values(SceneCase{9.0f, 8.0f, 1.5f},
                                           SceneCase{0.0f, 30.0f, 3.0f},
                                           SceneCase{11.0f, 60.0f, 1.5f}));

}  // namespace
