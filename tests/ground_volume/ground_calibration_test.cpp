/*
 * Drives calibrate_ground, directly with synthetic plane points and through process_frame with
 * synthetic floor frames, to pin down when the ground plane becomes calibrated. Each fit appends
 * an offset and a normal to d_history and normal_history. From the third entry on, a newest normal
 * that disagrees with the one before it empties both histories. The eleventh agreeing entry
 * averages them into plane, prints the result and writes 816GroundPoints.ply into the working
 * directory. The last test checks that the outcome is bit-identical under every cache-size
 * setting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <opencv2/core.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ground_volume/volume_measurer.h"
#include "tests/support/cache_sizes.h"
#include "tests/support/console_capture.h"
#include "tests/support/ground_scene.h"

namespace {

// Runs one calibration step on points of the plane normal . p + d = 0.
void calibrate_on(VolumeMeasurer& m, const Eigen::Vector3f& normal, float d) {
    // This replaces the selection that process_frame would fill, so calibrate_ground sees only
    // these plane points.
    m.sel_points = ground_scene::plane_points(normal, d);
    m.calibrate_ground();
}

class GroundCalibration : public testing::Test {
protected:
    void SetUp() override { testing::internal::CaptureStdout(); }
    // GetCapturedStdout may be called only once per capture. printed() caches the text, and
    // TearDown calls it to end a capture that a test never read.
    void TearDown() override { printed(); }
    std::string printed() {
        std::fflush(stdout);
        if (!captured_) {
            captured_ = true;
            output_ = testing::internal::GetCapturedStdout();
        }
        return output_;
    }

    ground_scene::ScopedWorkDir work_dir;  // the completing step writes its PLY file here
    VolumeMeasurer m;

private:
    bool captured_ = false;
    std::string output_;
};

TEST_F(GroundCalibration, CompletesOnTheEleventhAgreeingFitNotTheTenth) {
    for (int i = 0; i < 10; ++i) calibrate_on(m, {0, 0, 1}, -1000.0f);
    EXPECT_FALSE(m.calibrated);
    EXPECT_EQ(m.d_history.size(), 10u);
    // Ten agreeing fits are not enough: there is no plane yet and no PLY file.
    EXPECT_FALSE(std::filesystem::exists("816GroundPoints.ply"));

    calibrate_on(m, {0, 0, 1}, -1000.0f);
    EXPECT_TRUE(m.calibrated);
    EXPECT_EQ(m.normal_history.size(), 11u);
    // A d of -1000 is the plane z = 1000 mm, since normal . p + d = 0.
    EXPECT_NEAR(m.plane.d, -1000.0f, 0.01f);
    EXPECT_NEAR(m.plane.normal.z(), 1.0f, 1e-6f);
    EXPECT_TRUE(std::filesystem::exists("816GroundPoints.ply"));
}

struct AgreementCase {
    double dot;            // between the newest two normals
    size_t history_after;  // entries after the third fit
};

class GroundCalibrationAgreement : public GroundCalibration,
                                   public testing::WithParamInterface<AgreementCase> {};

TEST_P(GroundCalibrationAgreement, DisagreeingPairEmptiesBothHistories) {
    const AgreementCase& c = GetParam();
    calibrate_on(m, {0, 0, 1}, -1000.0f);
    calibrate_on(m, {0, 0, 1}, -1000.0f);
    // acos(dot) is the tilt, so the third normal has exactly that dot with (0, 0, 1). A dot of
    // 0.985 empties both histories and 0.995 grows them to 3, which puts the agreement threshold
    // between the two.
    calibrate_on(m, ground_scene::tilted_normal(std::acos(c.dot)), -1000.0f);
    EXPECT_EQ(m.d_history.size(), c.history_after);
    EXPECT_EQ(m.normal_history.size(), c.history_after);

    // The next fit starts a new history, or extends the grown one.
    calibrate_on(m, {0, 0, 1}, -1000.0f);
    // After a reset the next fit starts at 1; otherwise the history grows to 4, still short of
    // eleven.
    EXPECT_EQ(m.d_history.size(), c.history_after == 0 ? 1u : c.history_after + 1);
    EXPECT_FALSE(m.calibrated);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroundCalibrationAgreement,
                         testing::Values(AgreementCase{0.985, 0}, AgreementCase{0.995, 3}));

TEST_F(GroundCalibration, FirstTwoFitsAfterAResetAreNeverComparedButAveraged) {
    const Eigen::Vector3f tilted = ground_scene::tilted_normal(0.5);  // dot 0.878 with z
    calibrate_on(m, {0, 0, 1}, -1000.0f);
    calibrate_on(m, {0, 0, 1}, -1000.0f);
    calibrate_on(m, tilted, -1000.0f);
    // The sequence z, z, then a normal with dot 0.878 triggers the reset.
    ASSERT_TRUE(m.d_history.empty());

    calibrate_on(m, tilted, -1000.0f);
    // The tilted normal opens the new history and z follows it uncompared, so both entries stay
    // despite their 0.878 dot.
    calibrate_on(m, {0, 0, 1}, -1000.0f);
    EXPECT_EQ(m.d_history.size(), 2u);
    for (int i = 0; i < 9; ++i) calibrate_on(m, {0, 0, 1}, -1000.0f);
    ASSERT_TRUE(m.calibrated);
    // The average keeps that early tilted entry: one tilted normal plus ten z normals, summed and
    // normalised.
    const Eigen::Vector3f expected = (tilted + 10.0f * Eigen::Vector3f(0, 0, 1)).normalized();
    EXPECT_NEAR(m.plane.normal.dot(expected), 1.0f, 1e-6f);
}

TEST_F(GroundCalibration, AveragesOffsetsAndNormalsOfEveryFitSinceTheReset) {
    for (int i = 0; i < 10; ++i) calibrate_on(m, {0, 0, 1}, -900.0f);
    const Eigen::Vector3f last = Eigen::Vector3f(0, 0.0998f, 0.995f).normalized();
    calibrate_on(m, last, -911.0f);
    ASSERT_TRUE(m.calibrated);
    // Mean offset: (10 x -900 - 911) / 11 = -9911 / 11 = -901.
    EXPECT_NEAR(m.plane.d, -901.0f, 0.01f);
    // The last normal is within 1e-5 of unit length, so the sum of ten z normals and it is close
    // to (0, 0.0998, 10.995). Its dot of 0.995 with z still agrees.
    const Eigen::Vector3f expected = Eigen::Vector3f(0, 0.0998f, 10.995f).normalized();
    EXPECT_NEAR(m.plane.normal.x(), expected.x(), 1e-5f);
    EXPECT_NEAR(m.plane.normal.y(), expected.y(), 1e-5f);
    EXPECT_NEAR(m.plane.normal.z(), expected.z(), 1e-5f);
    EXPECT_NEAR(m.plane.normal.norm(), 1.0f, 1e-6f);
}

TEST_F(GroundCalibration, PrintsEachFitThenTheFinalPlaneAndTheSavedFile) {
    for (int i = 0; i < 11; ++i) calibrate_on(m, {0, 0, 1}, -1000.0f);
    const std::string out = printed();

    size_t fits = 0;
    for (size_t at = out.find("first ground equation:  "); at != std::string::npos;
         at = out.find("first ground equation:  ", at + 1)) {
        ++fits;
    }
    EXPECT_EQ(fits, 11u);
    // rfind at position 0 checks a prefix: the first fit of the z plane at -1000 prints with
    // default float formatting.
    EXPECT_EQ(out.rfind("first ground equation:  0x + 0y + 1z + -1000 = 0\n", 0), 0u) << out;
    std::ostringstream final_line;
    // The final line is rebuilt from the averaged plane with the same stream formatting, so it
    // matches whatever digits the average has.
    final_line << "_____finally ground equation____:  " << m.plane.normal.x() << "x + "
               << m.plane.normal.y() << "y + " << m.plane.normal.z() << "z + " << m.plane.d
               << " = 0\n";
    const std::string tail = final_line.str() +
                             "  ——————Ground calibration successful——————\n"
                             "save points_xyz success;\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_NE(out.find("1z + -1000 = 0\n"), std::string::npos) << out;
}

struct FloorCase {
    const char* name;
    double tilt;  // radians
    int noise;    // mm
};

class GroundCalibrationFrames : public GroundCalibration,
                                public testing::WithParamInterface<FloorCase> {};

// Frames of the same floor calibrate on the eleventh frame; that frame still
// returns the calibrating view and the next one is measured.
TEST_P(GroundCalibrationFrames, CalibratesToTheFloorSeenInTheFrames) {
    const FloorCase& c = GetParam();
    const Eigen::Vector3f normal = ground_scene::tilted_normal(c.tilt);
    cv::Mat out;
    for (int i = 0; i < 11; ++i) {
        ground_scene::Frame frame =
            ground_scene::plane_frame(normal, -1200.0f, ground_scene::default_intrinsics());
        // Seed 100 + i gives each frame different but repeatable noise.
        if (c.noise > 0) ground_scene::add_noise(frame, c.noise, 100 + i);
        ASSERT_TRUE(m.process_frame(frame.data(), &out)) << c.name << " frame " << i;
        // process_frame returns true on every calibrating frame, and calibration completes only on
        // the eleventh.
        EXPECT_EQ(m.calibrated, i == 10) << c.name << " frame " << i;
    }
    EXPECT_NEAR(m.plane.normal.dot(normal), 1.0f, 1e-4f) << c.name;
    EXPECT_NEAR(m.plane.d, -1200.0f, 2.0f) << c.name;
    EXPECT_TRUE(std::filesystem::exists("816GroundPoints.ply"));

    cv::Mat green;
    cv::inRange(out, cv::Scalar(0, 255, 0), cv::Scalar(0, 255, 0), green);
    EXPECT_GT(cv::countNonZero(green), 0) << "the completing frame shows the corner marks";

    const ground_scene::Frame frame =
        ground_scene::plane_frame(normal, -1200.0f, ground_scene::default_intrinsics());
    ASSERT_TRUE(m.process_frame(frame.data(), &out));
    // Once calibrated, process_frame measures instead of fitting, so no history entry is added. A
    // frame of the bare floor measures zero volume.
    EXPECT_EQ(m.d_history.size(), 11u) << "measuring frames leave the histories alone";
    EXPECT_NE(printed().find("volume:0cm3   occupancy:0.00%\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Floors, GroundCalibrationFrames,
                         testing::Values(FloorCase{"flat", 0.0, 0}, FloorCase{"tilted", 0.17, 0},
                                         FloorCase{"noisy", 0.05, 6}),
                         [](const testing::TestParamInfo<FloorCase>& info) {
                             return std::string(info.param.name);
                         });

// What a calibration on noisy frames of a tilted floor prints, with the
// floor plane's bits.
std::string calibration_on_noisy_frames() {
    ground_scene::ScopedWorkDir work_dir;
    VolumeMeasurer m;
    const Eigen::Vector3f normal = ground_scene::tilted_normal(0.05);
    std::ostringstream result;
    const std::string printed = console_capture::stdout_of([&] {
        cv::Mat out;
        for (int i = 0; i < 11; ++i) {
            ground_scene::Frame frame =
                ground_scene::plane_frame(normal, -1200.0f, ground_scene::default_intrinsics());
            ground_scene::add_noise(frame, 6, 100 + i);
            m.process_frame(frame.data(), &out);
        }
    });
    // hexfloat prints the exact bits of the plane, so any rounding difference between runs shows
    // up in the string.
    result << printed << std::hexfloat << m.plane.normal.x() << ' ' << m.plane.normal.y() << ' '
           << m.plane.normal.z() << ' ' << m.plane.d;
    return result.str();
}

TEST(GroundCalibrationOnEveryMachine, IsTheSameBitForBitWhateverCacheSizesEigenSees) {
    const std::vector<std::string> results = cache_sizes::under_each(calibration_on_noisy_frames);
    for (size_t i = 0; i < results.size(); ++i) {
        // Each setting's result, both the printed text and the plane bits, must equal the one at
        // index 1.
        EXPECT_EQ(results[i], results[1])
            << "with the " << cache_sizes::settings()[i].name << " cache sizes";
    }
}

}  // namespace
