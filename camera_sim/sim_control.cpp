// The control calls are part of the library's exported surface, like the
// camera calls; everything else in the library stays hidden.
#pragma GCC visibility push(default)
#include "camera_sim/sim_control.h"
#pragma GCC visibility pop

#include <algorithm>

#include "camera_sim/sim_state.h"

namespace qvsim {

using Lock = std::lock_guard<std::mutex>;

void reset() {
    Library& lib = library();
    Lock lock(lib.mutex);
    // The devices are rebuilt from the environment, so open flags, streams, settings and pushed
    // sets all go.
    reset_library(lib);
}

void set_devices(const std::vector<int>& device_types) {
    Library& lib = library();
    Lock lock(lib.mutex);
    install_devices(lib, device_types);
}

void fail_call(const std::string& call, int code, uint32_t device_id) {
    Library& lib = library();
    Lock lock(lib.mutex);
    // At most one entry per call name and device id: the old one is dropped first, so the latest
    // fail_call wins and code 0 only removes.
    auto same = [&](const Failure& f) { return f.call == call && f.device_id == device_id; };
    lib.failures.erase(std::remove_if(lib.failures.begin(), lib.failures.end(), same),
                       lib.failures.end());
    if (code != 0) lib.failures.push_back({call, code, device_id});
}

void clear_failures() {
    Library& lib = library();
    Lock lock(lib.mutex);
    lib.failures.clear();
}

std::vector<CallRecord> call_log() {
    Library& lib = library();
    Lock lock(lib.mutex);
    // A copy taken under the lock, so later calls do not change it.
    return lib.log;
}

void clear_call_log() {
    Library& lib = library();
    Lock lock(lib.mutex);
    lib.log.clear();
}

void push_frame_set(uint32_t device_id, const std::vector<FrameInfo>& infos,
                    const std::vector<uint8_t>& samples) {
    Library& lib = library();
    Lock lock(lib.mutex);
    for (Device& d : lib.devices) {
        // Sets queue in push order; an id no device has drops the set without notice.
        if (d.id == device_id) d.pushed.push_back({infos, samples});
    }
}

void set_scene(const BoxScene& scene) {
    Library& lib = library();
    Lock lock(lib.mutex);
    // Applies to sets rendered afterwards; sets already handed out keep their samples.
    lib.scene = scene;
}

void set_intrinsics(const PinholeIntrinsics& in) {
    Library& lib = library();
    Lock lock(lib.mutex);
    lib.intrinsics = in;
}

}  // namespace qvsim
