/*
 * Converts, colours and resamples camera images: BGR to packed YUYV, one YUYV pixel back to BGR,
 * depth to a false-colour picture, and depth registered onto the colour frame. register_depth ties
 * the pieces together. nearest_map picks a colour pixel for each output pixel. colour_to_depth_map
 * finds the depth pixel on the same ray from each image's intrinsics. yuyv_pixel_to_bgr decodes
 * the colour. YUYV rows are width*2 bytes, and each pixel pair shares the U and V bytes that
 * follow its Y bytes.
 */
#include "camera_sim/image_ops.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "camera_sim/camera_model.h"

namespace qvsim {
namespace {

// Rounds to the nearest byte; NaN and non-positive values give 0, and values from 255 up give 255.
uint8_t to_byte(float value) {
    if (!(value > 0.0f)) return 0;
    return value >= 255.0f ? 255 : static_cast<uint8_t>(value + 0.5f);
}

// Source index of each of `out` destination cells resampling `in` cells
// (nearest neighbour, by cell centres).
std::vector<int> nearest_map(int in, int out) {
    std::vector<int> map(static_cast<size_t>(out));
    for (int i = 0; i < out; ++i) {
        // The centre of destination cell i, scaled into source cells and truncated: in=640,
        // out=320 gives 1, 3, 5, and so on. The clamp keeps the index inside [0, in - 1].
        const int source = static_cast<int>((static_cast<double>(i) + 0.5) * in / out);
        map[i] = std::min(std::max(source, 0), in - 1);
    }
    return map;
}

// For each colour column (or row) the depth column (or row) that sees the same
// ray, -1 where the depth image does not reach; `reverse` undoes a mirror or
// flip that both images carry.
std::vector<int> colour_to_depth_map(int colour_n, float colour_f, float colour_c, int depth_n,
                                     float depth_f, float depth_c, bool reverse) {
    std::vector<int> map(static_cast<size_t>(colour_n), -1);
    for (int i = 0; i < colour_n; ++i) {
        // Gets the colour pixel's ray slope and reprojects it with the depth focal length and
        // centre. With colour_c=640, colour_f=1000, depth_f=500 and depth_c=320, column 640 maps
        // to 320. A mirror is undone before and redone after, because the centres refer to
        // unmirrored images.
        const int unflipped = reverse ? colour_n - 1 - i : i;
        const float ray = (static_cast<float>(unflipped) - colour_c) / colour_f;
        const long d = std::lround(ray * depth_f + depth_c);
        if (d < 0 || d >= depth_n) continue;
        map[i] = reverse ? depth_n - 1 - static_cast<int>(d) : static_cast<int>(d);
    }
    return map;
}

}  // namespace

void bgr_to_yuyv(const uint8_t* bgr, int width, int height, uint8_t* yuyv) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 2) {
            const size_t i0 = static_cast<size_t>(y) * width + x;
            // With an odd width the last pixel pairs with itself. Only its Y and U bytes are
            // written, because a V byte would land on the next row's first Y.
            const bool pair = x + 1 < width;
            const uint8_t* p0 = bgr + i0 * 3;
            const uint8_t* p1 = pair ? p0 + 3 : p0;
            const float r = 0.5f * (p0[2] + p1[2]);
            const float g = 0.5f * (p0[1] + p1[1]);
            const float b = 0.5f * (p0[0] + p1[0]);
            const float y0 = 16.0f + 0.257f * p0[2] + 0.504f * p0[1] + 0.098f * p0[0];
            const float y1 = 16.0f + 0.257f * p1[2] + 0.504f * p1[1] + 0.098f * p1[0];
            uint8_t* out = yuyv + i0 * 2;
            out[0] = to_byte(y0);
            out[1] = to_byte(128.0f - 0.148f * r - 0.291f * g + 0.439f * b);
            if (pair) {
                out[2] = to_byte(y1);
                out[3] = to_byte(128.0f + 0.439f * r - 0.368f * g - 0.071f * b);
            }
        }
    }
}

void yuyv_pixel_to_bgr(const uint8_t* yuyv, int width, int x, int y, uint8_t* bgr) {
    // Byte offset of the pair that holds x; Y is at +0 or +2 by parity, U at +1 and V at +3.
    const size_t pair = (static_cast<size_t>(y) * width + (x & ~1)) * 2;
    const float luma = 1.164f * (static_cast<float>(yuyv[pair + ((x & 1) ? 2 : 0)]) - 16.0f);
    const float u = static_cast<float>(yuyv[pair + 1]) - 128.0f;
    const float v = (x | 1) < width ? static_cast<float>(yuyv[pair + 3]) - 128.0f : 0.0f;
    bgr[0] = to_byte(luma + 2.017f * u);
    bgr[1] = to_byte(luma - 0.392f * u - 0.813f * v);
    bgr[2] = to_byte(luma + 1.596f * v);
}

void colour_depth(const uint16_t* depth, size_t count, uint8_t* bgr) {
    // If no pixel is valid, every output stays black; if all valid pixels share one depth, span is
    // 1 and all read as nearest.
    uint16_t nearest = 65535;
    uint16_t farthest = 0;
    for (size_t i = 0; i < count; ++i) {
        if (depth[i] == 0) continue;
        nearest = std::min(nearest, depth[i]);
        farthest = std::max(farthest, depth[i]);
    }
    const float span = farthest > nearest ? static_cast<float>(farthest - nearest) : 1.0f;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* out = bgr + i * 3;
        if (depth[i] == 0) {
            out[0] = out[1] = out[2] = 0;
            continue;
        }
        // 0 far (blue) .. 1 near (red), the classic rainbow ramp.
        const float t = 1.0f - static_cast<float>(depth[i] - nearest) / span;
        // Overlapping triangle ramps: t=1 gives red 0.5 (byte 128) only, t=0.5 gives full green
        // with red and blue at 0.5, and t=0 gives blue 0.5.
        const float r = std::clamp(1.5f - std::fabs(4.0f * t - 3.0f), 0.0f, 1.0f);
        const float g = std::clamp(1.5f - std::fabs(4.0f * t - 2.0f), 0.0f, 1.0f);
        const float b = std::clamp(1.5f - std::fabs(4.0f * t - 1.0f), 0.0f, 1.0f);
        out[0] = to_byte(b * 255.0f);
        out[1] = to_byte(g * 255.0f);
        out[2] = to_byte(r * 255.0f);
    }
}

void register_depth(const RegistrationInput& in, int out_w, int out_h, uint16_t* out_depth,
                    uint8_t* out_bgr) {
    const PinholeIntrinsics colour = intrinsics_for_size(in.base, in.rgb_w, in.rgb_h);
    const PinholeIntrinsics depth = intrinsics_for_size(in.base, in.depth_w, in.depth_h);
    // Maps each output pixel to a colour pixel by nearest neighbour, then to a depth pixel on the
    // same ray. Depth outside the depth image's view reads 0, but the colour is still decoded.
    const std::vector<int> colour_x = nearest_map(in.rgb_w, out_w);
    const std::vector<int> colour_y = nearest_map(in.rgb_h, out_h);
    const std::vector<int> depth_u = colour_to_depth_map(in.rgb_w, colour.fx, colour.cx, in.depth_w,
                                                         depth.fx, depth.cx, in.mirror);
    const std::vector<int> depth_v = colour_to_depth_map(in.rgb_h, colour.fy, colour.cy, in.depth_h,
                                                         depth.fy, depth.cy, in.flip);
    for (int y = 0; y < out_h; ++y) {
        const int cy = colour_y[y];
        const int dv = depth_v[cy];
        for (int x = 0; x < out_w; ++x) {
            const int cx = colour_x[x];
            const int du = depth_u[cx];
            const size_t o = static_cast<size_t>(y) * out_w + x;
            out_depth[o] =
                (du < 0 || dv < 0) ? 0 : in.depth[static_cast<size_t>(dv) * in.depth_w + du];
            yuyv_pixel_to_bgr(in.rgb, in.rgb_w, cx, cy, out_bgr + o * 3);
        }
    }
}

}  // namespace qvsim
