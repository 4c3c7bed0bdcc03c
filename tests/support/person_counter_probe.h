// Test access to the person counter in either profile: owning handles, one
// call that runs a whole frame, and one that runs the detection steps only.
// The library profile's members are opened by PERSON_COUNTER_TESTING.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "person_counter/interface_impl.h"

namespace person_probe {

// The interface has no virtual destructor, so tests release the object
// through its own class.
struct ImplDeleter {
    void operator()(InterfaceImpl* impl) const {
        impl->~InterfaceImpl();
        ::operator delete(impl);
    }
};
using Counter = std::unique_ptr<InterfaceImpl, ImplDeleter>;

inline Counter make_counter() {
    return Counter(static_cast<InterfaceImpl*>(Interface::CreateInterface()));
}

struct Counts {
    int in = -1;
    int out = -1;
    bool result = false;
};

// Runs process() through the interface on the frame (which the library
// profile marks in place).
inline Counts run_frame(InterfaceImpl& impl, std::vector<std::uint16_t>& frame) {
    Interface& counter = impl;
    Counts counts;
#if defined(PERSON_COUNTER_CONSOLE)
    cv::Mat view;
    counts.result = counter.process(frame.data(), counts.in, counts.out, view);
#else
    counts.result = counter.process(frame.data(), counts.in, counts.out);
#endif
    return counts;
}

// The frame as the detection steps see it: doubled and cut at 2000 in the
// console profile, unchanged in the library profile.
inline std::vector<std::uint16_t> working_copy(const std::vector<std::uint16_t>& frame) {
    std::vector<std::uint16_t> copy(frame);
    if (profile::kConsole) {
        for (auto& v : copy) v = v > profile::kInputLimit ? 0 : static_cast<std::uint16_t>(v * 2);
    }
    return copy;
}

// Detection only, on a frame already in working units; returns the head boxes
// that were not erased by a later box.
inline std::vector<InterfaceImpl::HeadRect> detect(InterfaceImpl& impl,
                                                   std::vector<std::uint16_t>& work) {
    impl.init_frame();
    if (impl.Get_zrc(work.data())) {
        while (impl.get_zrc_headheight()) impl.get_new_rect(work.data());
    }
    std::vector<InterfaceImpl::HeadRect> boxes;
    for (int i = 0; i < impl.head_rect_count; ++i) {
        const InterfaceImpl::Rect& r = impl.head_rects[i].rect;
        if (r.row == 0 && r.col == 0 && r.width == 0 && r.height == 0) continue;
        boxes.push_back(impl.head_rects[i]);
    }
    return boxes;
}

inline bool contains(const InterfaceImpl::Rect& r, int row, int col) {
    return row >= r.row && row < r.row + r.height && col >= r.col && col < r.col + r.width;
}

}  // namespace person_probe
