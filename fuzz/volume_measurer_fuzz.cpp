// VolumeMeasurer::process_frame in both modes: a run of frames from a fresh
// measurer (calibrating, then measuring once the floor is found), or frames
// on a measurer that is already calibrated to a floor read from the input.
// Calibration writes its PLY file into the current directory: run it in a
// scratch folder.
#include <cmath>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/repeatable_draws.h"
#include "ground_volume/volume_measurer.h"

namespace {

void calibrate_from_input(FuzzedDataProvider& in, VolumeMeasurer& m) {
    Eigen::Vector3f normal(in.ConsumeFloatingPointInRange(-1.0f, 1.0f),
                           in.ConsumeFloatingPointInRange(-1.0f, 1.0f),
                           in.ConsumeFloatingPointInRange(-1.0f, 1.0f));
    m.plane.normal = normal.norm() > 1e-6f ? normal.normalized() : Eigen::Vector3f(0, 0, 1);
    m.plane.d = in.ConsumeFloatingPointInRange(-70000.0f, 0.0f);
    m.calibrated = true;
    // The fields are public; tools may set any intrinsics.
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
        m.intrinsics.fx = fuzz::any_float(in, -1000.0f, 1000.0f);
        m.intrinsics.fy = fuzz::any_float(in, -1000.0f, 1000.0f);
        m.intrinsics.cx = fuzz::any_float(in, -1000.0f, 1000.0f);
        m.intrinsics.cy = fuzz::any_float(in, -1000.0f, 1000.0f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_console();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::seed_draws_from(data, size);
    FuzzedDataProvider in(data, size);
    VolumeMeasurer measurer;
    const bool calibrated = in.ConsumeBool();
    if (calibrated) calibrate_from_input(in, measurer);
    const int frames =
        calibrated ? in.ConsumeIntegralInRange<int>(1, 3) : in.ConsumeIntegralInRange<int>(1, 16);

    fuzz::FrameMotion motion;
    motion.read(in);
    std::vector<uint16_t> depth(static_cast<size_t>(measurer.width) * measurer.height);
    for (int f = 0; f < frames; ++f) {
        motion.render(measurer.width, measurer.height, f, depth.data());
        if (in.remaining_bytes() > 0 && in.ConsumeIntegralInRange<int>(0, 3) == 0) {
            fuzz::synthesise_depth(in, measurer.width, measurer.height, depth.data());
        }
        cv::Mat view;
        measurer.process_frame(depth.data(), &view);
        if (view.empty()) fuzz::fail("process_frame returned no view");
        if (!std::isfinite(measurer.volume) || measurer.volume < 0.0)
            fuzz::fail("volume is negative or not finite");
    }
    return 0;
}
