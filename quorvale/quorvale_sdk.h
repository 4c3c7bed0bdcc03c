// The camera library's interface as the front end uses it.
//
// Every call returns an int status, 0 meaning success. Records are packed
// little-endian so that their layout matches what the library hands over.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// On Windows the functions are imported from the library's DLL; on other platforms the
// declarations only get default symbol visibility.
#define QV_API __declspec(dllimport)
#else
#define QV_API __attribute__((visibility("default")))
#endif

// Values for the int frame_type fields and arguments below; every listed type is 2 bytes per
// pixel.
enum FrameType {
    FRAME_TYPE_RAW = 1,    // 16-bit raw image
    FRAME_TYPE_DEPTH = 2,  // 16-bit depth in millimetres
    FRAME_TYPE_IR = 3,     // 16-bit infrared
    FRAME_TYPE_RGB = 4,    // colour, YUYV
};

// Values for the int stream_type argument of StartStreaming and ChangeStreaming.
enum StreamType {
    STREAM_TYPE_RAW = 1,
    STREAM_TYPE_DEPTH = 2,
    STREAM_TYPE_RGB = 3,
    STREAM_TYPE_DEPTH_IR = 4,
    STREAM_TYPE_DEPTH_RGB = 5,
    STREAM_TYPE_DEPTH_IR_RGB = 6,
    STREAM_TYPE_RGBD = 7,  // depth and colour combined by GetRGBD
};

enum DeviceType {
    DEVICE_TYPE_1 = 1,
    DEVICE_TYPE_2 = 2,
    DEVICE_TYPE_3 = 3,
    DEVICE_TYPE_4 = 4,
    DEVICE_TYPE_5 = 5,
    DEVICE_TYPE_6 = 6,
    DEVICE_TYPE_7 = 7,
};

enum ResolutionCode {
    RESOLUTION_CODE_1 = 1,
    RESOLUTION_CODE_2 = 2,
    RESOLUTION_CODE_4 = 4,
};

enum FilterType {
    FILTER_TYPE_4 = 4,
};

#pragma pack(push, 1)

// Packed to 48 bytes: the id at offset 0, the type at 4, then 40 opaque bytes. FindDevice fills an
// array of these and OpenDevice takes one back.
struct DeviceRecord {
    uint32_t device_id;
    int32_t device_type;
    uint8_t library_data[40];  // owned by the library, never read here
};

// Packed to 12 bytes: type, then height, then width, in that order, which differs from the usual
// width-then-height.
struct FrameInfo {
    int32_t frame_type;
    int32_t height;
    int32_t width;
};

// To reach frame k in samples, skip width * height * 2 bytes for each earlier entry of
// frame_infos.
struct FrameSet {
    int32_t frame_count;
    FrameInfo* frame_infos;
    // The frames back to back in frame_infos order, 2 bytes per pixel
    // (colour as YUYV).
    uint8_t* samples;
};

// Packed to 56 bytes. Only the four floats at offsets 28 to 43 are named; the bytes before and
// after them are kept as reserved padding, so that the record matches the library's size.
struct IntrinsicsRecord {
    uint8_t reserved0[28];
    float fx;
    float fy;
    float cx;
    float cy;
    uint8_t reserved1[12];
};

#pragma pack(pop)

// Each check fails the build if packing or member sizes ever shift the layout away from the
// library's.
static_assert(sizeof(DeviceRecord) == 48, "DeviceRecord layout");
static_assert(offsetof(DeviceRecord, device_type) == 4, "DeviceRecord layout");
static_assert(sizeof(FrameInfo) == 12, "FrameInfo layout");
static_assert(offsetof(FrameInfo, height) == 4, "FrameInfo layout");
static_assert(offsetof(FrameInfo, width) == 8, "FrameInfo layout");
// With pack(1) these offsets, 4 and then 4 + 8, hold only where pointers are 8 bytes wide, so the
// header compiles only for 64-bit targets.
static_assert(offsetof(FrameSet, frame_infos) == 4, "FrameSet layout");
static_assert(offsetof(FrameSet, samples) == 12, "FrameSet layout");
static_assert(sizeof(IntrinsicsRecord) == 56, "IntrinsicsRecord layout");
static_assert(offsetof(IntrinsicsRecord, fx) == 28, "IntrinsicsRecord layout");
static_assert(offsetof(IntrinsicsRecord, fy) == 32, "IntrinsicsRecord layout");
static_assert(offsetof(IntrinsicsRecord, cx) == 36, "IntrinsicsRecord layout");
static_assert(offsetof(IntrinsicsRecord, cy) == 40, "IntrinsicsRecord layout");

namespace Quorvale {

// Frame notification interface; no library call takes one.
class IQVFrameObserver {
public:
    // Receives the device id and a frame set laid out as FrameSet above.
    virtual void OnFrame(unsigned int device_id, FrameSet* set) = 0;
};

}  // namespace Quorvale

extern "C" {

// Every call returns 0 on success. The text getters take a length pointer beside the character
// buffer.
QV_API int GetSDKVersion(int* length, char* text);
QV_API int InitSDK();
QV_API int UnInitSDK();
QV_API int FindDevice(int* count, DeviceRecord* records);
QV_API int OpenDevice(DeviceRecord* record);
QV_API int GetDeviceSN(uint32_t id, int* length, char* text);
QV_API int GetDeviceHWVersion(uint32_t id, int* length, char* text);
QV_API int QueryDeviceSupportFrameType(uint32_t id, int* count, int* frame_types);
QV_API int QueryDeviceSupportResolution(uint32_t id, int frame_type, int* count, int* codes);
QV_API int SetFrameResolution(uint32_t id, int frame_type, int code);
QV_API int StartStreaming(uint32_t id, int stream_type);
QV_API int ChangeStreaming(uint32_t id, int stream_type);
QV_API int StopStreaming(uint32_t id);
// Writes a FrameSet pointer through out rather than filling a caller's record.
QV_API int GetLastFrameData(uint32_t id, FrameSet** out);
QV_API int GetIntric(uint32_t id, int kind, IntrinsicsRecord* out);
QV_API int GetIntegralTimeRange(uint32_t id, int kind, int* min, int* max);
QV_API int GetIntegralTime(uint32_t id, int* value);
QV_API int SetIntegralTime(uint32_t id, int value);
QV_API int AddFilter(uint32_t id, int filter_type);
QV_API int GetFilter(uint32_t id, bool* enabled);
QV_API int SetFilter(uint32_t id, bool enabled);
QV_API int GetMirror(uint32_t id, bool* enabled);
QV_API int SetMirror(uint32_t id, bool enabled);
QV_API int GetFlip(uint32_t id, bool* enabled);
QV_API int SetFlip(uint32_t id, bool enabled);
QV_API int GetTrailFilter(uint32_t id, bool* enabled);
QV_API int SetTrailFilter(uint32_t id, bool enabled);
// Takes the depth and colour sizes and buffers and writes an out_w by out_h depth and colour pair;
// the RGBD stream type refers to this call.
QV_API int GetRGBD(uint32_t id, int depth_w, int depth_h, const uint16_t* depth, int rgb_w,
                   int rgb_h, const uint8_t* rgb, int out_w, int out_h, uint16_t* out_depth,
                   uint8_t* out_rgb);
// Converts pixel_count depth samples into the colour buffer.
QV_API int GetDepthColor(uint32_t id, int pixel_count, const uint16_t* depth, uint8_t* colour);

}  // extern "C"
