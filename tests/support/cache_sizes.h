// Eigen chooses the blocking of its dynamic-size products from the cache
// sizes it detects at run time, so a summation order can differ from one
// processor to the next. These helpers let one machine play others.
#pragma once

#include <Eigen/Core>
#include <cstddef>
#include <string>
#include <vector>

namespace cache_sizes {

struct Setting {
    const char* name;
    std::ptrdiff_t l1, l2, l3;  // bytes; 0 stands for the sizes detected here
};

// A tiny cache, the one detected on this machine, and a huge one.
inline const std::vector<Setting>& settings() {
    static const std::vector<Setting> all = {
        {"tiny", 1024, 4096, 16384},
        {"detected", 0, 0, 0},
        {"huge", std::ptrdiff_t{16} << 20, std::ptrdiff_t{64} << 20, std::ptrdiff_t{256} << 20},
    };
    return all;
}

// Runs step once under each setting, in the order above, and returns what
// it returned each time; the detected sizes are in force again afterwards.
template <class Step>
std::vector<std::string> under_each(Step&& step) {
    const std::ptrdiff_t l1 = Eigen::l1CacheSize(), l2 = Eigen::l2CacheSize(),
                         l3 = Eigen::l3CacheSize();
    std::vector<std::string> results;
    for (const Setting& s : settings()) {
        if (s.l1 == 0) {
            Eigen::setCpuCacheSizes(l1, l2, l3);
        } else {
            Eigen::setCpuCacheSizes(s.l1, s.l2, s.l3);
        }
        results.push_back(step());
    }
    Eigen::setCpuCacheSizes(l1, l2, l3);
    return results;
}

}  // namespace cache_sizes
