// Per-run state of the console program: made once the device list is read,
// released at shutdown. Read by the device set-up and the key commands.
#pragma once

#include <vector>

#include "quorvale/quorvale_sdk.h"

struct RunState {
    int device_count = 0;                      // bound of every per-device loop
    std::vector<DeviceRecord> device_records;  // the listed devices, index = list position
    std::vector<bool> device_opened;           // true once the device's stream has started
    // Used only by the integration-time keys; zero until the first query.
    std::vector<int> integral_time_min;
    std::vector<int> integral_time_max;
    std::vector<int> integral_time;
};
