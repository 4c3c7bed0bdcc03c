/*
 * Holds the one Library that every exported call locks, and builds its starting state: devices
 * from an environment variable, the default scene and default intrinsics. The instance is already
 * reset when first returned, and later resets through reset_library and install_devices expect the
 * caller to hold its mutex.
 */
#include "camera_sim/sim_state.h"

#include <cstdlib>
#include <sstream>

#include "camera_sim/device_catalog.h"

namespace qvsim {

Library& library() {
    // A static local's initialiser runs once even under concurrent first calls, so every caller
    // sees the same already-reset instance.
    static Library* instance = [] {
        auto* lib = new Library;  // never destroyed: calls may come during process exit
        reset_library(*lib);
        return lib;
    }();
    return *instance;
}

std::vector<int> device_types_from_environment() {
    const char* text = std::getenv("QUORVALE_SIM_DEVICES");
    if (text == nullptr) return {DEVICE_TYPE_1};
    std::vector<int> types;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        char* end = nullptr;
        const long value = std::strtol(item.c_str(), &end, 10);
        // Entries that do not parse, or that lie outside 0 to 1,000,000, are skipped: "1, 4,abc"
        // gives {1, 4}, and a set but empty variable gives no devices at all.
        if (end == item.c_str() || value < 0 || value > 1000000) continue;  // not a number
        types.push_back(static_cast<int>(value));
    }
    return types;
}

void install_devices(Library& lib, const std::vector<int>& types) {
    lib.devices.clear();
    // Clearing before resizing makes every device a fresh value-initialised one, so no open flag,
    // stream, pushed set or setting survives.
    lib.devices.resize(types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        Device& d = lib.devices[i];
        d.id = static_cast<uint32_t>(i + 1);
        d.type = types[i];
        for (int t = 1; t < kFrameTypeSlots; ++t) {
            // Both code arrays start at the type's default, so GetIntric and a first
            // StartStreaming work without any SetFrameResolution.
            d.pending_code[t] = default_code(d.type, t);
            d.active_code[t] = d.pending_code[t];
        }
    }
}

void reset_library(Library& lib) {
    lib.initialised = false;
    lib.failures.clear();
    lib.log.clear();
    lib.scene = default_camera_scene();
    lib.intrinsics = PinholeIntrinsics();
    install_devices(lib, device_types_from_environment());
}

}  // namespace qvsim
