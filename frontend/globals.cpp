// The program's globals, defined in their construction order; they are
// destroyed in reverse after main returns. The person counter is never freed:
// its interface has no virtual destructor.
#include "frontend/globals.h"

std::map<uint32_t, int> device_fps;
std::map<uint32_t, int> frame_counts;
std::map<uint32_t, StreamType> stream_types;
std::map<uint32_t, bool> key_p_flags;
std::map<uint32_t, bool> save_raw_flags;
std::map<uint32_t, bool> key_q_flags;
std::thread ticker_thread;
BoxMeasurer box_measurer;
Interface* person_counter = Interface::CreateInterface();
VolumeMeasurer volume_measurer;
cv::Point clicked_point(-1, -1);

// These hold their values from the start (constant initialisation).
FrameObserver frame_observer;
bool read_intrinsics_once = true;
double last_tick_ms = 0.0;
std::atomic<bool> ticker_running(false);
std::atomic<bool> second_elapsed(false);
