// Device discovery and set-up: the camera-library queries of start-up, the
// stream chosen by device type, and the window set of each stream type.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/run_state.h"

// Prints "<label> errorcode:<code>" for a failed camera-library call.
void print_error_code(std::string label, int code);

// Prints the library version ("SDKVersion:...") when it can be read.
void print_sdk_version();

// Seeds the device's per-device entries, opens it, prints what it supports and
// starts the stream its device type calls for; on success marks it opened
// and creates its windows.
void set_up_device(RunState& run, int device_index);

// Makes the windows of `stream_type` for one device, destroying those of the
// preceding stream type first when `destroy_previous` is set.
void create_stream_windows(int device_index, int stream_type, bool destroy_previous);

// Formats a per-device window name the way every window of the program is
// named: into 16 bytes, so an id too long for the buffer is cut.
std::string window_name(const char* format, int number);
