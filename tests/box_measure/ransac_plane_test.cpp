// The RANSAC plane fit and its least-squares refit. The candidates' indices
// are replayed from the seeded runtime generator, so each test places its
// sample triples exactly where the fit will draw them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "box_measure/box_measurer.h"
#include "geometry/plane_fit.h"
#include "tests/support/box_height_scene.h"
#include "tests/support/console_capture.h"

namespace {

// One RANSAC sample: three indices into the point list.
struct Triple {
    int i0, i1, i2;
};

// The fit's drawing scheme: i0, i1, i2 in turn; i1 and i2 again while any
// two coincide.
std::vector<Triple> replay_draws(unsigned seed, int n, int count) {
    // The tests give the same seed to boxtest::FixedSeedClock and expect the fit's draws to follow
    // this std::rand sequence.
    std::srand(seed);
    std::vector<Triple> triples;
    for (int k = 0; k < count; ++k) {
        Triple t;
        t.i0 = std::rand() % n;
        t.i1 = std::rand() % n;
        t.i2 = std::rand() % n;
        // Only i1 and i2 are drawn again; i0 stays, so the loop ends once both differ from i0 and
        // from each other.
        while (t.i0 == t.i1 || t.i0 == t.i2 || t.i1 == t.i2) {
            t.i1 = std::rand() % n;
            t.i2 = std::rand() % n;
        }
        triples.push_back(t);
    }
    return triples;
}

// Seed whose first `count` triples share no index.
unsigned disjoint_seed(int n, int count) {
    // Returns the first seed, counting up from 1700000000, whose first count triples use no index
    // twice.
    for (unsigned seed = 1700000000u;; ++seed) {
        std::set<int> used;
        bool disjoint = true;
        for (const Triple& t : replay_draws(seed, n, count)) {
            // set::insert gives false for an index already used, and that clears disjoint for the
            // rest of this seed.
            for (int i : {t.i0, t.i1, t.i2}) disjoint = disjoint && used.insert(i).second;
        }
        if (disjoint) return seed;
    }
}

// n points on a circle (no three collinear), at height z + offset[k].
std::vector<Eigen::Vector3f> circle_points(const std::vector<float>& z) {
    std::vector<Eigen::Vector3f> points;
    // Each point sits at angle k/n of a full turn on a radius-200 circle. No three points on a
    // circle are collinear, so every triple spans a plane, and its z values alone set the plane's
    // tilt.
    const float n = static_cast<float>(z.size());
    for (size_t k = 0; k < z.size(); ++k) {
        const float angle = 6.2831853f * static_cast<float>(k) / n;
        points.emplace_back(200.0f * std::cos(angle), 200.0f * std::sin(angle), z[k]);
    }
    return points;
}

// Runs ransacPlaneFitting with its console output captured, returns that text and writes the
// call's result to *ok.
std::string fit(BoxMeasurer& m, const std::vector<Eigen::Vector3f>& points, int iterations,
                float threshold, float* mean, bool first, bool* ok) {
    return console_capture::stdout_of(
        [&] { *ok = m.ransacPlaneFitting(points, iterations, threshold, mean, first); });
}

// Fills the indices not in `skip`, in index order, with runs of (count, z);
// the runs must cover exactly those indices.
void fill_others(std::vector<float>& z, const std::set<int>& skip,
                 const std::vector<std::pair<int, float>>& runs) {
    // k walks through the indices and steps over skipped ones. For example, skip {2} with runs
    // {{3, 7}} on four values writes 7 to z[0], z[1] and z[3]. ASSERT_LT returns from this helper
    // only, so a test whose runs overrun the list is marked failed but keeps going.
    size_t k = 0;
    for (const auto& run : runs) {
        for (int r = 0; r < run.first; ++r) {
            while (skip.count(static_cast<int>(k))) ++k;
            ASSERT_LT(k, z.size());
            z[k++] = run.second;
        }
    }
}

// 49 points is one below the minimum of 50. The fit prints the count and zeroes the plane that was
// set before the call.
TEST(RansacPlaneFitting, FewerThanFiftyPointsFailWithAZeroPlane) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    m.plane.normal = Eigen::Vector3f(0, 0, 1);
    m.plane.d = -5;
    float mean = 3;
    bool ok = true;
    const std::string out =
        fit(m, circle_points(std::vector<float>(49, 1000.0f)), 100, 15, &mean, true, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "ransacPlaneFitting  numPoints less than 50;  \nnumPoints  49\n");
    EXPECT_EQ(m.plane.normal, Eigen::Vector3f::Zero());
    EXPECT_EQ(m.plane.d, 0.0f);
}

TEST(RansacPlaneFitting, ScoreIsMeanDistanceTimesIntegerRatio) {
    // 60 of 100 points within reach, their distances summing to 61: score
    // (61 / 61) * (100 / 61 = 1) = 1, mean distance 1.
    const unsigned seed = disjoint_seed(100, 1);
    const Triple t = replay_draws(seed, 100, 1)[0];
    std::vector<float> z(100, 0);
    // The sample triple sits at 1000, with 4 points at 1002 (distance 2), 53 at 1001 (distance 1)
    // and 40 at 1100. Under threshold 5 that gives 3 + 4 + 53 = 60 inliers whose distances sum to
    // 8 + 53 = 61.
    fill_others(z, {t.i0, t.i1, t.i2}, {{4, 1002}, {53, 1001}, {40, 1100}});
    z[t.i0] = z[t.i1] = z[t.i2] = 1000;

    boxtest::FixedSeedClock clock(seed);
    BoxMeasurer m;
    float mean = 0;
    bool ok = false;
    // One iteration with threshold 5; the printed "60 1" must match exactly.
    const std::string out = fit(m, circle_points(z), 1, 5, &mean, true, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(mean, 1.0f);
    EXPECT_EQ(out, "60 1\n");
    EXPECT_GT(m.plane.normal.z(), 0.99f);
    EXPECT_LE(m.plane.d, 0.0f);
}

TEST(RansacPlaneFitting, AnEqualScoreDoesNotReplaceTheEarlierCandidate) {
    // Candidate A: 60 inliers summing to 61 (score 1, mean 1). Candidate B:
    // 39 inliers summing to 20 (score 0.5 * 2 = 1, mean 0.5).
    const unsigned seed = disjoint_seed(100, 2);
    const std::vector<Triple> t = replay_draws(seed, 100, 2);
    // Both draw orders are run. Candidate A's triple is at 1000 and candidate B's at 2000, and
    // whichever is drawn first keeps the tie, so the mean is A's 1 or B's 0.5.
    for (int a_first = 1; a_first >= 0; --a_first) {
        const Triple& ta = a_first ? t[0] : t[1];
        const Triple& tb = a_first ? t[1] : t[0];
        std::vector<float> z(100, 0);
        fill_others(z, {ta.i0, ta.i1, ta.i2, tb.i0, tb.i1, tb.i2},
                    {{4, 1002}, {53, 1001}, {20, 2001}, {16, 2000}, {1, 5000}});
        z[ta.i0] = z[ta.i1] = z[ta.i2] = 1000;
        z[tb.i0] = z[tb.i1] = z[tb.i2] = 2000;

        boxtest::FixedSeedClock clock(seed);
        BoxMeasurer m;
        float mean = 0;
        bool ok = false;
        const std::string out = fit(m, circle_points(z), 2, 5, &mean, true, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(mean, a_first ? 1.0f : 0.5f) << out;
    }
}

// One acceptance case: the number of points within reach of the plane and whether the fit must
// accept it.
struct AcceptCase {
    const char* name;
    int inliers;  // of 100, the triple included
    bool accepted;
};

class FifthOfThePoints : public testing::TestWithParam<AcceptCase> {};

// The remaining points sit at 1500, far beyond threshold 5. Acceptance needs more than a fifth of
// the 100 points, so 20 inliers is rejected and 21 accepted.
TEST_P(FifthOfThePoints, MustBeExceededForAcceptance) {
    const unsigned seed = disjoint_seed(100, 1);
    const Triple t = replay_draws(seed, 100, 1)[0];
    std::vector<float> z(100, 0);
    const int inliers = GetParam().inliers;
    // inliers - 3 because the sample triple at 1000 is itself among the inliers.
    fill_others(z, {t.i0, t.i1, t.i2}, {{inliers - 3, 1001}, {100 - inliers, 1500}});
    z[t.i0] = z[t.i1] = z[t.i2] = 1000;

    boxtest::FixedSeedClock clock(seed);
    BoxMeasurer m;
    float mean = 9;
    bool ok = false;
    const std::vector<Eigen::Vector3f> points = circle_points(z);
    const std::string out = fit(m, points, 1, 5, &mean, true, &ok);
    EXPECT_EQ(ok, GetParam().accepted) << out;
    if (!GetParam().accepted) {
        // On rejection the fit prints a zero count and the incoming mean of 9 unchanged, then the
        // failure line. The plane is left all zero.
        EXPECT_EQ(out, "0 9\nransacPlaneFitting failed !!\n");
        EXPECT_EQ(m.plane.normal, Eigen::Vector3f::Zero());
        EXPECT_EQ(m.plane.d, 0.0f);  // the empty refit leaves no undefined offset
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, FifthOfThePoints,
                         testing::Values(AcceptCase{"Twenty", 20, false},
                                         AcceptCase{"TwentyOne", 21, true}),
                         [](const testing::TestParamInfo<AcceptCase>& info) {
                             return info.param.name;
                         });

TEST(RansacPlaneFitting, CollinearTriplesAreSkipped) {
    // Only one triple is drawn from 50 points, so any seed works without a disjointness search.
    const Triple t = replay_draws(1700000000u, 50, 1)[0];
    std::vector<Eigen::Vector3f> points = circle_points(std::vector<float>(50, 1000.0f));
    // The three sampled points lie on one line through the origin in x and y. They give no plane
    // normal, so the only candidate is dropped and the fit fails with mean left at 7.5.
    points[t.i0] = Eigen::Vector3f(0, 0, 1000);
    points[t.i1] = Eigen::Vector3f(10, 10, 1000);
    points[t.i2] = Eigen::Vector3f(20, 20, 1000);
    boxtest::FixedSeedClock clock(1700000000);
    BoxMeasurer m;
    float mean = 7.5f;
    bool ok = true;
    const std::string out = fit(m, points, 1, 15, &mean, true, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "0 7.5\nransacPlaneFitting failed !!\n");
    EXPECT_EQ(mean, 7.5f);
    EXPECT_EQ(m.plane.d, 0.0f);
}

// The cross product of (0, 100, 0) and (100, 0, 0) is (0, 0, -10000). The fit must turn both the
// normal and d, ending at normal (0, 0, 1) and d = -1000 for the plane z = 1000.
TEST(RansacPlaneFitting, ADownwardNormalIsTurnedWithItsOffset) {
    const Triple t = replay_draws(1700000000u, 50, 1)[0];
    std::vector<Eigen::Vector3f> points = circle_points(std::vector<float>(50, 1000.0f));
    // (p1 - p0) x (p2 - p0) points to -z for this order.
    points[t.i0] = Eigen::Vector3f(0, 0, 1000);
    points[t.i1] = Eigen::Vector3f(0, 100, 1000);
    points[t.i2] = Eigen::Vector3f(100, 0, 1000);
    boxtest::FixedSeedClock clock(1700000000);
    BoxMeasurer m;
    float mean = 7.5f;
    bool ok = false;
    const std::string out = fit(m, points, 1, 15, &mean, true, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "ransc times: 0\n100 0\n");
    EXPECT_NEAR(m.plane.normal.z(), 1.0f, 1e-6f);
    EXPECT_NEAR(m.plane.d, -1000.0f, 1e-3f);
}

// With the normal made to have positive z, the plane is (1, 0, 1) / sqrt(2) with d = 500 / sqrt(2)
// > 0. Every one of the 100 candidates is rejected, so the fit fails with the mean still 2.
TEST(RansacPlaneFitting, APlaneFacingTheCameraFromBehindIsSkipped) {
    // x + z + 500 = 0: with the normal's c > 0, d = 500 / sqrt(2) > 0.
    std::vector<Eigen::Vector3f> points;
    for (int k = 0; k < 60; ++k) {
        // Ten x steps of 10 and six y rows of 20 give 60 points with z = -x - 500, between 1000
        // and 1090.
        const float x = -1500.0f - 10.0f * static_cast<float>(k % 10);
        const float y = 20.0f * static_cast<float>(k / 10);
        points.emplace_back(x, y, -x - 500.0f);
    }
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    float mean = 2;
    bool ok = true;
    const std::string out = fit(m, points, 100, 15, &mean, true, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "0 2\nransacPlaneFitting failed !!\n");
}

class NormalGate : public testing::TestWithParam<bool> {};

// The points lie on s x + c z = 1000, whose normal (s, 0, c) is 30 degrees from the previous
// normal (0, 0, 1). With first set, the fit must recover that normal. Otherwise every candidate is
// turned away against the previous normal and the fit fails.
TEST_P(NormalGate, SkipsATiltedCandidateOnlyAfterTheFirstFit) {
    // A plane 30 degrees from the previous normal (0, 0, 1).
    const float s = 0.5f, c = 0.8660254f;
    std::vector<Eigen::Vector3f> points;
    for (int k = 0; k < 64; ++k) {
        const float x = -160.0f + 40.0f * static_cast<float>(k % 8);
        // The y shift of 0, 3 or 6 by k % 3 moves points off their grid rows, so points of one row
        // no longer lie on a line.
        const float y = -160.0f + 40.0f * static_cast<float>(k / 8) + 3.0f * (k % 3);
        points.emplace_back(x, y, (1000.0f - s * x) / c);
    }
    const bool first = GetParam();
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    m.prev_plane.normal = Eigen::Vector3f(0, 0, 1);
    m.prev_plane.d = -1000;
    float mean = 4;
    // ok starts at the opposite of the expected result, so a fit that never writes *ok fails the
    // check.
    bool ok = !first;
    const std::string out = fit(m, points, 100, 15, &mean, first, &ok);
    EXPECT_EQ(ok, first) << out;
    if (first) {
        EXPECT_NEAR(m.plane.normal.x(), s, 1e-4f);
        EXPECT_NEAR(m.plane.normal.z(), c, 1e-4f);
    } else {
        EXPECT_EQ(out, "0 4\nransacPlaneFitting failed !!\n");
    }
}

INSTANTIATE_TEST_SUITE_P(FirstOrLater, NormalGate, testing::Bool());

// 100 points on z = 800, fitted in both orders, must give normal (0, 0, 1) and d = -800 each time,
// whatever normal and d held before the call.
TEST(FitPlaneEigen, FitsAHorizontalPlaneWithANonPositiveOffset) {
    std::vector<Eigen::Vector3f> points;
    for (int k = 0; k < 100; ++k) {
        points.emplace_back(static_cast<float>(k % 10) * 13.0f - 60.0f,
                            static_cast<float>(k / 10) * 7.0f - 30.0f, 800.0f);
    }
    BoxMeasurer m;
    for (int reversed = 0; reversed < 2; ++reversed) {
        if (reversed) std::reverse(points.begin(), points.end());
        Eigen::Vector3f normal(5, 5, 5);
        float d = 1;
        ASSERT_TRUE(m.fit_plane_eigen(points, normal, d));
        EXPECT_NEAR(normal.x(), 0.0f, 1e-6f);
        EXPECT_NEAR(normal.y(), 0.0f, 1e-6f);
        EXPECT_NEAR(normal.z(), 1.0f, 1e-6f);
        EXPECT_NEAR(d, -800.0f, 1e-3f);
    }
}

// An empty list returns false, prints nothing to stderr and leaves both outputs as they were
// passed in.
TEST(FitPlaneEigen, AnEmptyListLeavesTheOutputsUntouched) {
    BoxMeasurer m;
    Eigen::Vector3f normal(0, 0, 1);
    float d = -42;
    testing::internal::CaptureStderr();
    const bool ok = m.fit_plane_eigen({}, normal, d);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(normal, Eigen::Vector3f(0, 0, 1));
    EXPECT_EQ(d, -42.0f);
}

TEST(RansacPlaneSearch, GivesTheAcceptedCandidatesInliersInInputOrder) {
    std::vector<Eigen::Vector3f> points = circle_points(std::vector<float>(80, 1000.0f));
    // Every 4th point is lifted by 300, leaving 60 of 80 at exactly z = 1000. The inliers come
    // back in input order from index 1 to index 79, and their mean distance is 0.
    for (int k = 0; k < 80; k += 4) points[k].z() = 1300;  // a quarter off the plane
    boxtest::FixedSeedClock clock;
    std::vector<Eigen::Vector3f> inliers;
    int count = -1;
    float mean = -1;
    const std::string out = console_capture::stdout_of([&] {
        geom::ransac_plane_search(points, 100, 10, &mean, true, Eigen::Vector3f(0, 0, 1), inliers,
                                  count);
    });
    EXPECT_EQ(count, 60);
    ASSERT_EQ(inliers.size(), 60u);
    EXPECT_EQ(inliers.front(), points[1]);
    EXPECT_EQ(inliers.back(), points[79]);
    EXPECT_EQ(mean, 0.0f);
    EXPECT_EQ(out, "");
}

// Buffers kept from fits of other, longer and shorter lists give the plane,
// counts and mean distance of a fit with fresh ones.
TEST(RansacPlaneFit, KeptBuffersGiveTheSameFit) {
    // One PlaneFitBuffers object is reused as the list grows and shrinks. Under one
    // FixedSeedClock, each kept-buffer fit must match the fresh-buffer fit in every output.
    geom::PlaneFitBuffers reused;
    cv::RNG rng(99);
    for (const int size : {400, 60, 250, 90, 400}) {
        SCOPED_TRACE(size);
        std::vector<float> z(static_cast<size_t>(size));
        for (float& v : z) v = 1000.0f + static_cast<float>(rng.uniform(-8.0, 8.0));
        // Every fifth point is lifted 300 off as an outlier; the rest lie within 8 of 1000.
        for (int k = 0; k < size; k += 5) z[static_cast<size_t>(k)] += 300.0f;
        const std::vector<Eigen::Vector3f> points = circle_points(z);
        const Eigen::Vector3f previous(0, 0, 1);
        boxtest::FixedSeedClock clock;
        PlaneEquation fresh_plane, kept_plane;
        int fresh_count = -1, kept_count = -2;
        // Fresh and kept outputs start at different values, so an output a fit leaves unwritten
        // shows up as a mismatch.
        size_t fresh_refit = 0, kept_refit = 1;
        float fresh_mean = -1, kept_mean = -2;
        console_capture::stdout_of([&] {
            geom::ransac_plane_fit(points, 100, 10, &fresh_mean, false, previous, fresh_plane,
                                   fresh_count, fresh_refit);
            geom::ransac_plane_fit(points, 100, 10, &kept_mean, false, previous, kept_plane,
                                   kept_count, kept_refit, reused);
        });
        EXPECT_EQ(kept_plane.normal, fresh_plane.normal);
        EXPECT_EQ(kept_plane.d, fresh_plane.d);
        EXPECT_EQ(kept_count, fresh_count);
        EXPECT_EQ(kept_refit, fresh_refit);
        EXPECT_EQ(kept_mean, fresh_mean);
        EXPECT_GT(fresh_count, 0);
    }
}

}  // namespace
