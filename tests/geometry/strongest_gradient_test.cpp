// The strongest gradient pixel across an edge is the one the plain walk over
// the 40 samples keeps: ties, borders, rounding of halves and values that
// read as large unsigned numbers included.
#include "geometry/strongest_gradient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The plain walk: samples in order, each rounded, kept inside the bounds,
// and the first strictly greater value wins.
cv::Point plain_strongest(const cv::Mat& gradient, const cv::Point2f& m, const cv::Point2f& n) {
    uint16_t best_value = 0;
    cv::Point best_pixel(0, 0);
    for (int j = 0; j < 20; ++j) {
        const cv::Point2f step = static_cast<float>(j) * n;
        const cv::Point2f samples[2] = {m + step, m - step};
        for (const cv::Point2f& s : samples) {
            const int x = cvRound(s.x);
            const int y = cvRound(s.y);
            if (x < 0 || x >= gradient.cols - 1 || y < 0 || y >= gradient.rows - 1) continue;
            const uint16_t value = static_cast<uint16_t>(gradient.ptr<int16_t>(y)[x]);
            if (value > best_value) {
                best_value = value;
                best_pixel = cv::Point(x, y);
            }
        }
    }
    return best_pixel;
}

void expect_same(const cv::Mat& gradient, const cv::Point2f& m, const cv::Point2f& n) {
    EXPECT_EQ(geom::strongest_across(gradient, m, n), plain_strongest(gradient, m, n))
        << "middle " << m << " normal " << n;
}

cv::Mat random_gradient(cv::RNG& rng, int rows, int cols, int low, int high) {
    cv::Mat gradient(rows, cols, CV_16SC1);
    rng.fill(gradient, cv::RNG::UNIFORM, low, high);
    return gradient;
}

cv::Point2f random_normal(cv::RNG& rng) {
    const float angle = rng.uniform(0.0f, 6.2831853f);
    return cv::Point2f(std::cos(angle), std::sin(angle));
}

// Random images, middles anywhere in and around them, normals in every
// direction; few distinct values, so that ties are common.
TEST(StrongestAcross, MatchesThePlainWalkOnRandomImages) {
    cv::RNG rng(1616);
    for (int trial = 0; trial < 60; ++trial) {
        const int high = trial % 3 == 0 ? 3 : (trial % 3 == 1 ? 40 : 32767);
        const cv::Mat gradient = random_gradient(rng, 120, 160, 0, high);
        for (int k = 0; k < 200; ++k) {
            const cv::Point2f m(rng.uniform(-30.0f, 190.0f), rng.uniform(-30.0f, 150.0f));
            expect_same(gradient, m, random_normal(rng));
        }
    }
}

struct Case {
    const char* name;
    cv::Point2f middle;
    cv::Point2f normal;
};

// Failures name the case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StrongestAcrossCases : public ::testing::TestWithParam<Case> {};

// On an image whose values repeat every few pixels, and one whose values are
// negative as signed numbers (large when read unsigned).
TEST_P(StrongestAcrossCases, MatchesThePlainWalk) {
    const Case& c = GetParam();
    cv::Mat stripes(48, 64, CV_16SC1);
    for (int y = 0; y < stripes.rows; ++y)
        for (int x = 0; x < stripes.cols; ++x)
            stripes.at<int16_t>(y, x) = static_cast<int16_t>((x + 2 * y) % 5);
    expect_same(stripes, c.middle, c.normal);
    cv::RNG rng(7);
    expect_same(random_gradient(rng, 48, 64, -32768, 32768), c.middle, c.normal);
}

const float kNan = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Samples, StrongestAcrossCases,
    ::testing::Values(Case{"halves round to even", {20.5f, 21.5f}, {1, 0}},
                      Case{"halves on both axes", {10.5f, 12.5f}, {0.5f, -0.5f}},
                      Case{"diagonal", {30.0f, 24.0f}, {0.70710677f, 0.70710677f}},
                      Case{"near the last row and column", {62.6f, 46.4f}, {0.6f, 0.8f}},
                      Case{"near the first row and column", {0.4f, 0.5f}, {-0.8f, 0.6f}},
                      Case{"outside the image", {-40.0f, -40.0f}, {0, 1}},
                      Case{"far outside", {1e10f, -1e10f}, {1, 0}},
                      Case{"middle not a number", {kNan, 5.0f}, {0, 1}},
                      Case{"normal not a number", {30.0f, 20.0f}, {kNan, kNan}},
                      Case{"zero normal", {30.0f, 20.0f}, {0, 0}}));

TEST(StrongestAcross, AFlatImageGivesTheOrigin) {
    const cv::Mat zeros = cv::Mat::zeros(40, 50, CV_16SC1);
    EXPECT_EQ(geom::strongest_across(zeros, {20.0f, 20.0f}, {0.6f, 0.8f}), cv::Point(0, 0));
}

// A view into a wider image: rows are found by the image's step.
TEST(StrongestAcross, ReadsAViewOfAWiderImageByItsRows) {
    cv::RNG rng(11);
    const cv::Mat wide = random_gradient(rng, 60, 100, 0, 1000);
    const cv::Mat view = wide(cv::Rect(13, 7, 50, 40));
    for (int k = 0; k < 500; ++k) {
        const cv::Point2f m(rng.uniform(-5.0f, 55.0f), rng.uniform(-5.0f, 45.0f));
        expect_same(view, m, random_normal(rng));
    }
}

TEST(StrongestAcross, NoImageOrAnotherTypeGivesTheOrigin) {
    EXPECT_EQ(geom::strongest_across(cv::Mat(), {5, 5}, {0, 1}), cv::Point(0, 0));
    const cv::Mat floats(20, 20, CV_32FC1, cv::Scalar(5.0f));
    EXPECT_EQ(geom::strongest_across(floats, {5, 5}, {0, 1}), cv::Point(0, 0));
}

}  // namespace
