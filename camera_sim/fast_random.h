// A small, fast generator for per-pixel noise: frames are rendered on every
// poll, so std::normal_distribution over 300k pixels would dominate the cost.
// Not for anything but noise.
#pragma once

#include <cmath>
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

    // Standard normal, one draw.
    float gaussian() { return gaussian_from_bits(next()); }

    // Standard normal from the low 10 bits (a table of 1024 quantiles, enough
    // for sensor noise); the other 22 bits stay free for a uniform draw.
    static float gaussian_from_bits(uint32_t bits) { return quantiles().value[bits & 1023u]; }
    static float uniform_from_high_bits(uint32_t bits) {
        return static_cast<float>(bits >> 10) * (1.0f / 4194304.0f);
    }

private:
    struct Quantiles {
        float value[1024];
        Quantiles() {
            // Inverse of the normal distribution at the centres of 1024 equal
            // probability bins, by bisection on erfc.
            for (int i = 0; i < 1024; ++i) {
                const double p = (i + 0.5) / 1024.0;
                double lo = -6.0, hi = 6.0;
                for (int step = 0; step < 60; ++step) {
                    const double mid = 0.5 * (lo + hi);
                    (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
                }
                value[i] = static_cast<float>(0.5 * (lo + hi));
            }
        }
    };
    static const Quantiles& quantiles() {
        static const Quantiles table;
        return table;
    }

    uint64_t state_;
};

}  // namespace qvsim
