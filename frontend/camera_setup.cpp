/*
 * Brings each listed device from closed to streaming: the library's two-call queries print its
 * serial, hardware version and supported frame types with their resolution codes, then its device
 * type picks the resolutions to set and the stream to start. Only a started stream marks the
 * device opened, records its stream type and creates its windows. The window table also serves
 * switches between stream types, where the windows of the preceding type are closed first.
 */
#include "frontend/camera_setup.h"

#include <cstdio>
#include <functional>
#include <opencv2/highgui.hpp>
#include <vector>

#include "frontend/device_windows.h"
#include "frontend/frame_handler.h"
#include "frontend/globals.h"
#include "quorvale/quorvale_sdk.h"

void print_error_code(std::string label, int code) {
    printf("%s errorcode:%d\n", label.c_str(), code);
}

bool apply_resolution_settings(uint32_t device_id, const std::vector<ResolutionSetting>& settings) {
    for (const ResolutionSetting& setting : settings) {
        const int result = SetFrameResolution(device_id, setting.frame_type, setting.code);
        if (result != 0) {
            print_error_code(setting.label, result);
            return false;
        }
    }
    return true;
}

void text_query(const std::function<int(int*, char*)>& call, const char* first_label,
                const char* second_label, const std::function<void(const char*)>& print) {
    int length = 0;
    int result = call(&length, nullptr);
    if (result != 0) {
        print_error_code(first_label, result);
        return;
    }
    if (length <= 0) return;
    // One byte beyond the length keeps the text terminated even when the
    // library fills every byte it was told of.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    result = call(&length, text.data());
    if (result == 0)
        print(text.data());
    else
        print_error_code(second_label, result);
}

std::vector<int> list_query(const std::function<int(int*, int*)>& call, const char* first_label,
                            const char* second_label) {
    int count = 0;
    int result = call(&count, nullptr);
    // An empty list from a successful call is reported too, then with code 0.
    if (result != 0 || count <= 0) {
        print_error_code(first_label, result);
        return {};
    }
    std::vector<int> values(static_cast<size_t>(count), 0);
    result = call(&count, values.data());
    if (result != 0 || count <= 0) {
        print_error_code(second_label, result);
        return {};
    }
    // The second call may give another count; the values are cut to the smaller of it and the
    // array size, so a first count of 4 followed by 3 gives three values, and 4 followed by 6
    // gives four.
    values.resize(std::min(static_cast<size_t>(count), values.size()));
    return values;
}

namespace {

void print_supported_frames(uint32_t id) {
    std::vector<int> frame_types = list_query(
        [id](int* count, int* types) { return QueryDeviceSupportFrameType(id, count, types); },
        "QueryDeviceSupportFrameType", "QueryDeviceSupportFrameType2");
    for (size_t k = 0; k < frame_types.size(); ++k) {
        const int frame_type = frame_types[k];
        printf("FrameType%d:%d\n", static_cast<int>(k), frame_type);
        // A failed resolution query prints its error and leaves this frame type without codes; the
        // remaining frame types are still listed.
        std::vector<int> codes = list_query(
            [id, frame_type](int* count, int* values) {
                return QueryDeviceSupportResolution(id, frame_type, count, values);
            },
            "QueryDeviceSupportResolution", "QueryDeviceSupportResolution2");
        for (size_t j = 0; j < codes.size(); ++j)
            printf("FrameType%d:%d,Resolution%d:%d\n", static_cast<int>(k), frame_type,
                   static_cast<int>(j), codes[j]);
    }
}

// The resolutions to set for one device type, in order, and the stream to start after them.
struct StreamPlan {
    std::vector<ResolutionSetting> settings;
    int stream_type;  // 0: the device type gets no stream
};

StreamPlan stream_plan(int device_type) {
    const ResolutionSetting depth_high{FRAME_TYPE_DEPTH, RESOLUTION_CODE_2,
                                       "SetFrameResolution Depth"};
    const ResolutionSetting depth_low{FRAME_TYPE_DEPTH, RESOLUTION_CODE_1,
                                      "SetFrameResolution Depth"};
    const ResolutionSetting rgb{FRAME_TYPE_RGB, RESOLUTION_CODE_4, "SetFrameResolution RGB"};
    // Types 1 and 2 also set RGB at RESOLUTION_CODE_4, type 4 starts the depth and IR stream, and
    // type 5 sets depth at RESOLUTION_CODE_1 rather than RESOLUTION_CODE_2; any other type gets no
    // stream.
    switch (device_type) {
        case DEVICE_TYPE_1:
        case DEVICE_TYPE_2:
            return {{depth_high, rgb}, STREAM_TYPE_DEPTH};
        case DEVICE_TYPE_3:
        case DEVICE_TYPE_6:
        case DEVICE_TYPE_7:
            return {{depth_high}, STREAM_TYPE_DEPTH};
        case DEVICE_TYPE_4:
            return {{depth_high}, STREAM_TYPE_DEPTH_IR};
        case DEVICE_TYPE_5:
            return {{depth_low}, STREAM_TYPE_DEPTH};
        default:
            return {{}, 0};
    }
}

// Sets the resolutions and starts the stream; the first failure ends it.
void start_stream(RunState& run, int device_index) {
    const DeviceRecord& record = run.device_records[device_index];
    const uint32_t id = record.device_id;
    const StreamPlan plan = stream_plan(record.device_type);
    if (plan.stream_type == 0) return;
    // A failed setting stops here, before StartStreaming, so the device stays open but unmarked.
    if (!apply_resolution_settings(id, plan.settings)) return;
    const int result = StartStreaming(id, plan.stream_type);
    if (result != 0) {
        print_error_code("StartStreaming", result);
        return;
    }
    // Recorded only once the stream has started, so main_loop polls and stop_streams stops just
    // the devices that got this far.
    stream_types[id] = static_cast<StreamType>(plan.stream_type);
    run.device_opened[device_index] = true;
    create_stream_windows(device_index, plan.stream_type, false);
}

}  // namespace

void print_sdk_version() {
    text_query([](int* length, char* text) { return GetSDKVersion(length, text); }, "GetSDKVersion",
               "GetSDKVersion2", [](const char* text) { printf("SDKVersion:%s\n", text); });
}

void set_up_device(RunState& run, int device_index) {
    DeviceRecord& record = run.device_records[device_index];
    const uint32_t id = record.device_id;
    // Seeding never overwrites: a device listed twice keeps its first entries.
    key_p_flags.emplace(id, false);
    save_raw_flags.emplace(id, false);
    key_q_flags.emplace(id, false);
    frame_counts.emplace(id, 0);
    device_fps.emplace(id, 0);

    const int result = OpenDevice(&record);
    if (result != 0) {
        print_error_code("OpenDevice", result);
        return;
    }
    text_query([id](int* length, char* text) { return GetDeviceSN(id, length, text); },
               "GetDeviceSN", "GetDeviceSN",
               [device_index](const char* text) { printf("SN%d:%s\n", device_index, text); });
    text_query(
        [id](int* length, char* text) { return GetDeviceHWVersion(id, length, text); },
        "GetDeviceHWVersion", "GetDeviceHWVersion2",
        [device_index](const char* text) { printf("HWVersion%d:%s\n", device_index, text); });
    print_supported_frames(id);
    start_stream(run, device_index);
}

void create_stream_windows(int device_index, int stream_type, bool destroy_previous) {
    struct WindowSet {
        std::vector<const char*> destroyed_first;
        std::vector<const char*> created;
    };
    // Row stream_type - 1 holds that stream type's windows; its first list names the windows the
    // row before it (the last row, for the first) created and this row does not create again.
    // Switching from the RGB-only row to the depth and IR row, for example, closes RGB_%d first.
    static const WindowSet window_sets[] = {
        {{"RGBD_depth_%d", "RGBD_RGB_%d"}, {"raw_%d"}},
        {{"raw_%d"}, {"depth_%d"}},
        {{"depth_%d"}, {"RGB_%d"}},
        {{"RGB_%d"}, {"depth_%d", "ir_%d"}},
        {{"ir_%d"}, {"depth_%d", "RGB_%d"}},
        {{}, {"depth_%d", "ir_%d", "RGB_%d"}},
        {{"depth_%d", "ir_%d", "RGB_%d"}, {"RGBD_depth_%d", "RGBD_RGB_%d"}},
    };
    // A stream type outside the table makes no windows and destroys none.
    if (stream_type < STREAM_TYPE_RAW || stream_type > STREAM_TYPE_RGBD) return;
    const WindowSet& set = window_sets[stream_type - 1];
    const int number = device_index + 1;

    if (destroy_previous) {
        for (const char* format : set.destroyed_first) close_window(window_name(format, number));
    }
    for (const char* format : set.created) {
        const std::string name = window_name(format, number);
        // An empty name from window_name makes no window.
        if (name.empty()) continue;
        const bool depth_window = std::string(format) == "depth_%d";
        // Only the depth window of a depth-only stream can be resized by the user; every other
        // window takes its image's size.
        const int flags = depth_window && stream_type == STREAM_TYPE_DEPTH ? cv::WINDOW_NORMAL
                                                                           : cv::WINDOW_AUTOSIZE;
        open_window(name, flags);
        // Depth windows of depth and depth-plus-IR streams get the depth mouse handler; the depth
        // windows of other stream types do not.
        if (depth_window &&
            (stream_type == STREAM_TYPE_DEPTH || stream_type == STREAM_TYPE_DEPTH_IR))
            cv::setMouseCallback(name, on_depth_mouse, nullptr);
    }
}
