// Sequences of top-view depth frames through the person counter's process,
// in whichever profile this file is compiled for. Heads are bumps that move
// a fixed step per frame, so tracks form and cross the count line; input
// bytes left over patch single frames. No track sequence may hold more than
// 300 entries, and the four sequences of a track stay parallel.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "person_counter/interface_impl.h"

namespace {

constexpr size_t kTrackLimit = 300;

void check_tracks(const InterfaceImpl& counter) {
    for (const InterfaceImpl::PersonTrack& track : counter.persons_tract) {
        const size_t n = track.rects.size();
        if (n > kTrackLimit || track.center_rows.size() > kTrackLimit ||
            track.center_cols.size() > kTrackLimit || track.depths.size() > kTrackLimit) {
            fuzz::fail("a track sequence holds more than 300 entries");
        }
        if (track.center_rows.size() != n || track.center_cols.size() != n ||
            track.depths.size() != n) {
            fuzz::fail("a track's sequences differ in length");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_console();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool verbose = std::getenv("FUZZ_VERBOSE") != nullptr;
    FuzzedDataProvider in(data, size);
    // Long runs take a track past its 300-entry room; most runs stay short.
    // The console profile costs about 20 ms a frame with the sanitizers, so
    // its long runs are rarer and keep to one plain moving head over a plain
    // floor, which stays well inside the time limit of one input.
    const bool long_run =
        in.ConsumeIntegralInRange<int>(0, 31) == 0 && (!profile::kConsole || in.ConsumeBool());
    const int frames =
        long_run ? in.ConsumeIntegralInRange<int>(301, 310) : in.ConsumeIntegralInRange<int>(1, 12);
    const bool patched_frames = !(long_run && profile::kConsole);
    fuzz::FrameMotion motion;
    motion.read(in);
    if (!patched_frames) {
        if (motion.bumps.size() > 1) motion.bumps.resize(1);
        for (fuzz::FrameMotion::Bump& b : motion.bumps) b.radius = std::min(b.radius, 60);
        motion.noise = std::min(motion.noise, 4);
        motion.floor_depth = 1300;  // a floor that yields few head candidates
    }

    // A fresh counter per input, in storage of its own: the class has no
    // virtual destructor, so it is ended through its own type, never deleted.
    alignas(InterfaceImpl) static unsigned char storage[sizeof(InterfaceImpl)];
    InterfaceImpl* counter = new (storage) InterfaceImpl();
#if defined(PERSON_COUNTER_CONSOLE)
    // The program writes the camera's intrinsics, truncated, into these; a
    // camera may report anything, zero and negative included.
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
        counter->fx = in.ConsumeIntegral<int>();
        counter->fy = in.ConsumeIntegral<int>();
        counter->cx = in.ConsumeIntegral<int>();
        counter->cy = in.ConsumeIntegral<int>();
    }
#endif
    std::vector<unsigned short> depth(profile::kPixels);
    for (int f = 0; f < frames; ++f) {
        motion.render(profile::kWidth, profile::kHeight, f, depth.data());
        // Now and then the input overwrites a frame entirely.
        if (patched_frames && in.remaining_bytes() > 0 &&
            in.ConsumeIntegralInRange<int>(0, 3) == 0) {
            fuzz::synthesise_depth(in, profile::kWidth, profile::kHeight, depth.data());
        }
        const auto start = std::chrono::steady_clock::now();
        int up = -1;
        int down = -1;
#if defined(PERSON_COUNTER_CONSOLE)
        cv::Mat view;
        counter->process(depth.data(), up, down, view);
        if (view.empty()) fuzz::fail("process returned no view");
#else
        counter->process(depth.data(), up, down);
#endif
        if (verbose) {
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            size_t longest = 0;
            for (const InterfaceImpl::PersonTrack& t : counter->persons_tract)
                longest = std::max(longest, t.rects.size());
            std::fprintf(stderr, "frame %d: %.1f ms, in %d out %d, longest track %zu\n", f,
                         took.count(), up, down, longest);
        }
        if (up < 0 || down < 0) fuzz::fail("process left a negative count");
        check_tracks(*counter);
    }
    counter->InterfaceImpl::~InterfaceImpl();
    return 0;
}
