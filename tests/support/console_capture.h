// Console capture for the tests: what a step prints on standard output, and
// printed or written text split into its lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace console_capture {

// Runs step with standard output captured and returns what it printed, by
// printf and std::cout alike. Output still pending from before the step is
// flushed first, so it does not land in the capture.
template <class Step>
std::string stdout_of(Step&& step) {
    std::cout.flush();
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    step();
    std::cout.flush();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The lines of text without their line ends; a last line without one counts
// too, an empty text has none.
std::vector<std::string> lines_of(const std::string& text);

// True when line begins with prefix.
bool starts_with(const std::string& line, const std::string& prefix);

}  // namespace console_capture
