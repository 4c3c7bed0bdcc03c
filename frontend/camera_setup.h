// Device discovery and set-up: the camera-library queries of start-up, the
// stream chosen by device type, and the window set of each stream type.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontend/run_state.h"

// Prints "<label> errorcode:<code>" for a failed camera-library call.
void print_error_code(std::string label, int code);

// Two-call text query: `call` first with a null buffer for the length, then
// with a buffer of that length; `print` gets the text. A failed call is
// reported with its label; a length of 0 or less ends the query silently.
void text_query(const std::function<int(int*, char*)>& call, const char* first_label,
                const char* second_label, const std::function<void(const char*)>& print);

// Two-call list query: `call` first with a null array for the count, then
// with an array of that size. A failed call, or a count of 0 or less (an
// empty list), is reported with that call's label and gives no values.
std::vector<int> list_query(const std::function<int(int*, int*)>& call, const char* first_label,
                            const char* second_label);

// One resolution setting: SetFrameResolution(frame type, code), reported
// with `label` when it fails.
struct ResolutionSetting {
    int frame_type;
    int code;
    const char* label;
};

// Applies the settings in order; the first failure is reported with its
// label and ends the run (false).
bool apply_resolution_settings(uint32_t device_id, const std::vector<ResolutionSetting>& settings);

// Prints the library version ("SDKVersion:...") when it can be read.
void print_sdk_version();

// Seeds the device's per-device entries, opens it, prints what it supports and
// starts the stream its device type calls for; on success marks it opened
// and creates its windows.
void set_up_device(RunState& run, int device_index);

// Makes the windows of `stream_type` for one device, destroying those of the
// preceding stream type first when `destroy_previous` is set.
void create_stream_windows(int device_index, int stream_type, bool destroy_previous);
