// Arbitrary call sequences with arbitrary arguments against the stand-in
// camera library, including its test controls (devices, injected failures,
// pushed frame sets, scene and optics). Every buffer handed over is exactly
// as large as the call's arguments say, and every frame set handed back is
// read in full as its frame records describe it.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera_sim/sim_control.h"
#include "quorvale/quorvale_sdk.h"
#include "fuzz/fuzz_support.h"

namespace {

const char* const kCallNames[] = {"InitSDK",          "FindDevice",    "OpenDevice",
                                  "GetLastFrameData", "GetIntric",     "StartStreaming",
                                  "GetRGBD",          "GetDepthColor", "SetFrameResolution"};

// Caps every buffer at 4,194,304 elements, so a huge drawn length cannot exhaust memory. A length
// above the cap gets a null buffer from sized_buffer and a zero size from pixels and colouring.
constexpr size_t kLargestBuffer = size_t{1} << 22;

// One draw in eight takes any 32-bit id. The others take 0 to 4.
uint32_t pick_id(FuzzedDataProvider& in) {
    return in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegral<uint32_t>()
                                                     : in.ConsumeIntegralInRange<uint32_t>(0, 4);
}

// One draw in sixteen takes any int, negative and extreme values included. The others stay within
// lo to hi.
int pick_small(FuzzedDataProvider& in, int lo, int hi) {
    return in.ConsumeIntegralInRange<int>(0, 15) == 0 ? in.ConsumeIntegral<int>()
                                                      : in.ConsumeIntegralInRange<int>(lo, hi);
}

// A length or count argument, and either no buffer (the size query) or a
// buffer of exactly that many elements (zero for a count below one).
template <typename T>
T* sized_buffer(FuzzedDataProvider& in, int& length, std::unique_ptr<T[]>& storage) {
    // Most draws fall between -2 and 64, so zero and negative lengths come up often.
    length = pick_small(in, -2, 64);
    // Half the calls get no buffer at all, which is how a caller asks for the size only.
    if (in.ConsumeBool()) return nullptr;
    if (length > 0 && static_cast<size_t>(length) > kLargestBuffer) return nullptr;
    const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    // A length of zero or less allocates a zero-element array. For example, a length of -2 gives n
    // = 0: the pointer is not null, but no element may be touched. The elements start
    // value-initialised.
    storage.reset(new T[n]());
    return storage.get();
}

// Runs one of the calls that take a length pointer and a character buffer. The length goes by
// pointer or as null, and the buffer is exactly as long as the drawn length says.
int text_call(FuzzedDataProvider& in, int (*call)(uint32_t, int*, char*)) {
    int length = 0;
    std::unique_ptr<char[]> text;
    char* buffer = sized_buffer(in, length, text);
    return call(pick_id(in), in.ConsumeBool() ? &length : nullptr, buffer);
}

// Reads every byte of a frame set that the library handed back.
void read_frame_set(const FrameSet* set) {
    if (set == nullptr) fuzz::fail("GetLastFrameData succeeded without a set");
    if (set->frame_count < 0) fuzz::fail("negative frame count");
    if (set->frame_count > 0 && set->frame_infos == nullptr) fuzz::fail("no frame records");
    // Each frame with positive width and height adds 2 bytes per sample. For example, two 640x480
    // frames give 2 × 2 × 307,200 = 1,228,800 bytes. Frames of size zero or less add nothing.
    size_t bytes = 0;
    for (int i = 0; i < set->frame_count; ++i) {
        const FrameInfo& info = set->frame_infos[i];
        if (info.width > 0 && info.height > 0) bytes += 2u * info.width * info.height;
    }
    if (bytes > 0 && set->samples == nullptr) fuzz::fail("no samples");
    // XOR-ing every byte into a volatile keeps the reads from being optimised away, so each byte
    // of the samples really is read.
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < bytes; ++i) sink ^= set->samples[i];
    (void)sink;
}

// Hands the library 0 to 4 frame records along with a sample buffer of exactly their total size,
// filled with one drawn byte. For example, a 700x500 frame and a -2x10 frame need 700,000 bytes,
// because only the first one counts. Frame types and sizes are drawn a little past sensible
// values.
void push_set(FuzzedDataProvider& in) {
    std::vector<FrameInfo> infos(in.ConsumeIntegralInRange<size_t>(0, 4));
    size_t bytes = 0;
    for (FrameInfo& info : infos) {
        info.frame_type = in.ConsumeIntegralInRange<int>(0, 5);
        info.width = in.ConsumeIntegralInRange<int>(-2, 700);
        info.height = in.ConsumeIntegralInRange<int>(-2, 500);
        if (info.width > 0 && info.height > 0) bytes += 2u * info.width * info.height;
    }
    std::vector<uint8_t> samples(bytes, in.ConsumeIntegral<uint8_t>());
    qvsim::push_frame_set(pick_id(in), infos, samples);
}

// Each field comes from fuzz::any_float within the bounds shown. Many of these bounds lie beyond
// physical sense, such as negative sizes, a negative floor distance or a dropout fraction above
// one.
void set_scene(FuzzedDataProvider& in) {
    qvsim::BoxScene scene;
    scene.box_length_mm = fuzz::any_float(in, -100.0f, 2000.0f);
    scene.box_width_mm = fuzz::any_float(in, -100.0f, 2000.0f);
    scene.box_height_mm = fuzz::any_float(in, -100.0f, 2000.0f);
    scene.box_yaw_deg = fuzz::any_float(in, -720.0f, 720.0f);
    scene.box_center_x_mm = fuzz::any_float(in, -5000.0f, 5000.0f);
    scene.box_center_y_mm = fuzz::any_float(in, -5000.0f, 5000.0f);
    scene.floor_distance_mm = fuzz::any_float(in, -1000.0f, 10000.0f);
    scene.camera_tilt_deg = fuzz::any_float(in, -180.0f, 180.0f);
    scene.noise_mm = fuzz::any_float(in, -10.0f, 100.0f);
    scene.dropout_fraction = fuzz::any_float(in, -0.5f, 1.5f);
    scene.has_box = in.ConsumeBool();
    qvsim::set_scene(scene);
}

// Focal lengths and centres from the same kind of draw, negative values included.
void set_optics(FuzzedDataProvider& in) {
    qvsim::PinholeIntrinsics optics;
    optics.fx = fuzz::any_float(in, -1000.0f, 2000.0f);
    optics.fy = fuzz::any_float(in, -1000.0f, 2000.0f);
    optics.cx = fuzz::any_float(in, -1000.0f, 2000.0f);
    optics.cy = fuzz::any_float(in, -1000.0f, 2000.0f);
    qvsim::set_intrinsics(optics);
}

// Draws three sizes: the depth input, the colour input and the output. pixels gives 0 for a
// non-positive side or a product above the cap. For example, 1300x750 gives 975,000 pixels, and
// with 2 bytes per pixel the colour input is 1,950,000 bytes. The output holds one 16-bit depth
// sample and 3 colour bytes per pixel. The drawn ints are always passed on, even when their buffer
// is null.
void registration(FuzzedDataProvider& in) {
    const int dw = pick_small(in, -2, 700), dh = pick_small(in, -2, 500);
    const int rw = pick_small(in, -2, 1300), rh = pick_small(in, -2, 750);
    const int ow = pick_small(in, -2, 1300), oh = pick_small(in, -2, 750);
    auto pixels = [](int w, int h) -> size_t {
        if (w <= 0 || h <= 0) return 0;
        const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
        return n <= kLargestBuffer ? n : 0;
    };
    const size_t dn = pixels(dw, dh), rn = pixels(rw, rh), on = pixels(ow, oh);
    std::vector<uint16_t> depth(dn, in.ConsumeIntegral<uint16_t>());
    std::vector<uint8_t> rgb(rn * 2, in.ConsumeIntegral<uint8_t>());
    std::vector<uint16_t> out_depth(on);
    std::vector<uint8_t> out_rgb(on * 3);
    // Sizes without a buffer of their size go with null buffers.
    GetRGBD(pick_id(in), dw, dh, dn ? depth.data() : nullptr, rw, rh, rn ? rgb.data() : nullptr, ow,
            oh, on ? out_depth.data() : nullptr, on ? out_rgb.data() : nullptr);
}

// n stays zero unless count is positive and within the cap. The depth samples are multiples of
// 257, so a single byte spans the whole 16-bit range: 255 × 257 = 65,535. The colour buffer holds
// 3 bytes per sample.
void colouring(FuzzedDataProvider& in) {
    const int count = pick_small(in, -2, 5000);
    const size_t n = count > 0 && static_cast<size_t>(count) <= kLargestBuffer ? count : 0;
    std::vector<uint16_t> depth(n);
    for (uint16_t& v : depth) v = static_cast<uint16_t>(in.ConsumeIntegral<uint8_t>() * 257);
    std::vector<uint8_t> colour(n * 3);
    GetDepthColor(pick_id(in), count, n ? depth.data() : nullptr, n ? colour.data() : nullptr);
}

// Makes one library call, or one test control, out of 34 choices. flag, a and b are scratch
// outputs, and their values are never checked.
void one_call(FuzzedDataProvider& in, int& waits) {
    bool flag = false;
    int a = 0;
    int b = 0;
    switch (in.ConsumeIntegralInRange<int>(0, 33)) {
        case 0: {
            int length = 0;
            std::unique_ptr<char[]> text;
            char* buffer = sized_buffer(in, length, text);
            GetSDKVersion(in.ConsumeBool() ? &length : nullptr, buffer);
            break;
        }
        case 1:
            InitSDK();
            break;
        case 2:
            UnInitSDK();
            break;
        case 3: {
            int count = 0;
            std::unique_ptr<DeviceRecord[]> records;
            DeviceRecord* buffer = sized_buffer(in, count, records);
            FindDevice(in.ConsumeBool() ? &count : nullptr, buffer);
            break;
        }
        case 4: {
            DeviceRecord record{};
            record.device_id = pick_id(in);
            record.device_type = pick_small(in, 0, 8);
            // One call in eight passes no record at all.
            OpenDevice(in.ConsumeIntegralInRange<int>(0, 7) == 0 ? nullptr : &record);
            break;
        }
        case 5:
            text_call(in, GetDeviceSN);
            break;
        case 6:
            text_call(in, GetDeviceHWVersion);
            break;
        case 7: {
            int count = 0;
            std::unique_ptr<int[]> types;
            int* buffer = sized_buffer(in, count, types);
            QueryDeviceSupportFrameType(pick_id(in), in.ConsumeBool() ? &count : nullptr, buffer);
            break;
        }
        case 8: {
            int count = 0;
            std::unique_ptr<int[]> codes;
            int* buffer = sized_buffer(in, count, codes);
            const int frame_type = pick_small(in, 0, 5);
            QueryDeviceSupportResolution(pick_id(in), frame_type,
                                         in.ConsumeBool() ? &count : nullptr, buffer);
            break;
        }
        case 9: {
            const int type = pick_small(in, 0, 5), code = pick_small(in, 0, 5);
            SetFrameResolution(pick_id(in), type, code);
            break;
        }
        case 10:
            StartStreaming(pick_id(in), pick_small(in, 0, 8));
            break;
        case 11:
            ChangeStreaming(pick_id(in), pick_small(in, 0, 8));
            break;
        case 12:
            StopStreaming(pick_id(in));
            break;
        case 13: {
            FrameSet* set = nullptr;
            // Seven calls in eight supply the out-pointer. The set is read only when the call
            // returns 0.
            const bool with_out = in.ConsumeIntegralInRange<int>(0, 7) != 0;
            if (GetLastFrameData(pick_id(in), with_out ? &set : nullptr) == 0) read_frame_set(set);
            break;
        }
        // Sleeps 34,000 µs, that is 34 ms. waits belongs to the whole input, so one input sleeps
        // at most 68 ms.
        case 14: {
            // Lets the next frame set become due; at most twice per input.
            if (waits < 2) {
                ++waits;
                usleep(34000);
            }
            break;
        }
        case 15: {
            IntrinsicsRecord record;
            const int kind = pick_small(in, 0, 3);
            GetIntric(pick_id(in), kind, in.ConsumeBool() ? &record : nullptr);
            break;
        }
        case 16: {
            const int kind = pick_small(in, 0, 3);
            GetIntegralTimeRange(pick_id(in), kind, in.ConsumeBool() ? &a : nullptr,
                                 in.ConsumeBool() ? &b : nullptr);
            break;
        }
        case 17:
            GetIntegralTime(pick_id(in), in.ConsumeBool() ? &a : nullptr);
            break;
        case 18: {
            const int value = pick_small(in, -10, 5000);
            SetIntegralTime(pick_id(in), value);
            break;
        }
        case 19: {
            const int type = pick_small(in, 0, 6);
            AddFilter(pick_id(in), type);
            break;
        }
        case 20:
            GetFilter(pick_id(in), in.ConsumeBool() ? &flag : nullptr);
            break;
        case 21:
            SetFilter(pick_id(in), in.ConsumeBool());
            break;
        case 22:
            GetMirror(pick_id(in), in.ConsumeBool() ? &flag : nullptr);
            break;
        case 23:
            SetMirror(pick_id(in), in.ConsumeBool());
            break;
        case 24:
            GetFlip(pick_id(in), in.ConsumeBool() ? &flag : nullptr);
            break;
        case 25:
            SetFlip(pick_id(in), in.ConsumeBool());
            break;
        case 26:
            GetTrailFilter(pick_id(in), in.ConsumeBool() ? &flag : nullptr);
            break;
        case 27:
            SetTrailFilter(pick_id(in), in.ConsumeBool());
            break;
        case 28:
            registration(in);
            break;
        case 29:
            colouring(in);
            break;
        case 30: {
            // The range 0 to 8 matches the nine entries of kCallNames.
            const char* name = kCallNames[in.ConsumeIntegralInRange<size_t>(0, 8)];
            // Mostly the codes -12 to 2; one draw in sixteen takes any int.
            const int code = pick_small(in, -12, 2);
            qvsim::fail_call(name, code, pick_id(in));
            break;
        }
        case 31:
            if (in.ConsumeBool()) {
                qvsim::clear_failures();
            } else {
                // The log is fetched and thrown away, so that fetching and clearing it both run.
                qvsim::call_log();
                qvsim::clear_call_log();
            }
            break;
        case 32:
            push_set(in);
            break;
        // Catches 33, the last value of the range.
        default:
            if (in.ConsumeBool()) {
                set_scene(in);
            } else {
                set_optics(in);
            }
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_console();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // Resets the simulator before each input, so no devices, failures or frame sets carry over
    // from earlier inputs.
    qvsim::reset();
    // Sets up zero to four devices. Their types are mostly 0 to 8.
    std::vector<int> types(in.ConsumeIntegralInRange<size_t>(0, 4));
    for (int& t : types) t = pick_small(in, 0, 8);
    qvsim::set_devices(types);
    int waits = 0;
    // At most 64 calls. The loop also stops once the input is used up, because an exhausted
    // provider would keep picking the same choice.
    for (int calls = 0; calls < 64 && in.remaining_bytes() > 0; ++calls) one_call(in, waits);
    return 0;
}
