// Distance-list diagnostics: tail trimming, the text dump and the histogram.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "box_measure/box_measurer.h"
#include "box_measure/dists_histogram.h"
#include "tests/support/console_capture.h"
#include "tests/support/failing_writes.h"

namespace {

std::vector<float> ramp(size_t n, float step) {
    std::vector<float> list(n);
    for (size_t i = 0; i < n; ++i) list[i] = 1000.0f + step * static_cast<float>(i);
    return list;
}

TEST(TrimDists, CutsTheTailAtTheFirstLargeJump) {
    struct Case {
        std::vector<float> list;
        size_t kept;
    };
    std::vector<float> thousand = ramp(1000, 1.0f);
    for (size_t i = 505; i < 1000; ++i) thousand[i] += 100.0f;  // pair 500/510 jumps
    std::vector<float> hundred = ramp(100, 1.0f);
    hundred[60] += 500.0f;
    std::vector<float> hundred_one = ramp(101, 1.0f);
    for (size_t i = 40; i < 101; ++i) hundred_one[i] += 60.0f;  // start 20, step 1
    std::vector<float> early = ramp(101, 1.0f);
    for (size_t i = 10; i < 101; ++i) early[i] += 60.0f;  // before index 20: not tested
    const std::vector<Case> cases = {
        {hundred, 100},          // 100 values: unchanged
        {hundred_one, 40},       // 39/40 jumps
        {early, 101},            // the jump lies before the start
        {thousand, 510},         // entries 510 onward erased
        {ramp(500, 5.0f), 500},  // steps of 25 mm per tested pair: no jump
    };
    BoxMeasurer m;
    for (const Case& c : cases) {
        std::vector<float> list = c.list;
        EXPECT_TRUE(m.trim_dists(list));
        EXPECT_EQ(list.size(), c.kept);
        EXPECT_TRUE(std::equal(list.begin(), list.end(), c.list.begin()));
    }
}

class InTempDir : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/box_dists_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_NE(getcwd(old_dir_, sizeof old_dir_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(old_dir_), 0);
        EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    std::string dir_;
    char old_dir_[4096];
};

using SaveDists = InTempDir;

TEST_F(SaveDists, WritesOneHeightBelowTheTopPerLine) {
    BoxMeasurer m;
    m.plane.d = -900.5f;
    const std::vector<float> list = {1000.5f, 1150.25f, 1234567.0f, 900.5f};
    bool ok = false;
    const std::string out = console_capture::stdout_of([&] { ok = m.save_dists(list); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "数据已成功保存到dists.txt文件中。\n");
    EXPECT_EQ(failing_writes::read_bytes("dists12.txt"), "100\n249.75\n1.23367e+06\n0\n");
}

TEST_F(SaveDists, ReplacesAnEarlierFile) {
    BoxMeasurer m;
    { std::ofstream("dists12.txt") << "old\nold\nold\n"; }
    console_capture::stdout_of([&] { m.save_dists({5.0f}); });
    EXPECT_EQ(failing_writes::read_bytes("dists12.txt"), "5\n");
}

TEST_F(SaveDists, UnopenableFileIsReportedOnStandardError) {
    BoxMeasurer m;
    ASSERT_EQ(mkdir("dists12.txt", 0700), 0);  // a directory cannot be opened for writing
    testing::internal::CaptureStderr();
    bool ok = false;
    const std::string out = console_capture::stdout_of([&] { ok = m.save_dists({1.0f, 2.0f}); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "无法打开文件！\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "");
}

// A list saved in a folder its user may write and enter but not read: the
// new file takes the old one's place, only the folder cannot be opened to
// flush it. That is a success, with one warning line, never the failure
// line.
TEST_F(SaveDists, AFolderThatCannotBeFlushedCostsAWarningNotTheSave) {
    BoxMeasurer m;
    m.plane.d = -1000.0f;
    ASSERT_EQ(chmod(dir_.c_str(), 0711), 0);
    ASSERT_EQ(mkdir("exports", 0700), 0);
    { std::ofstream("exports/dists12.txt") << "old\nold\n"; }
    ASSERT_EQ(
        chown("exports", failing_writes::kUnprivilegedUser, failing_writes::kUnprivilegedGroup), 0);
    ASSERT_EQ(chmod("exports", 0333), 0);

    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        failing_writes::become_unprivileged_user();
        if (chdir("exports") != 0) _exit(94);
        m.save_dists({1001.5f, 1250.0f});
    });

    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out, "数据已成功保存到dists.txt文件中。\n");
    EXPECT_EQ(child.err, "warning: ./: not flushed to disk: Permission denied\n");
    EXPECT_EQ(failing_writes::read_bytes("exports/dists12.txt"), "1.5\n250\n");
    EXPECT_EQ(failing_writes::files_below(dir_), std::vector<std::string>{"exports/dists12.txt"});
}

// A list that cannot be written, made to fail in a child process so that it
// fails as root too; the earlier list must survive it.
struct DistsFailure {
    const char* label;
    void (*prepare)();  // run in the child before the save
};

class SaveDistsFailure : public InTempDir, public testing::WithParamInterface<DistsFailure> {};

TEST_P(SaveDistsFailure, KeepsTheEarlierFileAndReportsTheFailure) {
    BoxMeasurer m;
    console_capture::stdout_of([&] { m.save_dists({1.0f, 2.0f, 3.0f}); });
    const std::string earlier = failing_writes::read_bytes("dists12.txt");
    ASSERT_EQ(earlier, "1\n2\n3\n");

    const std::vector<float> longer = ramp(2000, 0.125f);  // more than 4 KiB of text
    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        GetParam().prepare();
        m.save_dists(longer);
    });

    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out, "");
    EXPECT_EQ(child.err, "无法打开文件！\n");
    EXPECT_EQ(failing_writes::files_below(dir_), std::vector<std::string>{"dists12.txt"});
    EXPECT_EQ(failing_writes::read_bytes("dists12.txt"), earlier);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveDistsFailure,
    testing::Values(DistsFailure{"file_size_limit", failing_writes::limit_file_size_to_4_kib},
                    DistsFailure{"removed_current_directory",
                                 failing_writes::enter_removed_directory}),
    [](const testing::TestParamInfo<DistsFailure>& info) { return info.param.label; });

bool is_red(const cv::Mat& canvas, int row, int col) {
    return canvas.at<cv::Vec3b>(row, col) == cv::Vec3b(0, 0, 255);
}

TEST(DistsHistogram, DrawsTheTenBinHeightsAsAPolyline) {
    // 0 .. 99 over [0, 99): nine bins of 10 values, the last of 9 (99 lies
    // at the range's exclusive end). Scaled: nine at the top, one at 0.
    std::vector<float> list(100);
    for (int i = 0; i < 100; ++i) list[i] = static_cast<float>(i);
    cv::Mat canvas;
    ASSERT_TRUE(boxm::draw_dists_histogram(list, canvas));
    ASSERT_EQ(canvas.size(), cv::Size(512, 400));
    ASSERT_EQ(canvas.type(), CV_8UC3);
    EXPECT_TRUE(is_red(canvas, 0, 10));
    EXPECT_TRUE(is_red(canvas, 0, 400));
    EXPECT_TRUE(is_red(canvas, 200, 433));  // last segment (408, 0) to (459, 400)
    EXPECT_FALSE(is_red(canvas, 200, 300));
    EXPECT_EQ(canvas.at<cv::Vec3b>(200, 480), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(canvas.at<cv::Vec3b>(399, 470), cv::Vec3b(255, 255, 255));  // past column 459
}

TEST(DistsHistogram, LowBinsSitLowOnTheCanvas) {
    // Bin 0 holds 50 values, bins 1 .. 9 one each: bin 0 at the top, the
    // others at the bottom edge.
    std::vector<float> list(50, 0.0f);
    for (int j = 1; j <= 9; ++j) list.push_back(10.0f * j + 5.0f);
    list.push_back(100.0f);
    cv::Mat canvas;
    ASSERT_TRUE(boxm::draw_dists_histogram(list, canvas));
    EXPECT_TRUE(is_red(canvas, 0, 0));
    EXPECT_TRUE(is_red(canvas, 399, 200));
    EXPECT_FALSE(is_red(canvas, 0, 200));
}

TEST(DistsHistogram, NoRangeDrawsNothing) {
    const std::vector<std::vector<float>> lists = {{}, {7.0f}, {3.0f, 3.0f, 3.0f}, {5.0f, 1.0f}};
    for (const auto& list : lists) {
        cv::Mat canvas;
        EXPECT_FALSE(boxm::draw_dists_histogram(list, canvas));
        EXPECT_TRUE(canvas.empty());
    }
}

}  // namespace
