/*
 * Turns one camera's polled frame set into window pictures. process_frame_data chooses the path by
 * the device's recorded stream type. A registered set goes to process_registered, which asks the
 * library for depth and colour aligned to the colour frame. Any other set goes to process_frames,
 * which walks the frames packed back to back in the sample buffer and hands each one to
 * handle_frame by its type. Every picture reaches the screen through show_in_window, which draws
 * only into windows that already exist and sizes a new resizable window once; frame_counts feeds
 * the shown rate.
 */
#include "frontend/frame_handler.h"

#include <opencv2/highgui/highgui_c.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "frontend/device_windows.h"
#include "frontend/globals.h"
#include "frontend/raw_frame_saver.h"
#include "geometry/depth_frame.h"

namespace {

// Null until set_show_observer installs one; read on every show_in_window call.
ShowObserver show_observer = nullptr;

const cv::Scalar kRateColour(0, 255, 255);
const cv::Scalar kReadoutColour(255, 255, 255);

// A name too long for window_name comes back empty, and the picture is then dropped rather than
// shown under a cut-off name.
void show_in_device_window(const char* format, uint32_t device_id, const cv::Mat& image) {
    const std::string name = window_name(format, static_cast<int>(device_id));
    if (!name.empty()) show_in_window(name.c_str(), image);
}

// Bytes a frame takes in the sample buffer; a frame without pixels takes none.
long long frame_bytes(const FrameInfo& info) {
    // Two bytes per pixel for every frame type, YUYV colour included; for example, 640x480 takes
    // 614400 bytes. A non-positive size gives 0, so a bad header never moves the offset backwards.
    if (info.width <= 0 || info.height <= 0) return 0;
    return 2LL * info.width * info.height;
}

// The rate drawn in the overlay, 0 until the device has an entry; find keeps the map from gaining
// one.
int shown_rate(uint32_t device_id) {
    const auto entry = device_fps.find(device_id);
    return entry == device_fps.end() ? 0 : entry->second;
}

// False for a device with no entry, again without adding one to the map.
bool saving(uint32_t device_id) {
    const auto entry = save_raw_flags.find(device_id);
    return entry != save_raw_flags.end() && entry->second;
}

// Reads the frame bytes as 16-bit samples in host byte order.
const uint16_t* as_samples(const uint8_t* frame) {
    return reinterpret_cast<const uint16_t*>(frame);
}

// Min-max normalised grey picture as BGR: raw frames, depth frames the box
// measurer cannot take, and the registered depth when colouring fails.
cv::Mat grey_view(const uint16_t* samples, int width, int height) {
    // A null buffer or non-positive size gives an empty Mat, which show_in_window ignores.
    if (samples == nullptr || width <= 0 || height <= 0) return cv::Mat();
    cv::Mat view;
    // The wrapping Mat borrows the samples without copying them; the const_cast only satisfies the
    // constructor.
    geom::minmax_gray_view(cv::Mat(height, width, CV_16UC1, const_cast<uint16_t*>(samples)), view);
    return view;
}

void handle_frame(uint32_t device_id, const FrameInfo& info, const uint8_t* frame) {
    const int w = info.width;
    const int h = info.height;
    switch (info.frame_type) {
        case FRAME_TYPE_RAW: {
            // Raw and depth frames count toward the shown rate; infrared and colour frames do not.
            frame_counts[device_id] += 1;
            cv::Mat view = grey_view(as_samples(frame), w, h);
            // The overlay gets width, then height, for example "640x480 fps:30".
            draw_fps_overlay(view, w, h, shown_rate(device_id));
            show_in_device_window("raw_%d", device_id, view);
            // The number after the frame pointer tells save_raw_frame the kind, as this switch
            // uses it: 1 for raw, 2 for depth, 3 for infrared.
            if (saving(device_id)) save_raw_frame(static_cast<int>(device_id), frame, 1, w, h);
            break;
        }
        case FRAME_TYPE_DEPTH: {
            frame_counts[device_id] += 1;
            cv::Mat view = make_depth_view(as_samples(frame), w, h);
            // The readout takes its value from the samples as received, not from the measured
            // view, because make_depth_view measures a copy.
            draw_clicked_point(view, as_samples(frame), w, h, clicked_point);
            show_in_device_window("depth_%d", device_id, view);
            if (saving(device_id)) save_raw_frame(static_cast<int>(device_id), frame, 2, w, h);
            break;
        }
        case FRAME_TYPE_IR: {
            show_in_device_window("ir_%d", device_id, make_ir_view(as_samples(frame), w, h));
            if (saving(device_id)) save_raw_frame(static_cast<int>(device_id), frame, 3, w, h);
            break;
        }
        // Colour frames are only shown: they are neither counted nor saved.
        case FRAME_TYPE_RGB:
            show_in_device_window("RGB_%d", device_id, make_colour_view(frame, w, h));
            break;
        default:
            break;
    }
}

void process_frames(uint32_t device_id, const FrameSet& set) {
    // A 64-bit byte offset into set.samples, so that summing 2*width*height over many frames
    // cannot overflow.
    long long offset = 0;
    for (int i = 0; i < set.frame_count; ++i) {
        const FrameInfo info = set.frame_infos[i];
        const long long bytes = frame_bytes(info);
        // Frames of unknown type are stepped over too, so the frames behind
        // them are read at their own offsets.
        if (bytes > 0) handle_frame(device_id, info, set.samples + offset);
        offset += bytes;
    }
}

cv::Mat make_registered_depth_view(uint32_t device_id, const uint16_t* depth, int w, int h) {
    // Three bytes per pixel of BGR. The result is cloned out, so the returned Mat does not point
    // into this vector, which dies at return.
    std::vector<uint8_t> colour(static_cast<size_t>(w) * h * 3);
    // A nonzero result means colouring failed, and the registered depth is shown grey instead.
    if (GetDepthColor(device_id, w * h, depth, colour.data()) == 0) {
        return cv::Mat(h, w, CV_8UC3, colour.data()).clone();
    }
    return grey_view(depth, w, h);
}

void process_registered(uint32_t device_id, const FrameSet& set) {
    // Only the first depth frame and the first colour frame are used. Later frames of either type
    // are passed over, but their bytes still advance the offset.
    int depth_index = -1;
    int colour_index = -1;
    long long depth_offset = 0;
    long long colour_offset = 0;
    long long offset = 0;
    for (int i = 0; i < set.frame_count; ++i) {
        const FrameInfo info = set.frame_infos[i];
        if (info.frame_type == FRAME_TYPE_DEPTH && depth_index < 0) {
            depth_index = i;
            depth_offset = offset;
        } else if (info.frame_type == FRAME_TYPE_RGB && colour_index < 0) {
            colour_index = i;
            colour_offset = offset;
        }
        offset += frame_bytes(info);
    }
    // A registered set missing either frame shows nothing and counts nothing.
    if (depth_index < 0 || colour_index < 0) return;

    const FrameInfo depth = set.frame_infos[depth_index];
    const FrameInfo colour = set.frame_infos[colour_index];
    if (frame_bytes(depth) == 0 || frame_bytes(colour) == 0) return;
    // Both outputs take the colour frame's size; for example, a 640x480 depth frame with a
    // 1280x720 colour frame gives two 1280x720 outputs.
    const int w = colour.width;
    const int h = colour.height;
    // The library takes the pixel count as an int.
    if (static_cast<long long>(w) * h * 3 > INT_MAX) return;

    // After the check above, pixels*3 fits in an int; for example, 1920x1080x3 is 6220800.
    const size_t pixels = static_cast<size_t>(w) * h;
    std::vector<uint16_t> out_depth(pixels, 0);
    std::vector<uint8_t> out_rgb(pixels * 3, 0);
    // A nonzero result drops the set before frame_counts is touched, so failed registrations never
    // raise the shown rate.
    if (GetRGBD(device_id, depth.width, depth.height, as_samples(set.samples + depth_offset), w, h,
                set.samples + colour_offset, w, h, out_depth.data(), out_rgb.data()) != 0) {
        return;
    }
    frame_counts[device_id] += 1;

    cv::Mat view = make_registered_depth_view(device_id, out_depth.data(), w, h);
    // Height first here, width first on the raw view: each view has always
    // been labelled that way, and users read the two as they are.
    draw_fps_overlay(view, h, w, shown_rate(device_id));
    show_in_device_window("RGBD_depth_%d", device_id, view);
    // The wrapped Mat borrows out_rgb, which lives until this function returns.
    show_in_device_window("RGBD_RGB_%d", device_id, cv::Mat(h, w, CV_8UC3, out_rgb.data()));
}

}  // namespace

void process_frame_data(uint32_t device_id, FrameSet* set) {
    // A device with no recorded stream type is ignored, since the path cannot be chosen without
    // one.
    const auto stream = stream_types.find(device_id);
    if (stream == stream_types.end()) return;
    if (set == nullptr || set->frame_count <= 0 || set->frame_infos == nullptr ||
        set->samples == nullptr) {
        return;
    }
    // OpenCV reports impossible sizes by throwing; such a set is dropped.
    try {
        // Only the registered stream needs its depth and colour frames together; every other
        // stream is handled frame by frame.
        if (stream->second == STREAM_TYPE_RGBD) {
            process_registered(device_id, *set);
        } else {
            process_frames(device_id, *set);
        }
    } catch (const cv::Exception&) {
    } catch (const std::bad_alloc&) {
    }
}

void show_in_window(const char* name, cv::Mat image) {
    if (name == nullptr || image.empty()) return;
    // A window that was never opened, or was taken down by close_window, has no handle. Its frames
    // are dropped, so imshow never makes a fresh window.
    if (cvGetWindowHandle(name) == nullptr) return;
    // The observer sees the image even when imshow then throws.
    if (show_observer != nullptr) show_observer(name, image);
    try {
        cv::imshow(name, image);
        // Only the first picture after open_window resizes the window; later calls find the name
        // already removed and return at once.
        fit_window_to_first_image(name, image);
    } catch (const cv::Exception&) {
    }
}

void on_depth_mouse(int event, int x, int y, int flags, void* /*user_data*/) {
    // A press, or a move with the left button held, selects the pixel and prints each position.
    // Release sets (-1, -1), which draw_clicked_point rejects.
    if (event == cv::EVENT_LBUTTONDOWN ||
        (event == cv::EVENT_MOUSEMOVE && (flags & cv::EVENT_FLAG_LBUTTON) != 0)) {
        std::printf("x:%d y:%d\n", x, y);
        clicked_point = cv::Point(x, y);
    } else if (event == cv::EVENT_LBUTTONUP) {
        clicked_point = cv::Point(-1, -1);
    }
}

cv::Mat make_ir_view(const uint16_t* samples, int width, int height) {
    if (samples == nullptr || width <= 0 || height <= 0) return cv::Mat();
    const cv::Mat frame(height, width, CV_16UC1, const_cast<uint16_t*>(samples));
    // With the lowest bit cleared the halving is exact, so the conversion's
    // rounding cannot round up; it saturates at 255.
    cv::Mat even;
    // For example, 511 becomes 510 and halves to exactly 255; 1001 becomes 1000, halves to 500 and
    // saturates to 255.
    cv::bitwise_and(frame, cv::Scalar(0xFFFE), even);
    cv::Mat view;
    even.convertTo(view, CV_8U, 0.5);
    return view;
}

cv::Mat make_colour_view(const uint8_t* yuyv, int width, int height) {
    // In YUYV each pair of pixels shares one U and one V, at two bytes per pixel.
    if (yuyv == nullptr || width <= 0 || height <= 0 || width % 2 != 0) return cv::Mat();
    const cv::Mat frame(height, width, CV_8UC2, const_cast<uint8_t*>(yuyv));
    cv::Mat view;
    cv::cvtColor(frame, view, cv::COLOR_YUV2BGR_YUY2);
    return view;
}

cv::Mat make_depth_view(const uint16_t* samples, int width, int height) {
    if (samples == nullptr || width <= 0 || height <= 0) return cv::Mat();
    // The measurer reads exactly its own frame size.
    if (width != box_measurer.width || height != box_measurer.height) {
        return grey_view(samples, width, height);
    }
    // The measurer gets its own copy, so the caller's samples stay as received for the
    // clicked-point readout and for saving.
    std::vector<uint16_t> copy(static_cast<size_t>(width) * height);
    std::memcpy(copy.data(), samples, copy.size() * sizeof(uint16_t));
    cv::Mat view;
    // measure_box reads and draws into the view that prepare_depth_frame just built, so the order
    // matters.
    box_measurer.prepare_depth_frame(copy.data(), view);
    box_measurer.measure_box(view);
    return view;
}

void draw_fps_overlay(cv::Mat& view, int first, int second, int rate) {
    if (view.empty()) return;
    const std::string text =
        std::to_string(first) + "x" + std::to_string(second) + " fps:" + std::to_string(rate);
    const int font = cv::FONT_HERSHEY_COMPLEX;
    const double scale = 1.0;
    const int thickness = 2;
    int baseline = 0;
    const cv::Size size = cv::getTextSize(text, font, scale, thickness, &baseline);
    // Centred horizontally, with the baseline one text height below the top, so the letters sit
    // just inside the top edge.
    const cv::Point origin(view.cols / 2 - size.width / 2, size.height);
    // Line type 2 is none of OpenCV's named types; it draws plain lines, not
    // anti-aliased ones, and the overlay has always been drawn with it.
    cv::putText(view, text, origin, font, scale, kRateColour, thickness, 2);
}

void draw_clicked_point(cv::Mat& view, const uint16_t* samples, int width, int height,
                        cv::Point point) {
    if (view.empty() || samples == nullptr) return;
    // Zero coordinates are rejected too, so the (-1, -1) default and the top row and left column
    // never draw.
    if (point.x <= 0 || point.x >= width || point.y <= 0 || point.y >= height) return;
    // Row-major index into the unmeasured samples; for example, x 10, y 2 in a 640-wide frame
    // reads sample 1290.
    const int depth = samples[static_cast<size_t>(point.y) * width + point.x];
    char text[64];
    std::snprintf(text, sizeof(text), " (x:%d,y:%d,d:%d)", point.x, point.y, depth);
    // The text starts at the clicked column, but at most ten short of the
    // frame's row count.
    const cv::Point origin(std::min(point.x, height - 10), point.y);
    cv::putText(view, text, origin, cv::FONT_HERSHEY_PLAIN, 1.0, kReadoutColour, 1, 1);
    cv::circle(view, point, 3, kReadoutColour, 0, cv::LINE_8, 0);
}

// Passing nullptr turns the observer off again.
void set_show_observer(ShowObserver observer) { show_observer = observer; }
