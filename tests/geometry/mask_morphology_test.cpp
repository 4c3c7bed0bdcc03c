// The 3x3 opening-and-closing gives the library's bytes on 0/255
// masks of every shape, the border included.
#include "geometry/mask_morphology.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

cv::Mat library_open_close(const cv::Mat& mask) {
    const cv::Mat square =
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3), cv::Point(-1, -1));
    cv::Mat opened, closed;
    cv::morphologyEx(mask, opened, cv::MORPH_OPEN, square, cv::Point(-1, -1), 1,
                     cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    cv::morphologyEx(opened, closed, cv::MORPH_CLOSE, square, cv::Point(-1, -1), 1,
                     cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    return closed;
}

int differing_bytes(const cv::Mat& mask) {
    cv::Mat ours;
    geom::open_close_3x3(mask, ours);
    const cv::Mat expected = library_open_close(mask);
    if (ours.size() != expected.size() || ours.type() != expected.type()) return -1;
    // Storage kept from earlier masks of other shapes changes no byte.
    static std::vector<uint8_t> reused;
    cv::Mat again;
    geom::open_close_3x3(mask, again, reused);
    if (again.size() != expected.size() || again.type() != expected.type()) return -1;
    return cv::countNonZero(ours != expected) + cv::countNonZero(again != expected);
}

// Random 0/255 masks with a share of set pixels, plus blobs, so that both
// isolated pixels and large regions with holes and edges on the border occur.
cv::Mat random_mask(cv::RNG& rng, int rows, int cols) {
    cv::Mat mask(rows, cols, CV_8UC1);
    const double share = rng.uniform(0.05, 0.95);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            mask.at<uint8_t>(r, c) = rng.uniform(0.0, 1.0) < share ? 255 : 0;
    for (int blob = rng.uniform(0, 4); blob > 0; --blob) {
        cv::circle(mask, cv::Point(rng.uniform(0, cols), rng.uniform(0, rows)),
                   rng.uniform(1, 1 + std::max(rows, cols) / 2),
                   cv::Scalar(rng.uniform(0, 2) * 255), cv::FILLED);
    }
    return mask;
}

struct Shape {
    int rows;
    int cols;
};

class MaskOpenClose : public ::testing::TestWithParam<Shape> {};

TEST_P(MaskOpenClose, MatchesTheLibraryOnRandomMasks) {
    const Shape s = GetParam();
    cv::RNG rng(static_cast<uint64_t>(s.rows) * 1000 + static_cast<uint64_t>(s.cols));
    for (int trial = 0; trial < 150; ++trial) {
        SCOPED_TRACE(trial);
        ASSERT_EQ(differing_bytes(random_mask(rng, s.rows, s.cols)), 0);
    }
}

TEST_P(MaskOpenClose, MatchesTheLibraryOnEmptyAndFullMasks) {
    const Shape s = GetParam();
    EXPECT_EQ(differing_bytes(cv::Mat::zeros(s.rows, s.cols, CV_8UC1)), 0);
    EXPECT_EQ(differing_bytes(cv::Mat(s.rows, s.cols, CV_8UC1, cv::Scalar(255))), 0);
}

// The box measurer's and the volume measurer's masks, and widths on either
// side of the 64-pixel words.
INSTANTIATE_TEST_SUITE_P(Shapes, MaskOpenClose,
                         ::testing::Values(Shape{120, 160}, Shape{60, 80}, Shape{1, 1},
                                           Shape{1, 70}, Shape{70, 1}, Shape{2, 2}, Shape{3, 63},
                                           Shape{5, 64}, Shape{4, 65}, Shape{9, 128}, Shape{8, 129},
                                           Shape{33, 191}));

TEST(MaskOpenClose, IsolatedPixelsVanishAndSquaresStay) {
    cv::Mat mask = cv::Mat::zeros(12, 12, CV_8UC1);
    mask.at<uint8_t>(1, 1) = 255;
    mask(cv::Rect(4, 4, 6, 6)).setTo(255);
    mask(cv::Rect(0, 9, 3, 3)).setTo(255);  // a square in the corner, held by the border
    cv::Mat result;
    geom::open_close_3x3(mask, result);
    EXPECT_EQ(result.at<uint8_t>(1, 1), 0);
    EXPECT_EQ(cv::countNonZero(result(cv::Rect(4, 4, 6, 6))), 36);
    EXPECT_EQ(cv::countNonZero(result(cv::Rect(0, 9, 3, 3))), 9);
    EXPECT_EQ(cv::countNonZero(result != library_open_close(mask)), 0);
}

}  // namespace
