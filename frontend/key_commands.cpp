/*
 * Runs the single-letter console commands against every listed camera. run_key_command walks the
 * devices the run state holds records for and applies the key to each one in turn. Toggle keys
 * read a library switch, print it and write back its inverse. Keys u and d step the integration
 * time inside the queried range. Keys h, l and s set resolutions or move to the next stream type,
 * then request streaming again. Keys p, q and v flip per-device flags in the globals, and
 * read_and_apply_intrinsics copies the camera's intrinsics into the box measurer and the person
 * counter.
 */
#include "frontend/key_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "frontend/camera_setup.h"
#include "frontend/globals.h"
#include "frontend/raw_frame_saver.h"

namespace {

using Getter = int (*)(uint32_t, bool*);
using Setter = int (*)(uint32_t, bool);

// One get-then-invert switch: the library getter and setter, the names print_error_code reports on
// failure, and the success formats.
struct Toggle {
    Getter get;
    Setter set;
    const char* get_label;
    const char* set_label;
    const char* get_line;  // printf format taking the value as int
    const char* set_line;
};

const Toggle kFilterToggle{GetFilter,
                           SetFilter,
                           "GetFilter",
                           "SetFilter",
                           "GetFilter success, bFilter = %d\n",
                           "SetFilter success, bFilter = %d\n"};
const Toggle kFlipToggle{GetFlip,
                         SetFlip,
                         "GetFlip",
                         "SetFlip",
                         "GetFlip success, bFlip = %d\n",
                         "SetFlip success, bFlip = %d\n"};
const Toggle kMirrorToggle{GetMirror,
                           SetMirror,
                           "GetMirror",
                           "SetMirror",
                           "GetMirror success, bMirror = %d\n",
                           "SetMirror success, bMirror = %d\n"};
const Toggle kTrailFilterToggle{GetTrailFilter,
                                SetTrailFilter,
                                "GetTrailFilter",
                                "SetTrailFilter",
                                "GetTrailFilter success, bFilter = %d\n",
                                "SetTrailFilter success, bFilter = %d\n"};

// The devices a command walks: the listed ones the run state holds records for.
int listed_devices(const RunState& run) {
    // Both bounds apply. A device_count above the record count, or a negative one, never indexes
    // past device_records; for example, a count of 3 with 2 records walks 2.
    return std::max(0, std::min(run.device_count, static_cast<int>(run.device_records.size())));
}

void add_filter(uint32_t id) {
    // FILTER_TYPE_4 is the only filter this key adds; its result is printed either way.
    const int result = AddFilter(id, FILTER_TYPE_4);
    if (result == 0) {
        std::printf("AddFilter success\n");
    } else {
        print_error_code("AddFilter", result);
    }
}

void toggle_switch(uint32_t id, const Toggle& toggle) {
    // When the getter fails, value stays false and the setter still runs, so the switch is written
    // as true.
    bool value = false;
    int result = toggle.get(id, &value);
    if (result == 0) {
        std::printf(toggle.get_line, value ? 1 : 0);
    } else {
        print_error_code(toggle.get_label, result);
    }
    value = !value;
    result = toggle.set(id, value);
    if (result == 0) {
        std::printf(toggle.set_line, value ? 1 : 0);
    } else {
        print_error_code(toggle.set_label, result);
    }
}

void invert_flag(std::map<uint32_t, bool>& flags, uint32_t id) {
    // A device without an entry is left unflagged; find keeps the map from gaining one.
    const auto entry = flags.find(id);
    if (entry != flags.end()) entry->second = !entry->second;
}

// Moves the integration time 100 up (key u) or down (key d), clamped to the
// range the camera reports.
void step_integration_time(RunState& run, int index, bool up) {
    // The three array entries are references, so each query's output stays in the run state for
    // the next press.
    const uint32_t id = run.device_records[index].device_id;
    int& minimum = run.integral_time_min[index];
    int& maximum = run.integral_time_max[index];
    int& current = run.integral_time[index];

    // The range is queried again on every press. If a query fails, the step still goes ahead with
    // whatever the entries then hold.
    int result = GetIntegralTimeRange(id, 2, &minimum, &maximum);
    if (result == 0) {
        std::printf("GetIntegralTimeRange success, Min = %d, Max = %d\n", minimum, maximum);
    } else {
        print_error_code("GetIntegralTimeRange", result);
    }
    result = GetIntegralTime(id, &current);
    if (result == 0) {
        std::printf("GetIntegralTime success, nIntegralTime = %d\n", current);
    } else {
        print_error_code("GetIntegralTime", result);
    }

    // Wide arithmetic: a step past either end of the int range is clamped
    // like any other step past the limit.
    if (up) {
        // For example, current 950 with max 1000 gives 1050, clamped to 1000. A second press then
        // prints the Max line and sets nothing.
        if (current >= maximum) {
            std::printf("IntegralTime already be Max\n");
            return;
        }
        const long long stepped = static_cast<long long>(current) + 100;
        current = stepped >= maximum ? maximum : static_cast<int>(stepped);
    } else {
        if (current <= minimum) {
            std::printf("IntegralTime already be Min\n");
            return;
        }
        // For example, current 150 with min 100 gives 50, clamped to 100.
        const long long stepped = static_cast<long long>(current) - 100;
        current = stepped <= minimum ? minimum : static_cast<int>(stepped);
    }

    // Written even when the queries before it failed; the printed value is exactly the one sent.
    result = SetIntegralTime(id, current);
    if (result == 0) {
        std::printf("SetIntegralTime success, nIntegralTime = %d\n", current);
    } else {
        print_error_code("SetIntegralTime", result);
    }
}

void change_streaming(uint32_t id, int stream_type) {
    const int result = ChangeStreaming(id, stream_type);
    if (result != 0) print_error_code("ChangeFrameResolution ChangeStreaming", result);
}

// Keys h and l: every step runs whatever the ones before it returned.
void change_resolution(const DeviceRecord& record, bool high) {
    const uint32_t id = record.device_id;
    const ResolutionSetting depth = high ? ResolutionSetting{FRAME_TYPE_DEPTH, RESOLUTION_CODE_2,
                                                             "ChangeFrameResolution Depth High"}
                                         : ResolutionSetting{FRAME_TYPE_DEPTH, RESOLUTION_CODE_1,
                                                             "ChangeFrameResolution Depth Low"};
    const ResolutionSetting colour =
        high
            ? ResolutionSetting{FRAME_TYPE_RGB, RESOLUTION_CODE_4, "ChangeFrameResolution RGB High"}
            : ResolutionSetting{FRAME_TYPE_RGB, RESOLUTION_CODE_2, "ChangeFrameResolution RGB Low"};

    const auto stream = stream_types.find(id);
    if (stream == stream_types.end()) return;
    switch (record.device_type) {
        case DEVICE_TYPE_1:
        case DEVICE_TYPE_2:
            // On these types a registered stream is left alone, since settings_on_entering already
            // set its resolutions on entering it.
            if (stream->second == STREAM_TYPE_RGBD) return;
            apply_resolution_settings(id, {depth});
            apply_resolution_settings(id, {colour});
            // Streaming is requested again with the unchanged stream type once both settings have
            // been tried.
            change_streaming(id, stream->second);
            break;
        // This type has no colour setting, and it changes the depth resolution even on a
        // registered stream.
        case DEVICE_TYPE_3:
            apply_resolution_settings(id, {depth});
            change_streaming(id, stream->second);
            break;
        default:
            break;
    }
}

// The stream type that follows `current` in the device type's cycle, or 0
// when the device type has no cycle or `current` is not on it.
int next_stream_type(int device_type, int current) {
    switch (device_type) {
        case DEVICE_TYPE_1:
        case DEVICE_TYPE_2:
            // current % 7 + 1 gives current + 1 below 7 and gives 1 for 7; for example, 3 gives 4
            // and 7 wraps to 1.
            return current >= STREAM_TYPE_RAW && current <= STREAM_TYPE_RGBD ? current % 7 + 1 : 0;
        case DEVICE_TYPE_3:
        case DEVICE_TYPE_4:
        case DEVICE_TYPE_5:
            // A three-step cycle of raw, depth, and depth with infrared; any other current gives
            // 0, and key s does nothing.
            if (current == STREAM_TYPE_RAW) return STREAM_TYPE_DEPTH;
            if (current == STREAM_TYPE_DEPTH) return STREAM_TYPE_DEPTH_IR;
            if (current == STREAM_TYPE_DEPTH_IR) return STREAM_TYPE_RAW;
            return 0;
        case DEVICE_TYPE_6:
            // This type has no raw stream: depth and depth with infrared simply alternate.
            if (current == STREAM_TYPE_DEPTH) return STREAM_TYPE_DEPTH_IR;
            if (current == STREAM_TYPE_DEPTH_IR) return STREAM_TYPE_DEPTH;
            return 0;
        default:
            return 0;
    }
}

// The resolution settings applied on entering `stream_type`, at most two.
std::vector<ResolutionSetting> settings_on_entering(int device_type, int stream_type) {
    // The same label is printed for every setting except the registered ones, depth settings
    // included.
    const char* raw_label = "SetFrameResolution RAW";
    switch (device_type) {
        case DEVICE_TYPE_1:
        case DEVICE_TYPE_2:
            // A registered stream needs two settings, depth then colour. On these types only raw
            // needs one more, and the other streams need none.
            if (stream_type == STREAM_TYPE_RGBD) {
                return {{FRAME_TYPE_DEPTH, RESOLUTION_CODE_2, "SetFrameResolution Depth"},
                        {FRAME_TYPE_RGB, RESOLUTION_CODE_4, "SetFrameResolution RGB"}};
            }
            if (stream_type == STREAM_TYPE_RAW) {
                return {{FRAME_TYPE_RAW, RESOLUTION_CODE_2, raw_label}};
            }
            return {};
        case DEVICE_TYPE_3:
            if (stream_type == STREAM_TYPE_RAW)
                return {{FRAME_TYPE_RAW, RESOLUTION_CODE_2, raw_label}};
            // Every stream other than raw sets the depth frame, at code 2 here and at code 1 on
            // types 4 and 5.
            return {{FRAME_TYPE_DEPTH, RESOLUTION_CODE_2, raw_label}};
        case DEVICE_TYPE_4:
        case DEVICE_TYPE_5:
            if (stream_type == STREAM_TYPE_RAW)
                return {{FRAME_TYPE_RAW, RESOLUTION_CODE_1, raw_label}};
            return {{FRAME_TYPE_DEPTH, RESOLUTION_CODE_1, raw_label}};
        case DEVICE_TYPE_6:
            // The depth setting applies whichever stream this type enters.
            return {{FRAME_TYPE_DEPTH, RESOLUTION_CODE_2, raw_label}};
        default:
            return {};
    }
}

void next_stream(const RunState& run, int index) {
    const DeviceRecord& record = run.device_records[index];
    const uint32_t id = record.device_id;
    const auto stream = stream_types.find(id);
    if (stream == stream_types.end()) return;
    const int next = next_stream_type(record.device_type, stream->second);
    // 0 means the type has no cycle or the current type is off it, and nothing is changed.
    if (next == 0) return;

    // The new type is kept even when a setting fails, so the next key s goes
    // on from it.
    stream->second = static_cast<StreamType>(next);
    // A failed setting stops before ChangeStreaming, so the windows stay as they were even though
    // the recorded type moved on.
    if (!apply_resolution_settings(id, settings_on_entering(record.device_type, next))) return;
    const int result = ChangeStreaming(id, next);
    if (result != 0) {
        print_error_code("ChangeFrameResolution ChangeStreaming", result);
        return;
    }
    // Windows for the new type are created only once ChangeStreaming has succeeded.
    create_stream_windows(index, next, true);
}

bool fits_int(float value) {
    // The bounds are the floats just outside int's range. -2147483904 is the next float below
    // INT_MIN, so anything above it truncates to at least INT_MIN. 2147483648 is 2^31, the first
    // value too large. NaN and infinities fail isfinite.
    return std::isfinite(value) && value > -2147483904.0f && value < 2147483648.0f;
}

}  // namespace

bool read_and_apply_intrinsics(uint32_t device_id, bool with_prefix) {
    IntrinsicsRecord record{};
    // When the read fails, nothing is printed and both consumers keep their previous values.
    if (GetIntric(device_id, 2, &record) != 0) return false;
    const float fx = record.fx;
    const float fy = record.fy;
    const float cx = record.cx;
    const float cy = record.cy;
    if (with_prefix) std::cout << "read_instinsics: ";
    std::cout << fx << " " << fy << " " << cx << " " << cy << std::endl;

    // Values that cannot be truncated into an int (and would poison every
    // later frame) are printed but not copied. A zero focal length is copied:
    // both consumers guard their divisions.
    if (!fits_int(fx) || !fits_int(fy) || !fits_int(cx) || !fits_int(cy)) return false;
    box_measurer.intrinsics.fx = fx;
    box_measurer.intrinsics.fy = fy;
    box_measurer.intrinsics.cx = cx;
    box_measurer.intrinsics.cy = cy;
    // With no person counter, only the box measurer is updated, and the call still reports
    // success.
    if (person_counter != nullptr) {
        // Truncated toward zero, for example 320.7 to 320; the box measurer keeps the floats.
        person_counter->fx = static_cast<int>(fx);
        person_counter->fy = static_cast<int>(fy);
        person_counter->cx = static_cast<int>(cx);
        person_counter->cy = static_cast<int>(cy);
    }
    return true;
}

void run_key_command(int key, RunState& run) {
    const int devices = listed_devices(run);
    // The integration-time arrays hold one entry per device; zero until the
    // first query, should the run state have been made without them.
    if (key == 'u' || key == 'd') {
        for (std::vector<int>* values :
             {&run.integral_time_min, &run.integral_time_max, &run.integral_time}) {
            // Only grown, never shrunk, and new entries start at 0, so step_integration_time can
            // index every listed device.
            if (static_cast<int>(values->size()) < devices) values->resize(devices, 0);
        }
    }

    // Each key acts on every listed device in order; with two cameras, one press of s advances
    // both streams.
    for (int i = 0; i < devices; ++i) {
        const DeviceRecord& record = run.device_records[i];
        const uint32_t id = record.device_id;
        switch (key) {
            case 'a':
                add_filter(id);
                break;
            case 'b':
                read_and_apply_intrinsics(id, false);
                break;
            case 'c':
                StopStreaming(id);
                break;
            case 'd':
                step_integration_time(run, i, false);
                break;
            case 'f':
                toggle_switch(id, kFilterToggle);
                break;
            case 'h':
                change_resolution(record, true);
                break;
            case 'i':
                toggle_switch(id, kFlipToggle);
                break;
            case 'l':
                change_resolution(record, false);
                break;
            case 'm':
                toggle_switch(id, kMirrorToggle);
                break;
            case 'p':
                invert_flag(key_p_flags, id);
                break;
            case 'q':
                invert_flag(key_q_flags, id);
                break;
            case 's':
                next_stream(run, i);
                break;
            case 't':
                toggle_switch(id, kTrailFilterToggle);
                break;
            case 'u':
                step_integration_time(run, i, true);
                break;
            case 'v':
                invert_flag(save_raw_flags, id);
                // Turning saving off, or naming a device without a flag, asks
                // report_dropped_raw_frames for its report; turning it on prints nothing.
                if (!save_raw_flags.count(id) || !save_raw_flags.at(id)) {
                    report_dropped_raw_frames(static_cast<int>(id));
                }
                break;
            default:
                // An unknown key returns on the first device, so no device is touched.
                return;
        }
    }
}
