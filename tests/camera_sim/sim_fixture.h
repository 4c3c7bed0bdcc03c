// A fresh stand-in library per test, initialised, with its devices listed and opened.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "camera_sim/sim_control.h"
#include "quorvale/quorvale_sdk.h"

// Sets (or, with nullptr, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

class SimTest : public ::testing::Test {
protected:
    void SetUp() override { qvsim::reset(); }
    void TearDown() override { qvsim::reset(); }

    // Devices of these types, library initialised and every device opened.
    void open_devices(const std::vector<int>& types) {
        qvsim::set_devices(types);
        ASSERT_EQ(InitSDK(), 0);
        for (size_t i = 0; i < types.size(); ++i) {
            DeviceRecord record{};
            record.device_id = static_cast<uint32_t>(i + 1);
            ASSERT_EQ(OpenDevice(&record), 0);
        }
    }

    // The next set of a streaming device, waiting at most about half a second.
    static FrameSet* next_set(uint32_t id) {
        for (int i = 0; i < 500; ++i) {
            FrameSet* set = nullptr;
            if (GetLastFrameData(id, &set) == 0) return set;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return nullptr;
    }

    // Copy of the 16-bit frame at `index` in a set.
    static std::vector<uint16_t> frame_samples(const FrameSet* set, int index) {
        size_t offset = 0;
        for (int i = 0; i < index; ++i) {
            offset += 2u * set->frame_infos[i].width * set->frame_infos[i].height;
        }
        const FrameInfo& info = set->frame_infos[index];
        std::vector<uint16_t> out(static_cast<size_t>(info.width) * info.height);
        std::memcpy(out.data(), set->samples + offset, out.size() * 2);
        return out;
    }
};
