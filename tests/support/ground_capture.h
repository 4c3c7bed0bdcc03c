// Console capture for the volume measurer's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace ground_scene {

// Runs step with standard output captured and returns what it printed.
template <class Step>
std::string printed_by(Step&& step) {
    testing::internal::CaptureStdout();
    step();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace ground_scene
