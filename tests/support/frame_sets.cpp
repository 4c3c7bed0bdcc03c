/*
 * Implements FrameSetBuilder and the frame makers. Each add appends a FrameInfo and the frame's
 * bytes to one byte buffer, so a frame's samples start right after all earlier frames' bytes.
 * set() points the FrameSet at both vectors; a later add may reallocate them and leave an earlier
 * set dangling.
 */
#include "tests/support/frame_sets.h"

#include <cstring>

FrameSetBuilder& FrameSetBuilder::add(int frame_type, int width, int height,
                                      const std::vector<uint16_t>& samples) {
    infos_.push_back(FrameInfo{frame_type, height, width});
    const size_t offset = samples_.size();
    // Two bytes per 16-bit sample, copied in host byte order; a 4x2 frame adds 16 bytes.
    samples_.resize(offset + samples.size() * 2);
    std::memcpy(samples_.data() + offset, samples.data(), samples.size() * 2);
    return *this;
}

FrameSetBuilder& FrameSetBuilder::add_yuyv(int width, int height,
                                           const std::vector<uint8_t>& bytes) {
    // Tagged FRAME_TYPE_RGB; the YUYV bytes are appended unchanged.
    infos_.push_back(FrameInfo{FRAME_TYPE_RGB, height, width});
    samples_.insert(samples_.end(), bytes.begin(), bytes.end());
    return *this;
}

FrameSetBuilder& FrameSetBuilder::add_empty(int frame_type, int width, int height) {
    infos_.push_back(FrameInfo{frame_type, height, width});
    return *this;
}

FrameSet* FrameSetBuilder::set() {
    // An empty sample buffer still gets a valid pointer.
    if (samples_.empty()) samples_.reserve(2);
    set_.frame_count = static_cast<int32_t>(infos_.size());
    set_.frame_infos = infos_.data();
    set_.samples = samples_.data();
    return &set_;
}

std::vector<uint16_t> constant_frame(int width, int height, uint16_t value) {
    return std::vector<uint16_t>(static_cast<size_t>(width) * height, value);
}

std::vector<uint16_t> ramp_frame(int width, int height, uint16_t base) {
    std::vector<uint16_t> frame(static_cast<size_t>(width) * height);
    // The cast wraps the sum mod 65536.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(base + i);
    return frame;
}

std::vector<uint8_t> uniform_yuyv(int width, int height, uint8_t y, uint8_t u, uint8_t v) {
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 2);
    // Each 4-byte Y U Y V group covers two pixels. With an odd pixel count the last 2 bytes stay
    // 0, e.g. 3 pixels give 6 bytes, one group, and zeros at bytes 4 and 5.
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        bytes[i] = y;
        bytes[i + 1] = u;
        bytes[i + 2] = y;
        bytes[i + 3] = v;
    }
    return bytes;
}
