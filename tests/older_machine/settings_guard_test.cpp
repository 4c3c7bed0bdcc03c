// Runs only inside the older-machine runs (CMakeLists.txt beside it): fails
// when their settings did not take effect, since the suites run beside it
// would then prove nothing about other processors.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace {

TEST(OlderMachineSettings, TookEffect) {
    EXPECT_FALSE(cv::checkHardwareSupport(CV_CPU_FMA3)) << "the library still fuses multiply-adds";
    EXPECT_FALSE(cv::checkHardwareSupport(CV_CPU_AVX2));
    EXPECT_FALSE(cv::checkHardwareSupport(CV_CPU_SSE4_1));
    EXPECT_EQ(cv::getNumThreads(), 1) << "the library's loops still run on several threads";
}

}  // namespace
