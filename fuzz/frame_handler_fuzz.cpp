// Arbitrary frame sets through the frame handler: any frame count, frame
// types known and unknown, sizes the stream would never send (odd, tiny,
// zero, negative, huge), any stream type, with the sample buffer exactly as
// long as the set describes, so any read past a frame is a sanitizer report.
// No window exists, so nothing is shown; the handler must not create one.
// Raw-frame saving writes under the current directory: run it in a scratch
// folder.
#include <climits>
#include <cstdlib>
#include <memory>
#include <opencv2/highgui.hpp>
#include <string>
#include <vector>

#include "frontend/frame_handler.h"
#include "frontend/globals.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/repeatable_draws.h"

namespace {

constexpr uint32_t kOpenedDevice = 1;  // the stand-in camera's first device

int pick_side(FuzzedDataProvider& in, int usual_a, int usual_b) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
            return usual_a;
        case 1:
            return usual_b;
        case 2:
            return usual_a * 2;
        case 3:
            return in.ConsumeIntegralInRange<int>(-2, 3);
        default:
            return in.ConsumeIntegralInRange<int>(-16, 1400);
    }
}

int pick_frame_type(FuzzedDataProvider& in) {
    return in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegral<int32_t>()
                                                     : in.ConsumeIntegralInRange<int>(0, 5);
}

void shown(const char* name, const cv::Mat&) {
    fuzz::fail((std::string("an image was shown without a window: ") + name).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_console();
    // Registration and colouring need an opened device.
    InitSDK();
    int count = 1;
    DeviceRecord record{};
    if (FindDevice(&count, &record) != 0 || OpenDevice(&record) != 0) fuzz::fail("no device");
    set_show_observer(shown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::seed_draws_from(data, size);
    FuzzedDataProvider in(data, size);
    const uint32_t device_id =
        in.ConsumeBool() ? kOpenedDevice : in.ConsumeIntegralInRange<uint32_t>(0, 3);
    const int stream = in.ConsumeIntegralInRange<int>(0, 7);  // 0: no stream
    stream_types.clear();
    if (stream > 0) stream_types[device_id] = static_cast<StreamType>(stream);
    save_raw_flags[device_id] = in.ConsumeIntegralInRange<int>(0, 15) == 0;
    device_fps[device_id] = in.ConsumeIntegral<int>();
    clicked_point = in.ConsumeBool() ? cv::Point(in.ConsumeIntegralInRange<int>(-2, 1400),
                                                 in.ConsumeIntegralInRange<int>(-2, 1400))
                                     : cv::Point(-1, -1);
    box_measurer = BoxMeasurer();
    if (in.ConsumeBool()) {
        box_measurer.intrinsics = {
            fuzz::any_float(in, 300.0f, 800.0f), fuzz::any_float(in, 300.0f, 800.0f),
            fuzz::any_float(in, 200.0f, 440.0f), fuzz::any_float(in, 140.0f, 340.0f)};
        if (in.ConsumeBool()) fuzz::make_one_odd(in, box_measurer.intrinsics);
    }

    const int frame_count = in.ConsumeIntegralInRange<int>(-1, 6);
    std::vector<FrameInfo> infos(frame_count > 0 ? frame_count : 0);
    size_t total = 0;
    for (FrameInfo& info : infos) {
        info.frame_type = pick_frame_type(in);
        info.width = pick_side(in, 640, 320);
        info.height = pick_side(in, 480, 240);
        if (info.width <= 0 && in.ConsumeBool()) info.height = in.ConsumeIntegral<int32_t>();
        if (info.height <= 0 && in.ConsumeBool()) info.width = in.ConsumeIntegral<int32_t>();
        if (info.width > 0 && info.height > 0) total += 2u * info.width * info.height;
    }
    // Exactly the bytes the set describes; a zero-length buffer is still a
    // valid pointer whose every read the sanitizer reports.
    std::unique_ptr<uint8_t[]> samples(new uint8_t[total]);
    size_t offset = 0;
    for (const FrameInfo& info : infos) {
        if (info.width <= 0 || info.height <= 0) continue;
        uint16_t* frame = reinterpret_cast<uint16_t*>(samples.get() + offset);
        fuzz::synthesise_depth(in, info.width, info.height, frame);
        offset += 2u * info.width * info.height;
    }

    FrameSet set;
    set.frame_count = frame_count;
    set.frame_infos = infos.empty() ? nullptr : infos.data();
    set.samples = samples.get();
    if (in.ConsumeIntegralInRange<int>(0, 31) == 0) set.samples = nullptr;
    process_frame_data(device_id, in.ConsumeIntegralInRange<int>(0, 31) == 0 ? nullptr : &set);
    return 0;
}
