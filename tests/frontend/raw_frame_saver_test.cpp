// Raw frame files: folders, names, sizes and contents, written through the
// frame handler while a device's save flag is on; never left truncated, never
// overwritten by a later frame, and every failure reported.
#include "frontend/raw_frame_saver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "camera_sim/sim_control.h"
#include "frontend/frame_handler.h"
#include "frontend/globals.h"
#include "frontend/key_commands.h"
#include "tests/frontend/startup_harness.h"
#include "tests/support/console_capture.h"
#include "tests/support/failing_writes.h"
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

    // Device 1 streams 8x4 depth frames with saving on, but a file stands
    // where the depth folder goes: every save fails.
    void stream_depth_into_a_blocked_folder(FrameSetBuilder& frames) {
        std::ofstream(directory_ / "depth") << "not a folder";
        stream_types[1] = STREAM_TYPE_DEPTH;
        save_raw_flags[1] = true;
        frames.add(FRAME_TYPE_DEPTH, 8, 4, ramp_frame(8, 4, 900));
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

TEST_F(RawFrameFiles, TwoFramesSavedAtOnceKeepAFileEach) {
    const std::vector<uint16_t> first = constant_frame(4, 4, 1);
    const std::vector<uint16_t> second = constant_frame(4, 4, 2);
    save_raw_frame(0, first.data(), 2, 4, 4);
    save_raw_frame(0, second.data(), 2, 4, 4);
    std::vector<fs::path> files = files_in("depth");
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::vector<uint16_t>> contents = {read_samples(files[0]), read_samples(files[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::vector<uint16_t>>{first, second}));
}

// A saver whose clock the test sets.
class ClockedSaver {
public:
    RawFrameSaver saver{[this] { return now; }};
    long long now = 100;
};

TEST_F(RawFrameFiles, FramesOfOneSecondAreNumberedInArrivalOrder) {
    ClockedSaver clocked;
    struct Save {
        long long second;
        int device_id;
        int kind;
        int width;
        const char* file;  // relative to the current directory
    };
    const Save saves[] = {
        {100, 0, 2, 4, "depth/1_4x4-depth_100.raw"},
        {100, 0, 2, 4, "depth/1_4x4-depth_100_1.raw"},
        {100, 0, 3, 4, "ir/1_4x4-ir_100.raw"},        // another kind counts apart
        {100, 1, 2, 4, "depth/2_4x4-depth_100.raw"},  // so does another device
        {100, 0, 2, 4, "depth/1_4x4-depth_100_2.raw"},
        {100, 0, 2, 6, "depth/1_6x4-depth_100.raw"},  // a new size starts a new name
        {101, 0, 2, 4, "depth/1_4x4-depth_101.raw"},  // a new second too
        {101, 0, 2, 4, "depth/1_4x4-depth_101_1.raw"},
    };
    uint16_t value = 1;
    for (const Save& save : saves) {
        SCOPED_TRACE(save.file);
        clocked.now = save.second;
        const std::vector<uint16_t> frame = constant_frame(save.width, 4, value++);
        EXPECT_TRUE(clocked.saver.save(save.device_id, frame.data(), save.kind, save.width, 4));
        EXPECT_EQ(read_samples(directory_ / save.file), frame);
    }
    EXPECT_EQ(failing_writes::files_below(directory_).size(), std::size(saves));
}

// Files standing at the coming names, one of them read-only: a burst of
// frames, a resolution changed back and forth and a clock stepping back all
// leave them byte for byte, and each frame takes the next free name.
TEST_F(RawFrameFiles, NamesTakenInAdvanceSurviveABurstAndFramesTakeTheNextFreeNames) {
    ASSERT_TRUE(fs::create_directory(directory_ / "depth"));
    const char* const taken[] = {"depth/1_4x4-depth_100.raw", "depth/1_4x4-depth_100_1.raw",
                                 "depth/1_4x4-depth_101_1.raw", "depth/1_4x4-depth_102.raw"};
    std::vector<std::string> taken_bytes;
    for (const char* file : taken) {
        std::ofstream(directory_ / file) << "taken before the run: " << file;
        taken_bytes.push_back(failing_writes::read_bytes(directory_ / file));
    }
    ASSERT_EQ(chmod((directory_ / taken[1]).c_str(), 0444), 0);

    ClockedSaver clocked;
    struct Save {
        long long second;
        int width;
        const char* file;
    };
    const Save saves[] = {
        {100, 4, "depth/1_4x4-depth_100_2.raw"}, {100, 4, "depth/1_4x4-depth_100_3.raw"},
        {100, 6, "depth/1_6x4-depth_100.raw"},    // key l
        {100, 4, "depth/1_4x4-depth_100_4.raw"},  // key h, within the second
        {101, 4, "depth/1_4x4-depth_101.raw"},   {101, 4, "depth/1_4x4-depth_101_2.raw"},
        {100, 4, "depth/1_4x4-depth_100_5.raw"},  // the clock stepped back
        {102, 4, "depth/1_4x4-depth_102_1.raw"}, {102, 4, "depth/1_4x4-depth_102_2.raw"},
    };
    uint16_t value = 1;
    for (const Save& save : saves) {
        SCOPED_TRACE(save.file);
        clocked.now = save.second;
        const std::vector<uint16_t> frame = constant_frame(save.width, 4, value++);
        EXPECT_TRUE(clocked.saver.save(0, frame.data(), 2, save.width, 4));
        EXPECT_EQ(read_samples(directory_ / save.file), frame);
    }
    for (size_t i = 0; i < std::size(taken); ++i) {
        EXPECT_EQ(failing_writes::read_bytes(directory_ / taken[i]), taken_bytes[i]) << taken[i];
    }
    EXPECT_EQ(failing_writes::files_below(directory_).size(), std::size(taken) + std::size(saves));
}

TEST_F(RawFrameFiles, TwoSaversInOneFolderKeepEveryFrame) {
    // Two programs saving the same camera and kind in the same seconds.
    constexpr int kFrames = 150;
    const auto run_saver = [](uint16_t first_value) {
        RawFrameSaver saver([] { return 100LL; });
        for (int i = 0; i < kFrames; ++i) {
            const std::vector<uint16_t> frame =
                constant_frame(64, 48, static_cast<uint16_t>(first_value + i));
            EXPECT_TRUE(saver.save(0, frame.data(), 2, 64, 48));
        }
    };
    std::thread first(run_saver, 1);
    std::thread second(run_saver, 1 + kFrames);
    first.join();
    second.join();

    std::vector<uint16_t> values;
    for (const fs::path& file : files_in("depth")) {
        const std::vector<uint16_t> samples = read_samples(file);
        ASSERT_EQ(samples, constant_frame(64, 48, samples.at(0))) << file;
        values.push_back(samples[0]);
    }
    std::sort(values.begin(), values.end());
    std::vector<uint16_t> expected(2 * kFrames);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(values, expected);
}

TEST_F(RawFrameFiles, AFolderLinkTheUserMadeIsFollowed) {
    ASSERT_TRUE(fs::create_directory(directory_ / "bigdisk"));
    fs::create_directory_symlink(directory_ / "bigdisk", directory_ / "depth");
    ClockedSaver clocked;
    const std::vector<uint16_t> frame = constant_frame(4, 4, 3);
    EXPECT_TRUE(clocked.saver.save(0, frame.data(), 2, 4, 4));
    EXPECT_EQ(read_samples(directory_ / "bigdisk/1_4x4-depth_100.raw"), frame);
}

TEST_F(RawFrameFiles, SavingWorksBelowACurrentDirectoryLongerThanAnyFixedPathBuffer) {
    // Twenty levels of 240 characters: a path of about 4,850 bytes, reached
    // step by step because no single call takes a path that long.
    const std::string level(240, 'd');
    const int levels = 20;
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(mkdir(level.c_str(), 0700), 0);
        ASSERT_EQ(chdir(level.c_str()), 0);
    }
    ClockedSaver clocked;
    const std::vector<uint16_t> frame = constant_frame(4, 4, 7);
    const bool saved = clocked.saver.save(0, frame.data(), 2, 4, 4);
    const std::vector<uint16_t> samples = read_samples("depth/1_4x4-depth_100.raw");
    // Taken down level by level, since the tree is too deep to remove by name.
    unlink("depth/1_4x4-depth_100.raw");
    rmdir("depth");
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(chdir(".."), 0);
        ASSERT_EQ(rmdir(level.c_str()), 0);
    }
    EXPECT_TRUE(saved);
    EXPECT_EQ(samples, frame);
}

TEST_F(RawFrameFiles, OutputDirOfARemovedCurrentDirectoryIsRelativeAndMakesNothing) {
    const std::string kind = "kind_" + std::to_string(getpid());
    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        failing_writes::enter_removed_directory();
        std::cout << "[" << make_output_dir(kind) << "]";
    });
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out, "[./" + kind + "/]");
    EXPECT_FALSE(fs::exists("/" + kind));
    EXPECT_TRUE(fs::is_empty(directory_));
}

// Levels of 240-character folders below the current directory, entered one
// by one: a path of about 4,850 bytes, longer than the kernel names in one
// go, so that getcwd has to read every parent folder. Taken down level by
// level, since the tree is too deep to remove by name.
class DeepDirectory {
public:
    // `modes` holds each level's mode from the top, set past the umask.
    explicit DeepDirectory(const std::vector<mode_t>& modes) {
        for (const mode_t mode : modes) {
            if (mkdir(kLevel.c_str(), 0700) != 0 || chmod(kLevel.c_str(), mode) != 0 ||
                chdir(kLevel.c_str()) != 0) {
                return;
            }
            ++entered_;
        }
    }
    ~DeepDirectory() {
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        for (size_t i = 0; i < entered_; ++i) {
            EXPECT_EQ(chdir(".."), 0);
            EXPECT_EQ(rmdir(kLevel.c_str()), 0);
        }
    }
    bool entered(size_t levels) const { return entered_ == levels; }

private:
    inline static const std::string kLevel = std::string(240, 'd');
    size_t entered_ = 0;
};

// The names in `folder`, sorted; none when it is missing. Only short
// relative paths are used, since the current directory may lie too deep to
// be named in full.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The user may enter the parent folder (mode 0311) but not read it, so the
// current directory has no full name for that user; its own folder lets the
// user write. Saving goes on by relative names, and only a report has to do
// without the full name.
TEST_F(RawFrameFiles, SavingBelowAParentThatCannotBeReadNeedsNoFullName) {
    ASSERT_EQ(chmod(directory_.c_str(), 0755), 0);
    std::vector<mode_t> modes(20, 0755);
    modes[18] = 0311;
    modes[19] = 0777;
    DeepDirectory deep(modes);
    ASSERT_TRUE(deep.entered(modes.size()));
    const std::vector<uint16_t> first = ramp_frame(4, 4, 10);
    const std::vector<uint16_t> second = ramp_frame(4, 4, 20);
    const std::vector<uint16_t> ir = ramp_frame(4, 4, 30);

    const failing_writes::ChildResult saving = failing_writes::run_in_child([&] {
        failing_writes::become_unprivileged_user();
        RawFrameSaver saver([] { return 100LL; });
        std::cout << saver.save(0, first.data(), 2, 4, 4) << saver.save(0, second.data(), 2, 4, 4)
                  << saver.save(0, ir.data(), 3, 4, 4) << " " << make_output_dir("raw");
    });
    EXPECT_EQ(saving.exit_code, 0);
    EXPECT_EQ(saving.out, "111 ./raw/");
    EXPECT_EQ(saving.err, "");
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"depth", "ir", "raw"}));
    EXPECT_EQ(names_in("depth"),
              (std::vector<std::string>{"1_4x4-depth_100.raw", "1_4x4-depth_100_1.raw"}));
    EXPECT_EQ(names_in("ir"), std::vector<std::string>{"1_4x4-ir_100.raw"});
    EXPECT_EQ(read_samples("depth/1_4x4-depth_100.raw"), first);
    EXPECT_EQ(read_samples("depth/1_4x4-depth_100_1.raw"), second);
    EXPECT_EQ(read_samples("ir/1_4x4-ir_100.raw"), ir);
    EXPECT_TRUE(fs::is_directory("raw"));

    fs::remove_all("raw");
    std::ofstream("raw") << "not a folder";
    const failing_writes::ChildResult failing = failing_writes::run_in_child([&] {
        failing_writes::become_unprivileged_user();
        RawFrameSaver saver([] { return 100LL; });
        std::cout << saver.save(0, first.data(), 1, 4, 4);
    });
    EXPECT_EQ(failing.exit_code, 0);
    EXPECT_EQ(failing.out, "0");
    EXPECT_EQ(failing.err,
              "save_raw_frame failed: raw/1_4x4-raw_100.raw (full name unknown: a parent folder "
              "cannot be read): Not a directory\n");
    EXPECT_EQ(failing_writes::read_bytes("raw"), "not a folder");
}

// In a child, as root: makes a fresh folder the process's root folder and
// stays in the current directory, which now lies outside it.
void enter_a_root_folder_below_the_current_directory() {
    char name[] = "root_XXXXXX";
    if (mkdtemp(name) == nullptr || chroot(name) != 0) _exit(94);
}

// One depth frame that cannot be saved, next to an earlier file that must
// survive. The failure is made in a child process, so that it works as root.
struct SaveFailure {
    const char* label;
    bool depth_is_a_file;  // a plain file stands where the folder goes
    void (*prepare)();     // run in the child before the save
    // Why the current directory has no full name, so that the report names
    // the file from it; null when the report names the file in full.
    const char* full_name_unknown;
    const char* reason;
};

class RawFrameSaveFailure : public RawFrameFiles,
                            public testing::WithParamInterface<SaveFailure> {};

TEST_P(RawFrameSaveFailure, LeavesNoFileAndReportsTheFileAndReason) {
    const SaveFailure& c = GetParam();
    const std::vector<uint16_t> earlier = ramp_frame(640, 480, 7);
    std::string earlier_file;
    if (c.depth_is_a_file) {
        earlier_file = "depth";
        std::ofstream(directory_ / earlier_file) << "not a folder";
    } else {
        earlier_file = "depth/1_640x480-depth_99.raw";
        RawFrameSaver saver([] { return 99LL; });
        ASSERT_TRUE(saver.save(0, earlier.data(), 2, 640, 480));
    }
    const std::string earlier_bytes = failing_writes::read_bytes(directory_ / earlier_file);

    const std::vector<uint16_t> depth = ramp_frame(640, 480);
    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        c.prepare();
        RawFrameSaver saver([] { return 100LL; });
        std::cout << (saver.save(0, depth.data(), 2, 640, 480) ? "saved" : "dropped");
    });

    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out, "dropped");
    const std::string file = c.full_name_unknown == nullptr
                                 ? directory_.string() + "/depth/1_640x480-depth_100.raw"
                                 : "depth/1_640x480-depth_100.raw (full name unknown: " +
                                       std::string(c.full_name_unknown) + ")";
    EXPECT_EQ(child.err, "save_raw_frame failed: " + file + ": " + c.reason + "\n");
    EXPECT_EQ(failing_writes::files_below(directory_), std::vector<std::string>{earlier_file});
    EXPECT_EQ(failing_writes::read_bytes(directory_ / earlier_file), earlier_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawFrameSaveFailure,
    testing::Values(SaveFailure{"file_size_limit", false, failing_writes::limit_file_size_to_4_kib,
                                nullptr, "File too large"},
                    SaveFailure{"file_where_the_folder_goes", true, failing_writes::leave_as_is,
                                nullptr, "Not a directory"},
                    SaveFailure{"removed_current_directory", false,
                                failing_writes::enter_removed_directory,
                                "the working folder was removed", "No such file or directory"},
                    SaveFailure{"current_directory_outside_the_root_folder", true,
                                enter_a_root_folder_below_the_current_directory,
                                "the working folder lies outside the program's root folder",
                                "Not a directory"}),
    failing_writes::CaseLabel());

TEST_F(RawFrameFiles, RepeatedFailuresAreReportedOncePerSecondWithTheDroppedCount) {
    std::ofstream(directory_ / "depth") << "not a folder";
    ClockedSaver clocked;
    const std::vector<uint16_t> frame = constant_frame(4, 4, 5);
    const auto save = [&](long long second, int kind) {
        clocked.now = second;
        return clocked.saver.save(0, frame.data(), kind, 4, 4);
    };
    const std::string folder = directory_.string() + "/";

    testing::internal::CaptureStderr();
    EXPECT_FALSE(save(100, 2));
    EXPECT_FALSE(save(100, 2));
    EXPECT_FALSE(save(100, 2));
    EXPECT_TRUE(save(100, 3));  // infrared still saves
    EXPECT_FALSE(save(101, 2));
    EXPECT_FALSE(save(101, 2));
    fs::remove(directory_ / "depth");
    EXPECT_TRUE(save(101, 2));  // the line of this second is already out
    EXPECT_TRUE(save(102, 2));  // a later second reports the one left over
    EXPECT_TRUE(save(102, 2));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "save_raw_frame failed: " + folder +
                  "depth/1_4x4-depth_100.raw: Not a directory\n"
                  "save_raw_frame failed: " +
                  folder +
                  "depth/1_4x4-depth_101.raw: Not a directory"
                  " (3 frames dropped since the last report)\n"
                  "save_raw_frame failed: " +
                  folder + "depth/1_4x4-depth_101_1.raw: Not a directory\n");
    EXPECT_EQ(failing_writes::files_below(directory_),
              (std::vector<std::string>{"depth/1_4x4-depth_101_2.raw", "depth/1_4x4-depth_102.raw",
                                        "depth/1_4x4-depth_102_1.raw", "ir/1_4x4-ir_100.raw"}));
}

TEST_F(RawFrameFiles, DroppedFramesAreReportedWhenAskedEvenWithinTheSecondOfTheLastLine) {
    std::ofstream(directory_ / "depth") << "not a folder";
    ClockedSaver clocked;
    const std::vector<uint16_t> frame = constant_frame(4, 4, 5);
    const std::string file = "save_raw_frame failed: " + directory_.string() + "/depth/";

    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(clocked.saver.save(0, frame.data(), 2, 4, 4));
    EXPECT_FALSE(clocked.saver.save(1, frame.data(), 2, 4, 4));
    EXPECT_FALSE(clocked.saver.save(1, frame.data(), 2, 4, 4));
    clocked.saver.report_dropped(0);  // key v on the first camera
    EXPECT_FALSE(clocked.saver.save(0, frame.data(), 2, 4, 4));
    clocked.saver.report_dropped();  // the end of the run
    clocked.saver.report_dropped();  // nothing left
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              file + "1_4x4-depth_100.raw: Not a directory\n" + file +
                  "2_4x4-depth_100.raw: Not a directory\n" + file +
                  "1_4x4-depth_100_2.raw: Not a directory"
                  " (2 frames dropped since the last report)\n" +
                  file + "1_4x4-depth_100_3.raw: Not a directory\n" + file +
                  "2_4x4-depth_100_1.raw: Not a directory\n");
}

// The frames that one report line stands for: 1, or the count it ends in;
// 0 when it is not `head` + <seconds>[_<n>] + ".raw: " + `reason`, with or
// without " (<n> frames dropped since the last report)".
int frames_reported(const std::string& line, const std::string& head, const std::string& reason) {
    const std::string file_end = ".raw: " + reason;
    const size_t end = line.find(file_end, head.size());
    if (line.rfind(head, 0) != 0 || end == std::string::npos || end == head.size() ||
        line.find_first_not_of("0123456789_", head.size()) != end) {
        return 0;
    }
    const std::string tail = line.substr(end + file_end.size());
    if (tail.empty()) return 1;
    const std::string open = " (";
    const std::string close = " frames dropped since the last report)";
    if (tail.size() <= open.size() + close.size() || tail.rfind(open, 0) != 0 ||
        tail.compare(tail.size() - close.size(), close.size(), close) != 0) {
        return 0;
    }
    const std::string count = tail.substr(open.size(), tail.size() - open.size() - close.size());
    if (count.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoi(count);
}

// The program's saver reports every frame it dropped once saving stops:
// by key v or at the end of the run. Lines of one second hold back the
// frames after the first, so the counts must add up to every dropped frame.
struct SavingStops {
    const char* label;
    void (*stop)();
};

void press_v_on_the_first_camera() {
    RunState run;
    run.device_count = 1;
    run.device_records.resize(1);
    run.device_records[0].device_id = 1;
    run_key_command('v', run);
}

void end_the_run() {
    qvsim::reset();
    qvsim::set_devices({});
    startup_test::run_with_keys({});
}

class DroppedFramesWhenSavingStops : public RawFrameFiles,
                                     public testing::WithParamInterface<SavingStops> {};

TEST_P(DroppedFramesWhenSavingStops, AreAllReported) {
    FrameSetBuilder frames;
    stream_depth_into_a_blocked_folder(frames);
    constexpr int kFrames = 5;
    testing::internal::CaptureStderr();
    for (int i = 0; i < kFrames; ++i) process_frame_data(1, frames.set());
    GetParam().stop();
    const std::string err = testing::internal::GetCapturedStderr();
    qvsim::reset();

    const std::string head =
        "save_raw_frame failed: " + directory_.string() + "/depth/2_8x4-depth_";
    int reported = 0;
    for (const std::string& line : console_capture::lines_of(err)) {
        const int frames = frames_reported(line, head, "Not a directory");
        EXPECT_GT(frames, 0) << line;
        reported += frames;
    }
    EXPECT_EQ(reported, kFrames) << err;
}

INSTANTIATE_TEST_SUITE_P(Cases, DroppedFramesWhenSavingStops,
                         testing::Values(SavingStops{"key_v", press_v_on_the_first_camera},
                                         SavingStops{"end_of_the_run", end_the_run}),
                         failing_writes::CaseLabel());

TEST_F(RawFrameFiles, AFrameThatCannotBeSavedStillCountsAndIsReported) {
    FrameSetBuilder frames;
    stream_depth_into_a_blocked_folder(frames);
    testing::internal::CaptureStderr();
    const time_t before = time(nullptr);
    process_frame_data(1, frames.set());
    const time_t after = time(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(frame_counts[1], 1);
    const std::string head =
        "save_raw_frame failed: " + directory_.string() + "/depth/2_8x4-depth_";
    const std::string tail = ".raw: Not a directory\n";
    ASSERT_EQ(err.rfind(head, 0), 0u) << err;
    ASSERT_GT(err.size(), head.size() + tail.size());
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail);
    const long long seconds = std::stoll(err.substr(head.size()));
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    EXPECT_EQ(err.find('\n'), err.size() - 1);  // one line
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
