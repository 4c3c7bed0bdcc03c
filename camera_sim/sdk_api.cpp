// The library's calls over the simulated hardware. Each call is logged, may
// be made to fail by a test, then checks its arguments before it acts.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "camera_sim/camera_model.h"
#include "camera_sim/device_catalog.h"
#include "camera_sim/image_ops.h"
#include "camera_sim/sim_state.h"
#include "camera_sim/status_codes.h"
#include "quorvale/quorvale_sdk.h"

namespace qvsim {
namespace {

// GetSDKVersion hands this out with its terminator, so a caller's buffer needs its length plus
// one.
constexpr const char* kVersion = "QuorvaleSDK-sim 1.0.0";
// AddFilter accepts this filter type only and answers kUnsupported to any other.
constexpr int kFilterSmoothing = FILTER_TYPE_4;
// Bound on each side of every image GetRGBD takes, so one image claims at most 8192 x 8192 =
// 67,108,864 pixels.
constexpr int kLargestImageSide = 8192;

using Lock = std::lock_guard<std::mutex>;

// Linear search by id; id 0 or any id not installed gives null.
Device* find_device(Library& lib, uint32_t id) {
    for (Device& d : lib.devices) {
        if (d.id == id) return &d;
    }
    return nullptr;
}

// Logs the call; returns the code of an injected failure, or 0.
int enter(Library& lib, const char* name, std::vector<long long> args, uint32_t device_id) {
    // Trims in one batch: at 2 * kCallLogKept records the oldest kCallLogKept go, so the log holds
    // between kCallLogKept and twice that, and the erase's cost is shared by kCallLogKept calls.
    // At 200,000 entries, 100,000 remain and the push makes 100,001.
    if (lib.log.size() >= 2 * kCallLogKept) {
        lib.log.erase(lib.log.begin(), lib.log.begin() + static_cast<long>(kCallLogKept));
    }
    // Logged before any failure or argument check, so a test sees every attempt, including ones
    // that fail.
    lib.log.push_back({name, std::move(args)});
    // The first matching entry wins. Library calls pass device id 0, so only any-device failures
    // reach them.
    for (const Failure& f : lib.failures) {
        if (f.call == name && (f.device_id == 0 || f.device_id == device_id)) return f.code;
    }
    return kOk;
}

template <typename Body>
int library_call(const char* name, std::vector<long long> args, Body body) {
    // Calls that need no device: lock, log, injected failure, then the body, all under the mutex.
    // Each body checks initialisation itself, so GetSDKVersion and InitSDK work before InitSDK.
    Library& lib = library();
    Lock lock(lib.mutex);
    const int injected = enter(lib, name, std::move(args), 0);
    if (injected != kOk) return injected;
    return body(lib);
}

// A call on one opened device of an initialised library.
template <typename Body>
int device_call(const char* name, uint32_t id, std::vector<long long> args, Body body) {
    Library& lib = library();
    Lock lock(lib.mutex);
    // The device id is logged as the first argument, ahead of the call's own.
    args.insert(args.begin(), static_cast<long long>(id));
    // An injected code is returned before the initialised, device and open checks, so it shows
    // even for an unknown device.
    const int injected = enter(lib, name, std::move(args), id);
    if (injected != kOk) return injected;
    if (!lib.initialised) return kNotInitialised;
    Device* device = find_device(lib, id);
    if (device == nullptr) return kUnknownDevice;
    if (!device->open) return kDeviceNotOpen;
    // The body runs with the mutex held; std::mutex is not recursive, so a body must not enter
    // library_call or device_call.
    return body(lib, *device);
}

// Null text gives the length with the terminator; a buffer of that length
// gets the text. A shorter buffer is left alone and told the length needed.
int text_query(const std::string& text, int* length, char* buffer) {
    if (length == nullptr) return kInvalidArgument;
    // The length counts the terminator: "abc" needs 4.
    const int needed = static_cast<int>(text.size()) + 1;
    if (buffer == nullptr) {
        *length = needed;
        return kOk;
    }
    // *length is read as the buffer's capacity: with 3 for "abc" the buffer stays untouched,
    // *length becomes 4 and the call reports kBufferTooSmall.
    if (*length < needed) {
        *length = needed;
        return kBufferTooSmall;
    }
    std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
    *length = needed;
    return kOk;
}

// Null array gives the count; otherwise as many entries as fit are written
// and the count says how many.
template <typename T>
int list_query(const std::vector<T>& items, int* count, T* out) {
    if (count == nullptr) return kInvalidArgument;
    const int available = static_cast<int>(items.size());
    if (out == nullptr) {
        *count = available;
        return kOk;
    }
    // A zero or negative count means room for nothing, so a non-null array with *count -1 gets no
    // entry.
    const size_t capacity = *count > 0 ? static_cast<size_t>(*count) : 0;
    const size_t written = std::min(capacity, items.size());
    for (size_t i = 0; i < written; ++i) out[i] = items[i];
    *count = static_cast<int>(written);
    // With 5 items and *count 3: three are written, *count stays 3 and kBufferTooSmall is
    // returned; an empty list gives kOk and 0.
    return written < items.size() ? kBufferTooSmall : kOk;
}

// Frame types index the per-device code arrays, whose slot 0 is unused, so only 1 to
// kFrameTypeSlots - 1 pass.
bool frame_type_slot(int frame_type) { return frame_type >= 1 && frame_type < kFrameTypeSlots; }

int start_stream(Device& d, int stream_type) {
    // All or nothing: every frame type of the stream must be offered by the device's type, else
    // nothing about the device changes.
    const std::vector<int> frames = stream_frame_types(stream_type);
    if (frames.empty()) return kUnsupported;
    const std::vector<int> offered = supported_frame_types(d.type);
    for (int f : frames) {
        if (std::find(offered.begin(), offered.end(), f) == offered.end()) return kUnsupported;
    }
    // Codes from SetFrameResolution take effect only here, so a change made while streaming waits
    // for the next StartStreaming or ChangeStreaming.
    std::copy(std::begin(d.pending_code), std::end(d.pending_code), std::begin(d.active_code));
    d.streaming = true;
    d.stream_type = stream_type;
    d.stream_start = std::chrono::steady_clock::now();
    // With the clock restarted and last_index 0, the first set is ready one frame period later
    // (about 33 ms at 30 per second), since index 0 is never newer.
    d.last_index = 0;
    return kOk;
}

// The caller gets a pointer into the device's own vectors, not a copy; the next set
// GetLastFrameData takes replaces them under it.
void hand_out(Device& d, FrameSet** out) {
    d.set.frame_count = static_cast<int32_t>(d.infos.size());
    d.set.frame_infos = d.infos.data();
    d.set.samples = d.samples.data();
    *out = &d.set;
}

int render_newest(Library& lib, Device& d, FrameSet** out) {
    const auto elapsed = std::chrono::steady_clock::now() - d.stream_start;
    // Whole frame periods since the stream started: 100 ms elapsed gives 100000 * 30 / 1000000 =
    // 3.
    const long long index = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() *
                            kFramesPerSecond / 1000000;
    // A second poll within one period gets kNoNewFrame; periods skipped between polls are never
    // rendered, only the newest.
    if (index <= d.last_index) return kNoNewFrame;
    std::vector<FrameRequest> frames;
    for (int f : stream_frame_types(d.stream_type)) {
        FrameRequest request;
        request.frame_type = f;
        // A code with no size aborts the set before anything renders, leaving last_index and the
        // previous set as they were.
        if (!frame_size(f, d.active_code[f], &request.size)) return kUnsupported;
        frames.push_back(request);
    }
    // Depends on device id and frame index, so the same device and index give the same noise
    // again; the unsigned arithmetic wraps rather than overflowing.
    const uint32_t seed = d.id * 2654435761u + static_cast<uint32_t>(index);
    render_frame_set(lib.scene, lib.intrinsics, d.settings, frames, seed, &d.cache, &d.infos,
                     &d.samples);
    // Raised only after a successful render, so a failed render can be retried within the same
    // period.
    d.last_index = index;
    hand_out(d, out);
    return kOk;
}

// The on/off settings all read and write one field of the device's settings.
int read_switch(const char* call, uint32_t id, bool SensorSettings::*field, bool* out) {
    // The member pointer picks which SensorSettings flag is read; a null out is found only after
    // logging and the device checks.
    return device_call(call, id, {}, [&](Library&, Device& d) {
        if (out == nullptr) return kInvalidArgument;
        *out = d.settings.*field;
        return kOk;
    });
}

int write_switch(const char* call, uint32_t id, bool SensorSettings::*field, bool enabled) {
    // The new value is logged as 0 or 1.
    return device_call(call, id, {enabled}, [&](Library&, Device& d) {
        d.settings.*field = enabled;
        return kOk;
    });
}

bool image_size_ok(int w, int h) {
    // Both sides must lie in 1 to kLargestImageSide: a width of 0 or 8193 fails.
    return w > 0 && h > 0 && w <= kLargestImageSide && h <= kLargestImageSide;
}

}  // namespace
}  // namespace qvsim

using namespace qvsim;

extern "C" {

int GetSDKVersion(int* length, char* text) {
    return library_call("GetSDKVersion", {},
                        [&](Library&) { return text_query(kVersion, length, text); });
}

int InitSDK() {
    return library_call("InitSDK", {}, [](Library& lib) {
        // Repeating InitSDK succeeds again and touches no device.
        lib.initialised = true;
        return kOk;
    });
}

int UnInitSDK() {
    return library_call("UnInitSDK", {}, [](Library& lib) {
        if (!lib.initialised) return kNotInitialised;
        // Every device is stopped and closed, but settings, pending codes and pushed sets stay;
        // after a new InitSDK each device needs OpenDevice again.
        for (Device& d : lib.devices) {
            d.streaming = false;
            d.open = false;
        }
        lib.initialised = false;
        return kOk;
    });
}

int FindDevice(int* count, DeviceRecord* records) {
    return library_call("FindDevice", {}, [&](Library& lib) {
        if (!lib.initialised) return kNotInitialised;
        std::vector<DeviceRecord> list(lib.devices.size());
        for (size_t i = 0; i < list.size(); ++i) {
            // Zeroed first, so every field beside id and type reads 0.
            std::memset(&list[i], 0, sizeof(DeviceRecord));
            list[i].device_id = lib.devices[i].id;
            list[i].device_type = lib.devices[i].type;
        }
        return list_query(list, count, records);
    });
}

int OpenDevice(DeviceRecord* record) {
    // Framed by hand rather than through device_call, because the id comes from the record and the
    // device need not be open yet.
    Library& lib = library();
    Lock lock(lib.mutex);
    const uint32_t id = record != nullptr ? record->device_id : 0;
    std::vector<long long> args;
    // A null record is logged with no arguments and id 0, so only any-device failures reach it;
    // before InitSDK it gets kNotInitialised, not kInvalidArgument.
    if (record != nullptr) args.push_back(id);
    const int injected = enter(lib, "OpenDevice", std::move(args), id);
    if (injected != kOk) return injected;
    if (!lib.initialised) return kNotInitialised;
    if (record == nullptr) return kInvalidArgument;
    Device* device = find_device(lib, id);
    if (device == nullptr) return kUnknownDevice;
    // Opening an open device succeeds again without resetting its stream or settings.
    device->open = true;
    return kOk;
}

int GetDeviceSN(uint32_t id, int* length, char* text) {
    return device_call("GetDeviceSN", id, {}, [&](Library&, Device& d) {
        return text_query(serial_number(d.id), length, text);
    });
}

int GetDeviceHWVersion(uint32_t id, int* length, char* text) {
    return device_call("GetDeviceHWVersion", id, {}, [&](Library&, Device& d) {
        return text_query(hardware_version(d.type), length, text);
    });
}

int QueryDeviceSupportFrameType(uint32_t id, int* count, int* frame_types) {
    return device_call("QueryDeviceSupportFrameType", id, {}, [&](Library&, Device& d) {
        return list_query(supported_frame_types(d.type), count, frame_types);
    });
}

int QueryDeviceSupportResolution(uint32_t id, int frame_type, int* count, int* codes) {
    return device_call("QueryDeviceSupportResolution", id, {frame_type}, [&](Library&, Device& d) {
        const std::vector<int> offered = supported_codes(d.type, frame_type);
        // A frame type the device lacks gives kUnsupported, not an empty list.
        if (offered.empty()) return kUnsupported;
        return list_query(offered, count, codes);
    });
}

int SetFrameResolution(uint32_t id, int frame_type, int code) {
    return device_call("SetFrameResolution", id, {frame_type, code}, [&](Library&, Device& d) {
        // The slot check comes first, so the array write below stays within 1 to 4.
        if (!frame_type_slot(frame_type) || !supports(d.type, frame_type, code)) {
            return kUnsupported;
        }
        // Stored as pending only; start_stream copies it into use.
        d.pending_code[frame_type] = code;
        return kOk;
    });
}

int StartStreaming(uint32_t id, int stream_type) {
    // start_stream does not require a stopped stream, so calling this while streaming restarts the
    // stream with the new type and pending codes.
    return device_call("StartStreaming", id, {stream_type},
                       [&](Library&, Device& d) { return start_stream(d, stream_type); });
}

int ChangeStreaming(uint32_t id, int stream_type) {
    return device_call("ChangeStreaming", id, {stream_type}, [&](Library&, Device& d) {
        // The only difference from StartStreaming: a stopped device is refused.
        if (!d.streaming) return kNotStreaming;
        return start_stream(d, stream_type);
    });
}

int StopStreaming(uint32_t id) {
    return device_call("StopStreaming", id, {}, [](Library&, Device& d) {
        // Stopping twice succeeds; sets already pushed can still be read afterwards.
        d.streaming = false;
        return kOk;
    });
}

int GetLastFrameData(uint32_t id, FrameSet** out) {
    return device_call("GetLastFrameData", id, {}, [&](Library& lib, Device& d) {
        if (out == nullptr) return kInvalidArgument;
        // Pushed sets come first, in push order, each served once and even when the device is not
        // streaming.
        if (!d.pushed.empty()) {
            // Moving in replaces the vectors behind any FrameSet handed out before.
            d.infos = std::move(d.pushed.front().infos);
            d.samples = std::move(d.pushed.front().samples);
            d.pushed.pop_front();
            hand_out(d, out);
            return kOk;
        }
        if (!d.streaming) return kNotStreaming;
        return render_newest(lib, d, out);
    });
}

int GetIntric(uint32_t id, int kind, IntrinsicsRecord* out) {
    return device_call("GetIntric", id, {kind}, [&](Library& lib, Device& d) {
        if (kind != 2 || out == nullptr) return kInvalidArgument;
        // The resolution in use while streaming, otherwise the one the next start would take.
        const int code =
            d.streaming ? d.active_code[FRAME_TYPE_DEPTH] : d.pending_code[FRAME_TYPE_DEPTH];
        FrameSize size{kBaseWidth, kBaseHeight};
        frame_size(FRAME_TYPE_DEPTH, code, &size);
        const PinholeIntrinsics in = intrinsics_for_size(lib.intrinsics, size.width, size.height);
        // Zeroed first, so every field beside fx, fy, cx and cy reads 0.
        std::memset(out, 0, sizeof(IntrinsicsRecord));
        out->fx = in.fx;
        out->fy = in.fy;
        out->cx = in.cx;
        out->cy = in.cy;
        return kOk;
    });
}

int GetIntegralTimeRange(uint32_t id, int kind, int* min, int* max) {
    return device_call("GetIntegralTimeRange", id, {kind}, [&](Library&, Device&) {
        // The range is the same for every device; kind is checked before the pointers.
        if (kind != 2 || min == nullptr || max == nullptr) return kInvalidArgument;
        *min = kIntegralTimeMin;
        *max = kIntegralTimeMax;
        return kOk;
    });
}

int GetIntegralTime(uint32_t id, int* value) {
    return device_call("GetIntegralTime", id, {}, [&](Library&, Device& d) {
        if (value == nullptr) return kInvalidArgument;
        *value = d.settings.integral_time;
        return kOk;
    });
}

int SetIntegralTime(uint32_t id, int value) {
    return device_call("SetIntegralTime", id, {value}, [&](Library&, Device& d) {
        // Both bounds are inclusive; a value outside leaves the setting unchanged.
        if (value < kIntegralTimeMin || value > kIntegralTimeMax) return kOutOfRange;
        d.settings.integral_time = value;
        return kOk;
    });
}

int AddFilter(uint32_t id, int filter_type) {
    return device_call("AddFilter", id, {filter_type}, [&](Library&, Device& d) {
        if (filter_type != kFilterSmoothing) return kUnsupported;
        // Only switches filtering on; SetFilter(false) turns it off again.
        d.settings.filter = true;
        return kOk;
    });
}

int GetFilter(uint32_t id, bool* enabled) {
    return read_switch("GetFilter", id, &SensorSettings::filter, enabled);
}

int SetFilter(uint32_t id, bool enabled) {
    return write_switch("SetFilter", id, &SensorSettings::filter, enabled);
}

int GetMirror(uint32_t id, bool* enabled) {
    return read_switch("GetMirror", id, &SensorSettings::mirror, enabled);
}

int SetMirror(uint32_t id, bool enabled) {
    return write_switch("SetMirror", id, &SensorSettings::mirror, enabled);
}

int GetFlip(uint32_t id, bool* enabled) {
    return read_switch("GetFlip", id, &SensorSettings::flip, enabled);
}

int SetFlip(uint32_t id, bool enabled) {
    return write_switch("SetFlip", id, &SensorSettings::flip, enabled);
}

int GetTrailFilter(uint32_t id, bool* enabled) {
    return read_switch("GetTrailFilter", id, &SensorSettings::trail_filter, enabled);
}

int SetTrailFilter(uint32_t id, bool enabled) {
    return write_switch("SetTrailFilter", id, &SensorSettings::trail_filter, enabled);
}

int GetRGBD(uint32_t id, int depth_w, int depth_h, const uint16_t* depth, int rgb_w, int rgb_h,
            const uint8_t* rgb, int out_w, int out_h, uint16_t* out_depth, uint8_t* out_rgb) {
    // Only the six sizes are logged, not the buffers.
    return device_call("GetRGBD", id, {depth_w, depth_h, rgb_w, rgb_h, out_w, out_h},
                       [&](Library& lib, Device& d) {
                           // Every pointer and all three sizes are checked before any byte is
                           // written.
                           if (depth == nullptr || rgb == nullptr || out_depth == nullptr ||
                               out_rgb == nullptr || !image_size_ok(depth_w, depth_h) ||
                               !image_size_ok(rgb_w, rgb_h) || !image_size_ok(out_w, out_h)) {
                               return kInvalidArgument;
                           }
                           RegistrationInput in;
                           in.base = lib.intrinsics;
                           // Mirror and flip come from the device's settings, not from the call.
                           in.mirror = d.settings.mirror;
                           in.flip = d.settings.flip;
                           in.depth_w = depth_w;
                           in.depth_h = depth_h;
                           in.depth = depth;
                           in.rgb_w = rgb_w;
                           in.rgb_h = rgb_h;
                           in.rgb = rgb;
                           register_depth(in, out_w, out_h, out_depth, out_rgb);
                           return kOk;
                       });
}

int GetDepthColor(uint32_t id, int pixel_count, const uint16_t* depth, uint8_t* colour) {
    return device_call("GetDepthColor", id, {pixel_count}, [&](Library&, Device&) {
        // pixel_count sets how many depth samples are read and coloured; it must fit both buffers.
        if (pixel_count <= 0 || depth == nullptr || colour == nullptr) return kInvalidArgument;
        colour_depth(depth, static_cast<size_t>(pixel_count), colour);
        return kOk;
    });
}

}  // extern "C"
