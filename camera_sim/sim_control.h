// Test control of the stand-in camera library: choose devices, inject
// failures, read the call log and hand over exact frame sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "camera_sim/scene.h"
#include "quorvale/quorvale_sdk.h"

namespace qvsim {

// Back to a fresh library: devices from QUORVALE_SIM_DEVICES (default one of
// type 1), not initialised, no failures, empty call log, default scene.
void reset();

// Device types in list order; ids are 1, 2, 3, ... in that order.
void set_devices(const std::vector<int>& device_types);

// Every later call named `call` (e.g. "OpenDevice") returns `code`; with a
// nonzero `device_id` only calls for that device fail. Code 0 removes it.
void fail_call(const std::string& call, int code, uint32_t device_id = 0);
void clear_failures();

struct CallRecord {
    std::string name;
    std::vector<long long> args;  // integer arguments in call order (ids, types, codes, values)
};
std::vector<CallRecord> call_log();
void clear_call_log();

// The next GetLastFrameData of `device_id` returns exactly this set (once).
void push_frame_set(uint32_t device_id, const std::vector<FrameInfo>& infos,
                    const std::vector<uint8_t>& samples);

void set_scene(const BoxScene& scene);
void set_intrinsics(const PinholeIntrinsics& in);

}  // namespace qvsim
