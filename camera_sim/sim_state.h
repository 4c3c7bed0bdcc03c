// The simulated hardware: one object inside the library holds every device,
// the injected failures, the call log and the scene.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "camera_sim/frame_render.h"
#include "camera_sim/sim_control.h"

namespace qvsim {

constexpr int kFramesPerSecond = 30;
constexpr int kFrameTypeSlots = 5;  // indexed by frame type 1..4
// The call log keeps at least this many of the latest calls, so that a long
// run of the program does not grow it without bound.
constexpr size_t kCallLogKept = 100000;

struct PushedSet {
    std::vector<FrameInfo> infos;
    std::vector<uint8_t> samples;
};

struct Device {
    uint32_t id = 0;
    int type = 0;
    bool open = false;
    bool streaming = false;
    int stream_type = 0;
    int pending_code[kFrameTypeSlots] = {};  // set by SetFrameResolution
    int active_code[kFrameTypeSlots] = {};   // taken over when a stream starts
    std::chrono::steady_clock::time_point stream_start;
    long long last_index = 0;  // frame index of the last set handed out
    SensorSettings settings;
    std::deque<PushedSet> pushed;
    FrameCache cache;
    // The set handed out last; valid until the device's next call.
    std::vector<FrameInfo> infos;
    std::vector<uint8_t> samples;
    FrameSet set{};
};

struct Failure {
    std::string call;
    int code = 0;
    uint32_t device_id = 0;  // 0: any device
};

struct Library {
    std::mutex mutex;
    bool initialised = false;
    std::vector<Device> devices;
    std::vector<Failure> failures;
    std::vector<CallRecord> log;
    BoxScene scene;
    PinholeIntrinsics intrinsics;
};

// The one instance; created with the defaults of reset().
Library& library();

// Device types from QUORVALE_SIM_DEVICES (unset: one device of type 1).
std::vector<int> device_types_from_environment();

// Fresh devices of these types, ids 1, 2, 3, ... (caller holds the lock).
void install_devices(Library& lib, const std::vector<int>& types);

// Back to the state after loading (caller holds the lock).
void reset_library(Library& lib);

}  // namespace qvsim
