// Runs only inside the older-machine runs (CMakeLists.txt beside it). It
// checks what the library and this process see of the settings: the library
// reports no FMA3, AVX2 or SSE4.1, and its loops run on one thread. It does
// not see glibc's variants, the heap pattern, or our own pixel loops, whose
// AVX2 clones follow the processor whatever the environment says; the plain
// build (scripts/test.sh) runs these suites without the clones.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace {

TEST(OlderMachineSettings, LibraryReportsNoFma3Avx2OrSse41AndRunsOneThread) {
    EXPECT_FALSE(cv::checkHardwareSupport(CV_CPU_FMA3)) << "the library still fuses multiply-adds";
    EXPECT_FALSE(cv::checkHardwareSupport(CV_CPU_AVX2));
    EXPECT_FALSE(cv::checkHardwareSupport(CV_CPU_SSE4_1));
    EXPECT_EQ(cv::getNumThreads(), 1) << "the library's loops still run on several threads";
}

}  // namespace
