/*
 * Answers capability queries for simulated devices from fixed tables keyed by SDK constants.
 * supports and default_code build on supported_codes, which first checks supported_frame_types, so
 * a frame type a device lacks yields no codes anywhere. frame_size maps a frame type and code to
 * pixels without looking at any device.
 */
#include "camera_sim/device_catalog.h"

#include <algorithm>
#include <cstdio>

#include "quorvale/quorvale_sdk.h"

namespace qvsim {

bool frame_size(int frame_type, int code, FrameSize* size) {
    const bool sensor = frame_type == FRAME_TYPE_RAW || frame_type == FRAME_TYPE_DEPTH ||
                        frame_type == FRAME_TYPE_IR;
    FrameSize found;
    if (sensor && code == RESOLUTION_CODE_1) found = {320, 240};
    if (sensor && code == RESOLUTION_CODE_2) found = {640, 480};
    if (frame_type == FRAME_TYPE_RGB && code == RESOLUTION_CODE_2) found = {640, 480};
    if (frame_type == FRAME_TYPE_RGB && code == RESOLUTION_CODE_4) found = {1280, 720};
    // A pair matching none of the four cases keeps width 0 and fails; a null size still gets the
    // true answer, as a pure check.
    if (found.width == 0) return false;
    if (size != nullptr) *size = found;
    return true;
}

std::vector<int> supported_frame_types(int device_type) {
    // Only types 1 and 2 offer RGB frames; every other value, unknown ones included, gets the
    // three sensor types.
    if (device_type == DEVICE_TYPE_1 || device_type == DEVICE_TYPE_2) {
        return {FRAME_TYPE_RAW, FRAME_TYPE_DEPTH, FRAME_TYPE_IR, FRAME_TYPE_RGB};
    }
    return {FRAME_TYPE_RAW, FRAME_TYPE_DEPTH, FRAME_TYPE_IR};
}

std::vector<int> supported_codes(int device_type, int frame_type) {
    const std::vector<int> types = supported_frame_types(device_type);
    if (std::find(types.begin(), types.end(), frame_type) == types.end()) return {};
    if (frame_type == FRAME_TYPE_RGB) return {RESOLUTION_CODE_2, RESOLUTION_CODE_4};
    // Type 5 carries the small sensor only.
    if (device_type == DEVICE_TYPE_5) return {RESOLUTION_CODE_1};
    return {RESOLUTION_CODE_1, RESOLUTION_CODE_2};
}

bool supports(int device_type, int frame_type, int code) {
    const std::vector<int> codes = supported_codes(device_type, frame_type);
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

int default_code(int device_type, int frame_type) {
    const std::vector<int> codes = supported_codes(device_type, frame_type);
    if (codes.empty()) return 0;
    // RESOLUTION_CODE_2 is preferred when offered; otherwise the first listed code is used, e.g.
    // RESOLUTION_CODE_1 for type 5 depth.
    return supports(device_type, frame_type, RESOLUTION_CODE_2) ? RESOLUTION_CODE_2 : codes.front();
}

std::vector<int> stream_frame_types(int stream_type) {
    switch (stream_type) {
        case STREAM_TYPE_RAW:
            return {FRAME_TYPE_RAW};
        case STREAM_TYPE_DEPTH:
            return {FRAME_TYPE_DEPTH};
        case STREAM_TYPE_RGB:
            return {FRAME_TYPE_RGB};
        case STREAM_TYPE_DEPTH_IR:
            return {FRAME_TYPE_DEPTH, FRAME_TYPE_IR};
        case STREAM_TYPE_DEPTH_RGB:
        // Both stream types deliver the same two frames, depth first.
        case STREAM_TYPE_RGBD:
            return {FRAME_TYPE_DEPTH, FRAME_TYPE_RGB};
        case STREAM_TYPE_DEPTH_IR_RGB:
            return {FRAME_TYPE_DEPTH, FRAME_TYPE_IR, FRAME_TYPE_RGB};
        default:
            return {};
    }
}

std::string serial_number(uint32_t device_id) {
    char text[32];
    // The id is zero-padded to at least four digits, e.g. 7 gives QV-SIM-0007; longer ids are
    // written in full.
    std::snprintf(text, sizeof(text), "QV-SIM-%04u", device_id);
    return text;
}

std::string hardware_version(int device_type) {
    char text[32];
    std::snprintf(text, sizeof(text), "HW-%d.0", device_type);
    return text;
}

}  // namespace qvsim
