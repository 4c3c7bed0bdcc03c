// The plane search skips candidates by a rough, lane-summed distance total
// and rebuilds only the winner's inlier list. This compares it, bit for bit
// and line for line, with a plain search that keeps every candidate's list
// and sums its distances one by one, on many noisy point sets.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"
#include "tests/support/console_capture.h"

namespace {

// ok is whether the fit succeeded, normal and d are the fitted plane, mean is the winner's mean
// distance, and out is the text expected on standard output.
struct Outcome {
    bool ok;
    Eigen::Vector3f normal;
    float d;
    float mean;
    std::string out;
};

// One candidate after another, each with its own inlier list and its
// distances summed in point order.
Outcome plain_search(BoxMeasurer& m, const std::vector<Eigen::Vector3f>& points, int iterations,
                     float threshold, float mean_before, bool first, unsigned seed) {
    // mean starts at the caller's value and changes only when a candidate wins.
    Outcome r{false, Eigen::Vector3f::Zero(), 0, mean_before, ""};
    std::ostringstream out;
    // Seeded with the same seconds value the FixedSeedClock holds, so both searches can draw the
    // same rand() sequence.
    std::srand(seed);
    const int num_points = static_cast<int>(points.size());
    float best_score = 10000000;
    int best_count = 0;
    std::vector<Eigen::Vector3f> best_inliers, inliers;
    for (int i = 0; i < iterations; ++i) {
        // Three distinct indices: i1 and i2 are redrawn together until all three differ.
        const int i0 = std::rand() % num_points;
        int i1, i2;
        do {
            i1 = std::rand() % num_points;
            i2 = std::rand() % num_points;
        } while (i1 == i0 || i2 == i0 || i2 == i1);
        Eigen::Vector3f n = (points[i1] - points[i0]).cross(points[i2] - points[i0]);
        n.normalize();
        // Candidates with n.z() == 0 are skipped before the sign is fixed.
        if (n.z() == 0) continue;
        float d = -n.dot(points[i0]);
        // The normal is flipped to point along +z, and d flips with it, so the plane itself is
        // unchanged.
        if (n.z() < 0) {
            n = -n;
            d = -d;
        }
        // After the first frame, only candidates within about 25.8 degrees of the previous plane
        // survive, since the cosine threshold is 0.9.
        if (!first && n.dot(m.prev_plane.normal) < 0.9) continue;
        // Only planes with d <= 0 are scored.
        if (d > 0) continue;
        inliers.clear();
        int count = 0;
        float sum = 0;
        for (const Eigen::Vector3f& p : points) {
            const float dist = std::fabs(n.dot(p) + d);
            if (dist < threshold) {
                ++count;
                // Distances are summed one at a time in float, in point order; the search under
                // test must reproduce these bits.
                sum += dist;
                inliers.push_back(p);
            }
        }
        // num_points / (count + 1) is integer division done before the conversion. For example,
        // 1000 points with 799 inliers give 1000 / 800 = 1, so the score is sum / 800.
        const float score = (sum / (count + 1)) * static_cast<float>(num_points / (count + 1));
        // A candidate must beat the best score strictly and hold more than a fifth of the points;
        // with 1000 points that means at least 201.
        if (best_score > score && count > num_points / 5) {
            best_score = score;
            best_count = count;
            best_inliers = inliers;
            r.mean = sum / (count + 1);
        }
        // The search stops early once more than 99% of the points are inliers, printing the
        // iteration index.
        if (100.0 * best_count > 99.0 * num_points) {
            out << "ransc times: " << i << "\n";
            break;
        }
    }
    // The plane is refit on the winner's inliers only. With no winner the normal stays zero, so ok
    // below is false.
    if (!best_inliers.empty()) m.fit_plane_eigen(best_inliers, r.normal, r.d);
    // The integer percentage comes first, then the mean; this text must match what
    // ransacPlaneFitting prints.
    out << best_count * 100 / num_points << " " << r.mean << "\n";
    r.ok = r.normal.z() > 0;
    if (!r.ok) out << "ransacPlaneFitting failed !!\n";
    r.out = out.str();
    return r;
}

// A tilted plane seen from above with noise, plus a share of stray points.
std::vector<Eigen::Vector3f> noisy_plane(std::mt19937& rng, int count, float noise,
                                         float stray_share) {
    std::uniform_real_distribution<float> across(-300, 300), unit(0, 1), tilt(-0.2f, 0.2f);
    std::normal_distribution<float> jitter(0, noise);
    // The plane is z = depth + a x + b y, with slopes within ±0.2 and depth in [600, 1200).
    const float a = tilt(rng), b = tilt(rng), depth = 600 + 600 * unit(rng);
    std::vector<Eigen::Vector3f> points;
    for (int k = 0; k < count; ++k) {
        const float x = across(rng), y = across(rng);
        float z = depth + a * x + b * y + jitter(rng);
        // A stray point is pushed 30 to 430 further along z, off the plane.
        if (unit(rng) < stray_share) z += 30 + 400 * unit(rng);
        points.emplace_back(x, y, z);
    }
    return points;
}

TEST(RansacPlaneFitting, AgreesWithAPlainCandidateByCandidateSearch) {
    std::mt19937 rng(12345);
    int compared = 0;
    for (int round = 0; round < 120; ++round) {
        const int count = 50 + static_cast<int>(rng() % 3000);
        const float noise = 0.5f + static_cast<float>(rng() % 80) / 10.0f;
        const float stray = static_cast<float>(rng() % 60) / 100.0f;
        const std::vector<Eigen::Vector3f> points = noisy_plane(rng, count, noise, stray);
        const float threshold = 2.0f + static_cast<float>(rng() % 25);
        const bool first = round % 2 == 0;
        const int64_t seconds = 1700000000 + round;
        boxtest::FixedSeedClock clock(seconds);

        BoxMeasurer m;
        m.prev_plane.normal = Eigen::Vector3f(0.05f, -0.03f, 1.0f).normalized();
        float mean = 3.25f;
        const Outcome want =
            plain_search(m, points, 100, threshold, mean, first, static_cast<unsigned>(seconds));
        // ok starts opposite to the expected result, so the test passes only if the lambda's
        // assignment happens.
        bool ok = !want.ok;
        const std::string out = console_capture::stdout_of(
            [&] { ok = m.ransacPlaneFitting(points, 100, threshold, &mean, first); });
        ASSERT_EQ(out, want.out) << "round " << round;
        ASSERT_EQ(ok, want.ok) << "round " << round;
        ASSERT_EQ(mean, want.mean) << "round " << round;
        if (want.ok) {
            ASSERT_EQ(m.plane.normal, want.normal) << "round " << round;
            ASSERT_EQ(m.plane.d, want.d) << "round " << round;
            ++compared;
        }
    }
    // More than 60 of the 120 rounds must succeed, so the plane comparison is not mostly skipped.
    EXPECT_GT(compared, 60);
}

}  // namespace
