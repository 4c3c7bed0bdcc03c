#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ground_volume/volume_measurer.h"
#include "tests/support/console_capture.h"
#include "tests/support/failing_writes.h"
#include "tests/support/ground_scene.h"

namespace {

using ground_scene::kHeight;
using ground_scene::kWidth;

const char kHeader[] =
    "ply\n"
    "format ascii 1.0\n"
    "element vertex 76800\n"
    "property float x\n"
    "property float y\n"
    "property float z\n"
    "property uchar red\n"
    "property uchar green\n"
    "property uchar blue\n"
    "end_header\n";

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class GroundPointsPly : public testing::Test {
protected:
    // A calibrated floor at 1000 mm and a frame of its points: pixel (0, 0)
    // without depth, (10, 5) 19 mm off the floor, (11, 5) exactly 20 mm off.
    void SetUp() override {
        frame = ground_scene::flat_frame(1000);
        frame[0] = 0;
        frame[5 * kWidth + 10] = 1019;
        frame[5 * kWidth + 11] = 980;
        m.prepare_depth_frame(frame.data());
        m.depth_to_points();
        m.plane = {Eigen::Vector3f(0, 0, 1), -1000.0f};
    }

    std::string save(const std::string& prefix = "816") {
        return save_points(m.all_points, prefix);
    }

    std::string save_points(const std::vector<Eigen::Vector3f>& points,
                            const std::string& prefix = "816") {
        testing::internal::CaptureStderr();
        const std::string out =
            console_capture::stdout_of([&] { m.save_ground_points_ply(points, prefix); });
        stderr_text = testing::internal::GetCapturedStderr();
        return out;
    }

    ground_scene::ScopedWorkDir work_dir;
    ground_scene::Frame frame;
    VolumeMeasurer m;
    std::string stderr_text;
};

TEST_F(GroundPointsPly, WritesHeaderAndOneColouredLinePerPoint) {
    EXPECT_EQ(save(), "save points_xyz success;\n");
    EXPECT_EQ(stderr_text, "");
    const std::string text = failing_writes::read_bytes("816GroundPoints.ply");
    ASSERT_EQ(text.rfind(kHeader, 0), 0u);
    EXPECT_EQ(text.find('\r'), std::string::npos) << "lines end in a bare line feed";
    ASSERT_EQ(text.back(), '\n');

    const std::vector<std::string> lines = console_capture::lines_of(text);
    ASSERT_EQ(lines.size(), 10u + kWidth * kHeight);
    // Left of and above the principal point, a pixel without depth keeps the
    // signs of u - cx and v - cy; it is 1000 mm off the floor, so white.
    EXPECT_EQ(lines[10], "-0 -0 0 255 255 255");
    EXPECT_TRUE(ends_with(lines[10 + 5 * kWidth + 10], " 1019 255 0 0"));     // 19 mm: red
    EXPECT_TRUE(ends_with(lines[10 + 5 * kWidth + 11], " 980 255 255 255"));  // 20 mm: white

    std::ostringstream expected;
    const Eigen::Vector3f& p = m.all_points[200 * kWidth + 300];
    expected << p.x() << ' ' << p.y() << ' ' << p.z() << " 255 0 0";
    EXPECT_EQ(lines[10 + 200 * kWidth + 300], expected.str());
}

struct BandCase {
    float z;  // mm; the floor lies at 1000 mm
    const char* line;
};

class GroundPointsPlyBand : public GroundPointsPly, public testing::WithParamInterface<BandCase> {};

// Red strictly within 20 mm of the floor, on either side of it.
TEST_P(GroundPointsPlyBand, ColoursThePointsNearTheFloorRed) {
    const BandCase& c = GetParam();
    EXPECT_EQ(save_points({Eigen::Vector3f(0.5f, -3.25f, c.z)}), "save points_xyz success;\n");
    const std::string text = failing_writes::read_bytes("816GroundPoints.ply");
    const std::vector<std::string> lines = console_capture::lines_of(text);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[2], "element vertex 1");
    EXPECT_EQ(lines[10], c.line);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroundPointsPlyBand,
                         testing::Values(BandCase{1019.99f, "0.5 -3.25 1019.99 255 0 0"},
                                         BandCase{1020.0f, "0.5 -3.25 1020 255 255 255"},
                                         BandCase{980.01f, "0.5 -3.25 980.01 255 0 0"},
                                         BandCase{980.0f, "0.5 -3.25 980 255 255 255"}));

TEST_F(GroundPointsPly, ReplacesAnExistingFile) {
    {
        std::ofstream old("816GroundPoints.ply");
        old << std::string(4000000, 'q');
    }
    save();
    const std::string text = failing_writes::read_bytes("816GroundPoints.ply");
    EXPECT_EQ(text.find('q'), std::string::npos);
    EXPECT_EQ(console_capture::lines_of(text).size(), 10u + kWidth * kHeight);
}

TEST_F(GroundPointsPly, LeavesNoSideFileBehind) {
    EXPECT_EQ(save(), "save points_xyz success;\n");
    EXPECT_EQ(failing_writes::files_below(work_dir.path()),
              std::vector<std::string>{"816GroundPoints.ply"});
}

// An export that cannot be written, made to fail in a child process so that
// it fails as root too; an earlier complete export must survive it.
struct PlyFailure {
    const char* label;
    void (*prepare)();   // run in the child before the export
    const char* prefix;  // handed to the export
};

class GroundPointsPlyFailure : public GroundPointsPly,
                               public testing::WithParamInterface<PlyFailure> {};

TEST_P(GroundPointsPlyFailure, KeepsTheEarlierFileAndReportsTheFailure) {
    const PlyFailure& c = GetParam();
    ASSERT_EQ(save(), "save points_xyz success;\n");
    std::ofstream("exports") << "a file where a folder is expected";
    const std::string earlier = failing_writes::read_bytes("816GroundPoints.ply");

    // The new export differs from the earlier one in every body line.
    m.plane = {Eigen::Vector3f(0, 0, 1), -500.0f};
    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        c.prepare();
        m.save_ground_points_ply(m.all_points, c.prefix);
    });

    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out, "");
    EXPECT_EQ(child.err, "save points_xyz failed;\n");
    EXPECT_EQ(failing_writes::files_below(work_dir.path()),
              (std::vector<std::string>{"816GroundPoints.ply", "exports"}));
    EXPECT_EQ(failing_writes::read_bytes("816GroundPoints.ply"), earlier);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroundPointsPlyFailure,
    testing::Values(
        PlyFailure{"file_size_limit", failing_writes::limit_file_size_to_4_kib, "816"},
        PlyFailure{"file_where_the_folder_goes", failing_writes::leave_as_is, "exports/816"},
        PlyFailure{"removed_current_directory", failing_writes::enter_removed_directory, "816"}),
    failing_writes::CaseLabel());

// An export into a folder its user may write and enter but not read: the new
// file takes the old one's place, only the folder cannot be opened to flush
// it. That is a success, with one warning line, never the failure line.
TEST_F(GroundPointsPly, AFolderThatCannotBeFlushedCostsAWarningNotTheExport) {
    ASSERT_EQ(save(), "save points_xyz success;\n");
    const std::string expected = failing_writes::read_bytes("816GroundPoints.ply");
    ASSERT_EQ(chmod(work_dir.path().c_str(), 0711), 0);
    ASSERT_EQ(mkdir("exports", 0700), 0);
    std::ofstream("exports/816GroundPoints.ply") << "an earlier export";
    ASSERT_EQ(
        chown("exports", failing_writes::kUnprivilegedUser, failing_writes::kUnprivilegedGroup), 0);
    ASSERT_EQ(chmod("exports", 0333), 0);

    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        failing_writes::become_unprivileged_user();
        m.save_ground_points_ply(m.all_points, "exports/816");
    });

    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out, "save points_xyz success;\n");
    EXPECT_EQ(child.err, "warning: exports/: not flushed to disk: Permission denied\n");
    EXPECT_TRUE(failing_writes::read_bytes("exports/816GroundPoints.ply") == expected);
    EXPECT_EQ(failing_writes::files_below(work_dir.path()),
              (std::vector<std::string>{"816GroundPoints.ply", "exports/816GroundPoints.ply"}));
}

TEST_F(GroundPointsPly, UnwritableFileIsReportedAsAFailureNotASuccess) {
    // A directory in the file's place cannot be opened for writing, even by root.
    std::filesystem::create_directory("816GroundPoints.ply");
    EXPECT_EQ(save(), "");
    EXPECT_EQ(stderr_text, "save points_xyz failed;\n");
}

TEST_F(GroundPointsPly, MissingDirectoryIsReportedAsAFailure) {
    EXPECT_EQ(save("no_such_dir/816"), "");
    EXPECT_EQ(stderr_text, "save points_xyz failed;\n");
}

TEST_F(GroundPointsPly, FailedWriteLeavesTheCalibrationComplete) {
    std::filesystem::create_directory("816GroundPoints.ply");
    testing::internal::CaptureStderr();
    const std::string out = console_capture::stdout_of([&] {
        for (int i = 0; i < 11; ++i) {
            m.sel_points = ground_scene::plane_points({0, 0, 1}, -1000.0f);
            EXPECT_TRUE(m.calibrate_ground());
        }
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "save points_xyz failed;\n");
    EXPECT_TRUE(m.calibrated);
    EXPECT_NE(out.find("Ground calibration successful"), std::string::npos);
    EXPECT_EQ(out.find("save points_xyz success;"), std::string::npos);
}

}  // namespace
