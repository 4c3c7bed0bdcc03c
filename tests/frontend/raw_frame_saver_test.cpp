// Raw frame files: folders, names, sizes and contents, written through the
// frame handler while a device's save flag is on, and never left truncated.
#include "frontend/raw_frame_saver.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "camera_sim/sim_control.h"
#include "frontend/frame_handler.h"
#include "frontend/globals.h"
#include "tests/support/frame_sets.h"

namespace fs = std::filesystem;

namespace {

// Runs each test in a fresh temporary directory.
class RawFrameFiles : public testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        char pattern[] = "/tmp/raw_frames_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        fs::current_path(directory_);
        stream_types.clear();
        save_raw_flags.clear();
        frame_counts.clear();
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(directory_);
    }

    std::vector<fs::path> files_in(const std::string& folder) const {
        std::vector<fs::path> files;
        if (!fs::is_directory(directory_ / folder)) return files;
        for (const auto& entry : fs::directory_iterator(directory_ / folder)) {
            files.push_back(entry.path());
        }
        return files;
    }

    fs::path previous_;
    fs::path directory_;
};

std::vector<uint16_t> read_samples(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// "<id + 1>_<w>x<h>-<kind>_<seconds>.raw" with seconds inside [before, after].
void expect_name(const fs::path& path, const std::string& prefix, time_t before, time_t after) {
    const std::string name = path.filename().string();
    ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
    ASSERT_GE(name.size(), prefix.size() + 4);
    EXPECT_EQ(name.substr(name.size() - 4), ".raw");
    const long long seconds =
        std::stoll(name.substr(prefix.size(), name.size() - prefix.size() - 4));
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

TEST_F(RawFrameFiles, OutputDirIsTheKindsFolderUnderTheCurrentDirectory) {
    const std::string path = make_output_dir("depth");
    EXPECT_EQ(path, directory_.string() + "/depth/");
    EXPECT_TRUE(fs::is_directory(directory_ / "depth"));
    EXPECT_EQ(make_output_dir("depth"), path);  // an existing folder is fine
}

TEST_F(RawFrameFiles, SavingFillsTheRawDepthAndIrFoldersButNeverSavesColour) {
    stream_types[1] = STREAM_TYPE_DEPTH_IR_RGB;
    save_raw_flags[1] = true;
    const std::vector<uint16_t> raw = ramp_frame(8, 4, 100);
    const std::vector<uint16_t> depth = ramp_frame(8, 4, 2000);
    const std::vector<uint16_t> ir = ramp_frame(8, 4, 30000);
    FrameSetBuilder frames;
    frames.add_yuyv(8, 4, uniform_yuyv(8, 4, 128, 128, 128))
        .add(FRAME_TYPE_IR, 8, 4, ir)
        .add(FRAME_TYPE_RAW, 8, 4, raw)
        .add(FRAME_TYPE_DEPTH, 8, 4, depth);
    const time_t before = time(nullptr);
    process_frame_data(1, frames.set());
    const time_t after = time(nullptr);

    const struct {
        const char* folder;
        const std::vector<uint16_t>& samples;
    } expected[] = {{"raw", raw}, {"depth", depth}, {"ir", ir}};
    for (const auto& kind : expected) {
        SCOPED_TRACE(kind.folder);
        const std::vector<fs::path> files = files_in(kind.folder);
        ASSERT_EQ(files.size(), 1u);
        expect_name(files[0], std::string("2_8x4-") + kind.folder + "_", before, after);
        EXPECT_EQ(fs::file_size(files[0]), 2u * 8 * 4);
        EXPECT_EQ(read_samples(files[0]), kind.samples);
    }
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(directory_)) {
        folders.push_back(entry.path().filename().string());
    }
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"depth", "ir", "raw"}));
}

TEST_F(RawFrameFiles, NothingIsSavedWhileTheFlagIsOff) {
    stream_types[1] = STREAM_TYPE_RAW;
    save_raw_flags[1] = false;
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_RAW, 8, 4, ramp_frame(8, 4));
    process_frame_data(1, frames.set());
    EXPECT_TRUE(fs::is_empty(directory_));
}

TEST_F(RawFrameFiles, AMeasurableDepthFrameIsSavedWithItsOwnSamples) {
    stream_types[1] = STREAM_TYPE_DEPTH_IR;
    save_raw_flags[1] = true;
    const std::vector<uint16_t> depth = ramp_frame(640, 480, 321);
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_IR, 640, 480, constant_frame(640, 480, 9))
        .add(FRAME_TYPE_DEPTH, 640, 480, depth);
    process_frame_data(1, frames.set());
    const std::vector<fs::path> files = files_in("depth");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("2_640x480-depth_", 0), 0u);
    EXPECT_EQ(read_samples(files[0]), depth);
}

TEST_F(RawFrameFiles, ALaterFrameOfTheSameSecondReplacesTheEarlierOne) {
    const std::vector<uint16_t> first = constant_frame(4, 4, 1);
    const std::vector<uint16_t> second = constant_frame(4, 4, 2);
    time_t before = 0;
    time_t after = 1;
    // Retried should the two saves straddle a second boundary.
    for (int attempt = 0; attempt < 3 && before != after; ++attempt) {
        fs::remove_all(directory_ / "depth");
        before = time(nullptr);
        save_raw_frame(0, first.data(), 2, 4, 4);
        save_raw_frame(0, second.data(), 2, 4, 4);
        after = time(nullptr);
    }
    ASSERT_EQ(before, after);
    const std::vector<fs::path> files = files_in("depth");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(read_samples(files[0]), second);
}

TEST_F(RawFrameFiles, AFileThatCannotBeWrittenInFullIsNotLeftBehind) {
    const std::vector<uint16_t> depth = ramp_frame(640, 480);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    auto previous_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    save_raw_frame(0, depth.data(), 2, 640, 480);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous_handler);

    EXPECT_TRUE(fs::is_directory(directory_ / "depth"));
    EXPECT_TRUE(files_in("depth").empty());
}

TEST_F(RawFrameFiles, AFolderThatCannotBeMadeSkipsTheFrameSilently) {
    std::ofstream(directory_ / "ir") << "not a folder";
    const std::vector<uint16_t> ir = ramp_frame(4, 4);
    save_raw_frame(0, ir.data(), 3, 4, 4);
    EXPECT_TRUE(fs::is_regular_file(directory_ / "ir"));
}

TEST_F(RawFrameFiles, NameUsesIdPlusOneAndTheKindName) {
    const std::vector<uint16_t> raw = ramp_frame(3, 2);
    const time_t before = time(nullptr);
    save_raw_frame(4, raw.data(), 1, 3, 2);
    const std::vector<fs::path> files = files_in("raw");
    ASSERT_EQ(files.size(), 1u);
    expect_name(files[0], "5_3x2-raw_", before, time(nullptr));
}

}  // namespace
