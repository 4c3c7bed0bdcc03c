/*
 * Forwards the library's frame notifications to process_frame_data, the polled frames' path.
 */
#include "frontend/frame_observer.h"

#include "frontend/frame_handler.h"

void FrameObserver::OnFrame(unsigned int device_id, FrameSet* set) {
    process_frame_data(device_id, set);
}
