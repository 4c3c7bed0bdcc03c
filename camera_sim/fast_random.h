// A small, fast generator for per-pixel noise: frames are rendered on every
// poll, so std::normal_distribution over 300k pixels would dominate the cost.
#pragma once

#include <cstdint>

namespace qvsim {

class FastRandom {
public:
    explicit FastRandom(uint64_t seed)
        : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {
        if (state_ == 0) state_ = 0x2545F4914F6CDD1Dull;
    }

    uint32_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
    }

    // Uniform in [0, 1).
    float uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }

    // Approximately standard normal: the sum of four uniforms, centred and
    // scaled to unit variance, is close enough for sensor noise.
    float gaussian() {
        const uint32_t a = next();
        const uint32_t b = next();
        const float sum = static_cast<float>(a & 0xFFFF) + static_cast<float>(a >> 16) +
                          static_cast<float>(b & 0xFFFF) + static_cast<float>(b >> 16);
        return (sum * (1.0f / 65536.0f) - 2.0f) * 1.7320508f;
    }

private:
    uint64_t state_;
};

}  // namespace qvsim
