// The frame handler: turns one polled frame set of one camera into pictures
// in that camera's windows, counts the frames behind the shown frame rate,
// runs every depth frame through the box measurer and saves raw, depth and
// infrared frames while the camera's save flag is on.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>

#include "quorvale/quorvale_sdk.h"

// Shows, counts, measures and saves one frame set of `device_id`. The set is
// only read; it must stay valid until the call returns.
void process_frame_data(uint32_t device_id, FrameSet* set);

// Shows `image` in the window `name` only if highgui already has a window of
// that name; never creates one.
void show_in_window(const char* name, cv::Mat image);

// Mouse callback of the depth windows: pressing or dragging with the left
// button selects the pixel whose depth is read out, releasing clears it.
void on_depth_mouse(int event, int x, int y, int flags, void* user_data);

// The pictures, built from one frame's samples (rows top to bottom). Each
// returns an empty image when width or height is not positive. Raw frames,
// depth frames the box measurer cannot take and the registered depth when
// colouring fails are shown as geom::minmax_gray_view (geometry/depth_frame.h).

// Infrared at 8 bits: each sample halved (rounded down), capped at 255.
cv::Mat make_ir_view(const uint16_t* samples, int width, int height);

// YUYV 4:2:2 converted to BGR; empty for an odd width, which YUYV cannot hold.
cv::Mat make_colour_view(const uint8_t* yuyv, int width, int height);

// A depth frame of the measurer's size goes through box_measurer (prepared
// view, replaced by the drawn box when the measurement succeeds); any other
// size gives the grey picture, unmeasured.
cv::Mat make_depth_view(const uint16_t* samples, int width, int height);

// "<first>x<second> fps:<rate>" centred at the top edge.
void draw_fps_overlay(cv::Mat& view, int first, int second, int rate);

// " (x:..,y:..,d:..)" and a marker circle at `point`, when the point lies
// inside the frame with both coordinates above 0; d is the frame's sample.
void draw_clicked_point(cv::Mat& view, const uint16_t* samples, int width, int height,
                        cv::Point point);

// Test seam: when set, called with every image just before it is shown.
using ShowObserver = void (*)(const char* name, const cv::Mat& image);
void set_show_observer(ShowObserver observer);
