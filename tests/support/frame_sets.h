// Frame sets built in tests: frames appended in order into one sample
// buffer, handed over as the FrameSet the camera library would give.
#pragma once

#include <cstdint>
#include <vector>

#include "quorvale/quorvale_sdk.h"

class FrameSetBuilder {
public:
    // Appends a 16-bit frame (raw, depth, infrared or any type) of width x
    // height samples, row-major.
    FrameSetBuilder& add(int frame_type, int width, int height,
                         const std::vector<uint16_t>& samples);
    // Appends a colour frame of width x height YUYV pixels (2 bytes each).
    FrameSetBuilder& add_yuyv(int width, int height, const std::vector<uint8_t>& bytes);
    // Appends a frame description without samples (sizes of 0 or below).
    FrameSetBuilder& add_empty(int frame_type, int width, int height);

    // The set points into this builder; it stays valid while the builder
    // lives and is not changed.
    FrameSet* set();

    const std::vector<FrameInfo>& infos() const { return infos_; }
    const std::vector<uint8_t>& samples() const { return samples_; }

private:
    std::vector<FrameInfo> infos_;
    std::vector<uint8_t> samples_;
    FrameSet set_{};
};

// A frame filled with one value.
std::vector<uint16_t> constant_frame(int width, int height, uint16_t value);
// A frame whose sample at (row r, column c) is (base + r * width + c) mod 65536.
std::vector<uint16_t> ramp_frame(int width, int height, uint16_t base = 0);
// YUYV bytes of a uniform colour given as Y, U, V.
std::vector<uint8_t> uniform_yuyv(int width, int height, uint8_t y, uint8_t u, uint8_t v);
