// The camera library's frame notification, implemented on top of the frame
// handler. The program keeps one instance that it never registers, so the
// polling main loop stays the only path that shows frames.
#pragma once

#include "quorvale/quorvale_sdk.h"

class FrameObserver : public Quorvale::IQVFrameObserver {
public:
    // Hands the set to process_frame_data unchanged.
    void OnFrame(unsigned int device_id, FrameSet* set) override;
};
