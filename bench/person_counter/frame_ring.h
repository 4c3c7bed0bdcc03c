// Input frames for a timed loop whose code writes into the frame it is given
// (the library profile marks head borders in place). A ring of prepared
// copies is handed out one per iteration and refilled, with the timer paused,
// once per lap: pausing on every iteration would cost about 15 % of what is
// measured.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace bench {

using Frame = std::vector<std::uint16_t>;

class FrameRing {
public:
    // Hands out `sequence` in order, over and over.
    explicit FrameRing(std::vector<Frame> sequence) : sequence_(std::move(sequence)) { refill(); }

    Frame& next(benchmark::State& state) {
        if (used_ == ring_.size()) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
        }
        return ring_[used_++];
    }

    size_t sequence_length() const { return sequence_.size(); }

private:
    // Small enough that a lap of the 320x240 profile's frames stays in a
    // core's second-level cache, as a single reused copy would.
    static constexpr size_t kRingLength = 8;

    void refill() {
        ring_.resize(kRingLength);
        for (Frame& slot : ring_) {
            slot = sequence_[next_source_];
            next_source_ = (next_source_ + 1) % sequence_.size();
        }
        used_ = 0;
    }

    std::vector<Frame> sequence_;
    std::vector<Frame> ring_;
    size_t next_source_ = 0;
    size_t used_ = 0;
};

}  // namespace bench
