// Status codes of the stand-in camera library; 0 is success.
#pragma once

namespace qvsim {

constexpr int kOk = 0;
constexpr int kNotInitialised = -1;   // before InitSDK or after UnInitSDK
constexpr int kInvalidArgument = -2;  // null pointer where a buffer is required, bad size or kind
constexpr int kUnknownDevice = -3;
constexpr int kDeviceNotOpen = -4;
constexpr int kBufferTooSmall = -5;  // the entries that fit are written, the count says how many
constexpr int kNoNewFrame = -6;      // streaming, but no set newer than the last one returned
constexpr int kUnsupported = -7;  // frame type, resolution code, stream or filter the device lacks
constexpr int kOutOfRange = -8;   // a setting outside its range
constexpr int kNotStreaming = -9;
}  // namespace qvsim
