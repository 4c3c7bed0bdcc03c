// Device discovery and set-up: the camera-library queries of start-up, the
// stream chosen by device type, and the window set of each stream type.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/run_state.h"

// Prints "<label> errorcode:<code>" for a failed camera-library call.
void print_error_code(std::string label, int code);

// Makes the windows of `stream_type` for one device, destroying those of the
// preceding stream type first when `destroy_previous` is set.
void create_stream_windows(int device_index, int stream_type, bool destroy_previous);
