// What each simulated device type offers: frame types, resolution codes and
// the pixel sizes behind them, the frames of each stream type, and the texts
// a device reports about itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvsim {

struct FrameSize {
    int width = 0;
    int height = 0;
};

// Pixel size of a frame type at a resolution code; false for pairs that no
// device offers.
bool frame_size(int frame_type, int code, FrameSize* size);

std::vector<int> supported_frame_types(int device_type);
std::vector<int> supported_codes(int device_type, int frame_type);
bool supports(int device_type, int frame_type, int code);

// The code a device starts with for a frame type it offers (0 if none).
int default_code(int device_type, int frame_type);

// Frame types of a stream type in the order they appear in a set; empty for
// unknown stream types.
std::vector<int> stream_frame_types(int stream_type);

std::string serial_number(uint32_t device_id);
std::string hardware_version(int device_type);

}  // namespace qvsim
