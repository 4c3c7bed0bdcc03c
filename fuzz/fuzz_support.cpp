/*
 * Turns fuzzer input into whole depth frames and odd floats for the harnesses, and also quiets the
 * console and provides a loud abort. synthesise_depth fills a frame with one of four base pictures
 * from fill_base, then applies up to twelve patches from apply_patch, each consuming only the
 * bytes it needs. FrameMotion reads a floor and its moving bumps once, then renders any frame
 * index from that description alone. A small xorshift generator, always seeded with its low bit
 * set, supplies the noise, and samples pass through clamp_depth into 0 to 65535.
 */
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

#include "camera_sim/scene.h"

namespace fuzz {
namespace {

// Xorshift step. A zero state stays zero forever, so every caller sets the low bit first. From
// state 1 it returns 270369.
uint32_t next_random(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Saturates to the sample range: -5 becomes 0 and 70000 becomes 65535.
uint16_t clamp_depth(long long v) { return static_cast<uint16_t>(std::clamp(v, 0LL, 65535LL)); }

void render_scene(FuzzedDataProvider& in, int width, int height, uint16_t* out) {
    // Each set bit replaces one field of the camera's default scene, so a
    // short input renders the default box.
    qvsim::BoxScene scene = qvsim::default_camera_scene();
    // Bits 0 to 9 replace scene fields, bit 10 flips whether a box is present, and bit 11 replaces
    // the scaled optics. Higher bits are not read.
    const uint16_t changed = in.ConsumeIntegral<uint16_t>();
    auto field = [&](int bit, float& value, float lo, float hi) {
        if ((changed >> bit) & 1) value = any_float(in, lo, hi);
    };
    field(0, scene.box_length_mm, 0.0f, 1200.0f);
    field(1, scene.box_width_mm, 0.0f, 1200.0f);
    field(2, scene.box_height_mm, 0.0f, 1000.0f);
    field(3, scene.box_yaw_deg, -90.0f, 90.0f);
    field(4, scene.box_center_x_mm, -600.0f, 600.0f);
    field(5, scene.box_center_y_mm, -600.0f, 600.0f);
    field(6, scene.floor_distance_mm, 300.0f, 4000.0f);
    field(7, scene.camera_tilt_deg, -30.0f, 30.0f);
    field(8, scene.noise_mm, 0.0f, 20.0f);
    field(9, scene.dropout_fraction, 0.0f, 0.5f);
    if ((changed >> 10) & 1) scene.has_box = !scene.has_box;
    qvsim::PinholeIntrinsics optics;
    // The default optics are scaled by width / 640, so a 320-wide frame uses half of each default
    // value.
    const float scale = static_cast<float>(width) / 640.0f;
    optics.fx *= scale;
    optics.fy *= scale;
    optics.cx *= scale;
    optics.cy *= scale;
    if ((changed >> 11) & 1) {
        optics.fx = any_float(in, 50.0f, 2000.0f);
        optics.fy = any_float(in, 50.0f, 2000.0f);
        optics.cx = any_float(in, 0.0f, static_cast<float>(width));
        optics.cy = any_float(in, 0.0f, static_cast<float>(height));
    }
    // The next input word becomes the renderer's seed.
    qvsim::render_depth(scene, optics, width, height, in.ConsumeIntegral<uint32_t>(), out);
}

void fill_base(FuzzedDataProvider& in, int width, int height, uint16_t* out) {
    const size_t n = static_cast<size_t>(width) * height;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            std::fill(out, out + n, in.ConsumeIntegral<uint16_t>());
            break;
        case 1:
            render_scene(in, width, height, out);
            break;
        case 2: {
            uint32_t state = in.ConsumeIntegral<uint32_t>() | 1u;
            const int lo = in.ConsumeIntegral<uint16_t>();
            // span lies in [1, 65536 - lo], so lo + draw % span never exceeds 65535. With lo 65000
            // the span is at most 536, and the largest sample is 65535.
            const int span = in.ConsumeIntegralInRange<int>(0, 65535 - lo) + 1;
            for (size_t i = 0; i < n; ++i)
                out[i] = static_cast<uint16_t>(lo + next_random(state) % span);
            break;
        }
        default: {
            // A tilted plane: base plus per_col * c plus per_row * r, divided with truncation.
            // With base 1000, per_col 3, per_row 0 and divisor 2, column 5 gets 1007. long long
            // keeps the sums from overflowing before clamping.
            const long long base = in.ConsumeIntegral<uint16_t>();
            const int per_col = in.ConsumeIntegralInRange<int>(-64, 64);
            const int per_row = in.ConsumeIntegralInRange<int>(-64, 64);
            const int divisor = in.ConsumeIntegralInRange<int>(1, 64);
            for (int r = 0; r < height; ++r)
                for (int c = 0; c < width; ++c)
                    out[static_cast<size_t>(r) * width + c] =
                        clamp_depth(base + (static_cast<long long>(per_col) * c +
                                            static_cast<long long>(per_row) * r) /
                                               divisor);
            break;
        }
    }
}

void apply_patch(FuzzedDataProvider& in, int width, int height, uint16_t* out) {
    // Needs width and height of at least 1, or the ranges for row and col are empty. The block
    // starts inside the frame, and row_end and col_end clip it at the far edges.
    const int kind = in.ConsumeIntegralInRange<int>(0, 4);
    const int row = in.ConsumeIntegralInRange<int>(0, height - 1);
    const int col = in.ConsumeIntegralInRange<int>(0, width - 1);
    const int rows = in.ConsumeIntegralInRange<int>(1, height);
    const int cols = in.ConsumeIntegralInRange<int>(1, width);
    const int row_end = std::min(height, row + rows);
    const int col_end = std::min(width, col + cols);
    const uint16_t value = in.ConsumeIntegral<uint16_t>();
    auto at = [&](int r, int c) -> uint16_t& { return out[static_cast<size_t>(r) * width + c]; };
    switch (kind) {
        case 0:  // a flat block, e.g. a box top
            for (int r = row; r < row_end; ++r)
                for (int c = col; c < col_end; ++c) at(r, c) = value;
            break;
        case 1: {  // a rounded bump that rises `value / 8` mm above its rim
            // q is 0 at the centre and 1 on the ellipse. With rim 1500 and value 800, the centre
            // gets 1500 - 100 = 1400, nearer the camera than the rim.
            const double cr = 0.5 * (row + row_end), cc = 0.5 * (col + col_end);
            const double rr = 0.5 * std::max(1, rows), rc = 0.5 * std::max(1, cols);
            const int rim = in.ConsumeIntegral<uint16_t>();
            for (int r = row; r < row_end; ++r)
                for (int c = col; c < col_end; ++c) {
                    const double q = std::pow((r - cr) / rr, 2) + std::pow((c - cc) / rc, 2);
                    if (q <= 1.0)
                        at(r, c) = clamp_depth(rim - static_cast<long long>((1.0 - q) * value / 8));
                }
            break;
        }
        case 2:  // a hole without depth
            for (int r = row; r < row_end; ++r)
                for (int c = col; c < col_end; ++c) at(r, c) = 0;
            break;
        case 3: {  // noise on top of what is there
            // Seeded from the patch value with its low bit set. Each sample moves by an offset in
            // [-amplitude, amplitude].
            uint32_t state = value | 1u;
            const int amplitude = in.ConsumeIntegralInRange<int>(0, 2000);
            for (int r = row; r < row_end; ++r)
                for (int c = col; c < col_end; ++c)
                    at(r, c) = clamp_depth(
                        static_cast<long long>(at(r, c)) +
                        static_cast<int>(next_random(state) % (2 * amplitude + 1)) - amplitude);
            break;
        }
        default: {  // raw samples from the input, row by row from the corner
            const std::vector<uint8_t> bytes =
                in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
            // Byte pairs are little-endian samples: 52 then 18 give 52 + 18 * 256 = 4660. Filling
            // stops when fewer than two bytes remain, so an odd last byte is dropped and the rest
            // of the block keeps its values.
            size_t k = 0;
            for (int r = row; r < row_end && k + 1 < bytes.size(); ++r)
                for (int c = col; c < col_end && k + 1 < bytes.size(); ++c, k += 2)
                    at(r, c) = static_cast<uint16_t>(bytes[k] | (bytes[k + 1] << 8));
            break;
        }
    }
}

}  // namespace

void silence_console() {
    if (std::getenv("FUZZ_VERBOSE") != nullptr) return;
    // Flushes first, so text already buffered reaches the real stdout before the stream is
    // reopened on /dev/null.
    std::fflush(stdout);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    // This stream has no buffer. Handing its null buffer to cerr and clog makes their writes fail
    // and be dropped, while the C stderr stream stays open for fail and sanitizer reports. It is
    // static so it outlives every later write.
    static std::ostream null_stream(nullptr);
    std::cerr.rdbuf(null_stream.rdbuf());
    std::clog.rdbuf(null_stream.rdbuf());
}

void fail(const char* what) {
    std::fprintf(stderr, "==fuzz== check failed: %s\n", what);
    // abort does not flush stdio, so the message is flushed first.
    std::fflush(stderr);
    std::abort();
}

float any_float(FuzzedDataProvider& in, float lo, float hi) {
    // Fifteen of sixteen draws stay in [lo, hi]; the sixteenth reads 32 raw bits.
    if (in.ConsumeIntegralInRange<int>(0, 15) != 0) return in.ConsumeFloatingPointInRange(lo, hi);
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    float value;
    // memcpy reinterprets the bits, so any pattern can come out, NaN and the infinities included.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void make_one_odd(FuzzedDataProvider& in, CameraIntrinsics& k) {
    // Picks one field through a pointer so that it is replaced in place.
    float* values[] = {&k.fx, &k.fy, &k.cx, &k.cy};
    float& v = *values[in.ConsumeIntegralInRange<int>(0, 3)];
    // The list is built from the field's current value before it is overwritten, so -v, v * 1e-6
    // and v * 1e6 scale what was there. Its twelve entries are picked by an index from 0 to 11.
    const float odd[] = {0.0f,
                         -0.0f,
                         -v,
                         v * 1e-6f,
                         v * 1e6f,
                         1e-38f,
                         std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::lowest(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    v = odd[in.ConsumeIntegralInRange<size_t>(0, sizeof(odd) / sizeof(odd[0]) - 1)];
}

void synthesise_depth(FuzzedDataProvider& in, int width, int height, uint16_t* out) {
    fill_base(in, width, height, out);
    const int patches = in.ConsumeIntegralInRange<int>(0, 12);
    // The remaining-bytes test stops patching once the input runs out, since every further draw
    // would then take its minimum and repeat the same one-sample block at the corner.
    for (int p = 0; p < patches && in.remaining_bytes() > 0; ++p)
        apply_patch(in, width, height, out);
}

void FrameMotion::read(FuzzedDataProvider& in) {
    floor_depth = in.ConsumeIntegral<uint16_t>();
    noise = in.ConsumeIntegralInRange<int>(0, 64);
    seed = in.ConsumeIntegral<uint32_t>() | 1u;
    const int count = in.ConsumeIntegralInRange<int>(0, 8);
    for (int k = 0; k < count; ++k) {
        Bump b;
        // Starts may lie outside the frame and steps reach 40 samples a frame, so a bump can
        // enter, cross and leave the frame over a run.
        b.row = in.ConsumeIntegralInRange<int>(-200, 700);
        b.col = in.ConsumeIntegralInRange<int>(-200, 900);
        b.row_step = in.ConsumeIntegralInRange<int>(-40, 40);
        b.col_step = in.ConsumeIntegralInRange<int>(-40, 40);
        b.radius = in.ConsumeIntegralInRange<int>(1, 200);
        b.depth = in.ConsumeIntegral<uint16_t>();
        bumps.push_back(b);
    }
}

void FrameMotion::render(int width, int height, int index, uint16_t* out) const {
    // Each frame index gets its own noise stream from the same seed, so a given frame renders the
    // same every time. Index 0 uses the seed itself, and | 1 keeps the state non-zero.
    uint32_t state = seed + static_cast<uint32_t>(index) * 2654435761u;
    state |= 1u;
    // The size_t product keeps width * height from overflowing int.
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const int jitter =
            noise > 0 ? static_cast<int>(next_random(state) % (2 * noise + 1)) - noise : 0;
        out[i] = clamp_depth(static_cast<long long>(floor_depth) + jitter);
    }
    for (const Bump& b : bumps) {
        // Centres move linearly with the index: row 10 with step 5 is at row 30 in frame 4.
        const int cr = b.row + b.row_step * index;
        const int cc = b.col + b.col_step * index;
        // Bounds are clipped to the frame. A bump wholly outside gives r0 > r1 or c0 > c1 and
        // draws nothing.
        const int r0 = std::max(0, cr - b.radius), r1 = std::min(height - 1, cr + b.radius);
        const int c0 = std::max(0, cc - b.radius), c1 = std::min(width - 1, cc + b.radius);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                // q is the squared distance over the squared radius: depth 1000 at q 0.25 becomes
                // 1050. A later bump overwrites an earlier one where they overlap.
                const double q =
                    (std::pow(r - cr, 2) + std::pow(c - cc, 2)) / (double(b.radius) * b.radius);
                // Nearest at the centre and about 200 mm further at the rim,
                // like the top of a head seen from above.
                if (q <= 1.0)
                    out[static_cast<size_t>(r) * width + c] =
                        clamp_depth(b.depth + static_cast<long long>(q * 200.0));
            }
    }
}

}  // namespace fuzz
