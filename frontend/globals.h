// The console program's global objects. They are defined in globals.cpp in
// the order in which they must be constructed before main runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <opencv2/core.hpp>
#include <thread>

#include "box_measure/box_measurer.h"
#include "frontend/frame_observer.h"
#include "quorvale/quorvale_sdk.h"
#include "ground_volume/volume_measurer.h"
#include "person_counter/interface.h"

extern std::map<uint32_t, int> device_fps;           // shown frame rate per device
extern std::map<uint32_t, int> frame_counts;         // frames handled since the last tick
extern std::map<uint32_t, StreamType> stream_types;  // current stream per device
extern std::map<uint32_t, bool> key_p_flags;
extern std::map<uint32_t, bool> save_raw_flags;  // save raw, depth and ir frames while true
extern std::map<uint32_t, bool> key_q_flags;
extern std::thread ticker_thread;
extern BoxMeasurer box_measurer;
extern Interface* person_counter;
extern VolumeMeasurer volume_measurer;
extern cv::Point clicked_point;  // pixel selected in a depth window, (-1, -1) when none
extern FrameObserver frame_observer;
extern bool read_intrinsics_once;
extern double last_tick_ms;
extern std::atomic<bool> ticker_running;
extern std::atomic<bool> second_elapsed;
