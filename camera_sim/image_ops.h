// Pixel work shared by frame rendering and the library's image calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "camera_sim/scene.h"

namespace qvsim {

// Mirror (left-right) and flip (top-bottom) in place; `channels` elements per pixel.
template <typename T>
void mirror_flip(T* data, int width, int height, int channels, bool mirror, bool flip) {
    if (data == nullptr || width <= 0 || height <= 0) return;
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
    if (mirror) {
        for (int y = 0; y < height; ++y) {
            T* line = data + static_cast<size_t>(y) * row;
            for (int a = 0, b = width - 1; a < b; ++a, --b) {
                for (int c = 0; c < channels; ++c) {
                    const T keep = line[a * channels + c];
                    line[a * channels + c] = line[b * channels + c];
                    line[b * channels + c] = keep;
                }
            }
        }
    }
    if (flip) {
        for (int a = 0, b = height - 1; a < b; ++a, --b) {
            T* top = data + static_cast<size_t>(a) * row;
            T* bottom = data + static_cast<size_t>(b) * row;
            for (size_t i = 0; i < row; ++i) {
                const T keep = top[i];
                top[i] = bottom[i];
                bottom[i] = keep;
            }
        }
    }
}

// BGR (3 bytes per pixel) to YUYV 4:2:2 (2 bytes per pixel), BT.601 video range.
void bgr_to_yuyv(const uint8_t* bgr, int width, int height, uint8_t* yuyv);

// One pixel of a YUYV image to BGR; a missing chroma byte (odd width) reads as neutral.
void yuyv_pixel_to_bgr(const uint8_t* yuyv, int width, int x, int y, uint8_t* bgr);

// Depth to BGR with a blue-to-red map over the frame's own depth span (near
// is red); 0 (no return) stays black.
void colour_depth(const uint16_t* depth, size_t count, uint8_t* bgr);

// Depth registered onto the colour frame and both resampled to out_w x out_h.
struct RegistrationInput {
    PinholeIntrinsics base;  // depth intrinsics at 640x480
    bool mirror = false;
    bool flip = false;
    int depth_w = 0;
    int depth_h = 0;
    const uint16_t* depth = nullptr;
    int rgb_w = 0;
    int rgb_h = 0;
    const uint8_t* rgb = nullptr;  // YUYV
};
void register_depth(const RegistrationInput& in, int out_w, int out_h, uint16_t* out_depth,
                    uint8_t* out_bgr);

}  // namespace qvsim
