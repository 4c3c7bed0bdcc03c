// Any 640x480 depth content and any intrinsics through the box measurer's
// preparation and measurement, one or two frames on one measurer. A
// successful measurement must leave finite values behind.
#include <cmath>
#include <opencv2/core.hpp>
#include <vector>

#include "box_measure/box_measurer.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/repeatable_draws.h"

namespace {

// Fills the intrinsics in one of five ways chosen by the input. Case 0 consumes nothing more and
// leaves the values the measurer was built with. The last case changes one default value through
// fuzz::make_one_odd and keeps the other three.
void read_intrinsics(FuzzedDataProvider& in, CameraIntrinsics& k) {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0:  // the measurer's own defaults
            break;
        case 1:  // what a camera reports, give or take
            k.fx = in.ConsumeFloatingPointInRange(300.0f, 800.0f);
            k.fy = in.ConsumeFloatingPointInRange(300.0f, 800.0f);
            k.cx = in.ConsumeFloatingPointInRange(200.0f, 440.0f);
            k.cy = in.ConsumeFloatingPointInRange(140.0f, 340.0f);
            break;
        case 2:  // zero, negative, huge
            k.fx = in.ConsumeFloatingPoint<float>();
            k.fy = in.ConsumeFloatingPoint<float>();
            k.cx = in.ConsumeFloatingPoint<float>();
            k.cy = in.ConsumeFloatingPoint<float>();
            break;
        case 3:  // any bit pattern, NaN and infinity included
            k.fx = fuzz::any_float(in, -1.0f, 1.0f);
            k.fy = fuzz::any_float(in, -1.0f, 1.0f);
            k.cx = fuzz::any_float(in, -1.0f, 1.0f);
            k.cy = fuzz::any_float(in, -1.0f, 1.0f);
            break;
        default:  // the defaults with one value made odd
            fuzz::make_one_odd(in, k);
            break;
    }
}

// True only when both coordinates are finite. check_result applies it to each top corner.
bool finite(const cv::Point2f& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Runs only after measure_box has returned true, so a failed measurement is never held to these
// rules. Each non-finite length, width, height, corner, side length or plane field ends the run
// through fuzz::fail. The view must be a non-empty three-channel 8-bit image, and there must be
// exactly four top corners. side_lengths may hold any number of entries, none included.
void check_result(const BoxMeasurer& m, const cv::Mat& view) {
    if (view.empty() || view.type() != CV_8UC3) fuzz::fail("measure_box returned no BGR view");
    if (!std::isfinite(m.box_length) || !std::isfinite(m.box_width) ||
        !std::isfinite(m.box_height)) {
        fuzz::fail("measure_box succeeded with a non-finite length, width or height");
    }
    if (m.top_corners.size() != 4) fuzz::fail("measure_box succeeded without four top corners");
    for (const cv::Point2f& p : m.top_corners)
        if (!finite(p)) fuzz::fail("measure_box succeeded with a non-finite top corner");
    for (float s : m.side_lengths)
        if (!std::isfinite(s)) fuzz::fail("measure_box succeeded with a non-finite side length");
    if (!m.plane.normal.allFinite() || !std::isfinite(m.plane.d))
        fuzz::fail("measure_box succeeded with a non-finite plane");
}

}  // namespace

// Runs once before any input, so the measurer's console output does not flood the fuzzer's log.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_console();
    return 0;
}

// The draws are seeded from the whole input before the provider consumes any byte. The same bytes
// therefore give the same run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::seed_draws_from(data, size);
    FuzzedDataProvider in(data, size);
    BoxMeasurer measurer;
    read_intrinsics(in, measurer.intrinsics);
    // One or two frames go through the same measurer, so the second frame meets whatever state the
    // first one left behind.
    const int frames = in.ConsumeIntegralInRange<int>(1, 2);
    // One depth buffer, sized from the measurer's own width and height, serves both frames.
    // synthesise_depth overwrites it for each frame.
    std::vector<uint16_t> depth(static_cast<size_t>(measurer.width) * measurer.height);
    for (int f = 0; f < frames; ++f) {
        fuzz::synthesise_depth(in, measurer.width, measurer.height, depth.data());
        cv::Mat view;
        // Preparation must succeed and give a view for any depth content. Measurement may fail,
        // and only a successful one is checked.
        if (!measurer.prepare_depth_frame(depth.data(), view)) fuzz::fail("preparation failed");
        if (view.empty()) fuzz::fail("preparation returned no view");
        if (measurer.measure_box(view)) check_result(measurer, view);
    }
    return 0;
}
