// The shared selections keep exactly what their plain readings keep: the
// plane selection on rendered frames and on scattered points, the centre
// region on rendered frames.
#include "geometry/plane_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"

namespace {

// Every step-th row and column, |n . p + d| < threshold, Eigen's dot.
void plain_selection(const std::vector<Eigen::Vector3f>& all_points, int width, int height,
                     int step, const PlaneEquation& plane, float threshold, geom::PixelOrder order,
                     std::vector<cv::Point>& pixels, std::vector<Eigen::Vector3f>& points) {
    // Both outputs are cleared first, so the reference lists hold only this call's picks even if
    // the caller passed filled vectors.
    pixels.clear();
    points.clear();
    // With step 4 on a 640 by 480 frame this visits rows 0, 4, …, 476 and columns 0, 4, …, 636.
    // That is 120 by 160 samples in row-major order, and both lists must match the shared
    // selection in this order.
    for (int r = 0; r < height; r += step) {
        for (int c = 0; c < width; c += step) {
            // all_points is laid out row by row, width entries per row. The cast to size_t means r
            // * width is formed in size_t, not int.
            const Eigen::Vector3f& p = all_points[static_cast<size_t>(r) * width + c];
            // The comparison is strict, so a point at exactly the threshold is dropped. The dot is
            // Eigen's, so the shared selection must round n . p the same way to keep the same
            // points in their last bits.
            if (std::fabs(plane.normal.dot(p) + plane.d) < threshold) {
                // row_in_x stores the row in the point's x and the column in y. column_in_x stores
                // x = column, y = row.
                pixels.push_back(order == geom::PixelOrder::row_in_x ? cv::Point(r, c)
                                                                     : cv::Point(c, r));
                points.push_back(p);
            }
        }
    }
}

// Runs the shared selection and this reference for both pixel orders with step 4. It requires the
// same count, the same pixel list and the same point list, element by element and in order.
void expect_same_selection(const std::vector<Eigen::Vector3f>& all_points, int width, int height,
                           const PlaneEquation& plane, float threshold) {
    for (const geom::PixelOrder order :
         {geom::PixelOrder::row_in_x, geom::PixelOrder::column_in_x}) {
        std::vector<cv::Point> pixels, expected_pixels;
        std::vector<Eigen::Vector3f> points, expected_points;
        // The returned count must equal the number of points the reference keeps.
        const size_t kept = geom::select_points_by_plane(all_points, width, height, 4, plane,
                                                         threshold, order, pixels, points);
        plain_selection(all_points, width, height, 4, plane, threshold, order, expected_pixels,
                        expected_points);
        ASSERT_EQ(kept, expected_points.size());
        ASSERT_EQ(pixels, expected_pixels);
        ASSERT_EQ(points, expected_points);
    }
}

// tilt_deg, yaw_deg and noise_mm are copied into the rendered scene's camera tilt, box yaw and
// noise. threshold is the plane distance below which a sample is kept.
struct SceneCase {
    float tilt_deg;
    float yaw_deg;
    float noise_mm;
    float threshold;
};

class SharedPlaneSelection : public ::testing::TestWithParam<SceneCase> {};

// Planes through the rendered box top and nearby, tilted off it.
TEST_P(SharedPlaneSelection, KeepsWhatThePlainLoopKeepsOnRenderedFrames) {
    const SceneCase c = GetParam();
    BoxMeasurer m;
    qvsim::BoxScene scene = qvsim::default_camera_scene();
    scene.camera_tilt_deg = c.tilt_deg;
    scene.box_yaw_deg = c.yaw_deg;
    scene.noise_mm = c.noise_mm;
    boxtest::load_rendered_points(m, scene, 3);
    // The fixed seed gives each scene the same 20 planes on every run.
    cv::RNG rng(17);
    for (int trial = 0; trial < 20; ++trial) {
        // Normals lie near (0, 0.15, 1), with Gaussian jitter of 0.1 on x and y, then normalized.
        // A d drawn in [-1250, -850) puts the plane where n . p lies between 850 and 1250, around
        // the box top and off it.
        const Eigen::Vector3f normal =
            Eigen::Vector3f(static_cast<float>(rng.gaussian(0.1)),
                            static_cast<float>(0.15 + rng.gaussian(0.1)), 1.0f)
                .normalized();
        const PlaneEquation plane{normal, static_cast<float>(-rng.uniform(850.0, 1250.0))};
        expect_same_selection(m.all_points, m.width, m.height, plane, c.threshold);
    }
}

// The last case's threshold of 200 keeps far more samples than the 25 and 35 of the others.
INSTANTIATE_TEST_SUITE_P(Scenes, SharedPlaneSelection,
                         ::testing::Values(SceneCase{9.0f, 8.0f, 1.5f, 25.0f},
                                           SceneCase{0.0f, 30.0f, 3.0f, 35.0f},
                                           SceneCase{11.0f, 80.0f, 0.0f, 25.0f},
                                           SceneCase{4.0f, 0.0f, 1.5f, 200.0f}));

// Points of every size and sign on a small grid, on either side of the
// threshold in their last bits.
TEST(SharedPlaneSelectionOnScatter, KeepsWhatThePlainLoopKeeps) {
    cv::RNG rng(99);
    // 64 by 48 points; with step 4 that gives 16 columns by 12 rows of samples.
    const int width = 64, height = 48;
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<Eigen::Vector3f> points;
        for (int i = 0; i < width * height; ++i) {
            // uniform's integer upper bound is exclusive, so each point's scale is a power of two
            // from 2^-4 to 2^11.
            const float scale = std::ldexp(1.0f, rng.uniform(-4, 12));
            // Every seventh point has z = 0, like a pixel without depth. The others have z in [0,
            // 2 * scale).
            points.emplace_back(
                static_cast<float>(rng.uniform(-1.0, 1.0)) * scale,
                static_cast<float>(rng.uniform(-1.0, 1.0)) * scale,
                i % 7 == 0 ? 0.0f : static_cast<float>(rng.uniform(0.0, 2.0)) * scale);
        }
        const PlaneEquation plane{Eigen::Vector3f(static_cast<float>(rng.gaussian(1.0)),
                                                  static_cast<float>(rng.gaussian(1.0)),
                                                  static_cast<float>(rng.gaussian(1.0)))
                                      .normalized(),
                                  static_cast<float>(rng.uniform(-500.0, 50.0))};
        // The threshold is an integer drawn from [1, 400), converted to float.
        expect_same_selection(points, width, height, plane,
                              static_cast<float>(rng.uniform(1, 400)));
    }
}

// The centre region of rendered frames with the samples of a plane through
// the box top: the same lists and outline as building the mask by hand and
// running the library's opening and closing.
TEST(SharedCentreRegion, KeepsWhatTheLibraryMorphologyKeeps) {
    // This test covers 4 tilts times 3 thresholds, 12 cases. regions_found counts the cases where
    // a non-empty region comes back.
    int regions_found = 0;
    // Kept across every case below: what earlier cases left in it must not
    // change a later answer.
    geom::CenterRegionBuffers reused;
    for (const float tilt : {0.0f, 4.0f, 9.0f, 11.0f}) {
        SCOPED_TRACE(tilt);
        BoxMeasurer m;
        qvsim::BoxScene scene = qvsim::default_camera_scene();
        scene.camera_tilt_deg = tilt;
        scene.noise_mm = 3.0f;
        scene.dropout_fraction = 0.02f;
        boxtest::load_rendered_points(m, scene, 5);
        // 0.01745 is about pi / 180, so the normal leans by tilt degrees about the x axis,
        // matching the camera tilt set above.
        const Eigen::Vector3f normal =
            Eigen::Vector3f(0.0f, std::sin(tilt * 0.01745f), std::cos(tilt * 0.01745f));
        // d makes the plane pass through the point at row 240, column 320, the frame's centre
        // pixel.
        const float d = -normal.dot(m.all_points[240 * 640 + 320]);
        for (const int threshold : {5, 25, 60}) {
            std::vector<cv::Point> pixels;
            std::vector<Eigen::Vector3f> points;
            // column_in_x makes p.x the column and p.y the row, which is how the mask below reads
            // them.
            geom::select_points_by_plane(m.all_points, 640, 480, 4, PlaneEquation{normal, d},
                                         static_cast<float>(threshold),
                                         geom::PixelOrder::column_in_x, pixels, points);

            // There is one mask cell per sampled pixel. Dividing by the step of 4 maps the 640 by
            // 480 frame onto 160 by 120.
            cv::Mat mask = cv::Mat::zeros(120, 160, CV_8UC1);
            for (const cv::Point& p : pixels) mask.at<uint8_t>(p.y / 4, p.x / 4) = 255;
            const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
            cv::Mat opened, closed;
            // Opening removes specks smaller than the 3 by 3 square, then closing fills gaps of
            // that size. The two steps do not commute, so their order is part of what is compared.
            cv::morphologyEx(mask, opened, cv::MORPH_OPEN, square);
            cv::morphologyEx(opened, closed, cv::MORPH_CLOSE, square);
            std::vector<std::vector<cv::Point>> contours;
            // Taking only outer outlines, with every boundary pixel kept, lets expected_region be
            // compared point for point with the returned region.
            cv::findContours(closed, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
            std::vector<cv::Point> expected_region, expected_pixels;
            std::vector<Eigen::Vector3f> expected_points;
            for (const auto& contour : contours) {
                // Only a contour strictly containing the mask centre (80, 60) is taken. With
                // measureDist false, pointPolygonTest gives +1 inside, 0 on the outline and -1
                // outside.
                if (cv::pointPolygonTest(contour, cv::Point2f(80, 60), false) <= 0) continue;
                expected_region = contour;
                // A sample is kept when its mask cell lies strictly inside the contour, so samples
                // on the outline are dropped. pixels and points stay paired by index.
                for (size_t i = 0; i < pixels.size(); ++i) {
                    const cv::Point2f q(static_cast<float>(pixels[i].x / 4),
                                        static_cast<float>(pixels[i].y / 4));
                    if (cv::pointPolygonTest(contour, q, false) > 0) {
                        expected_pixels.push_back(pixels[i]);
                        expected_points.push_back(points[i]);
                    }
                }
                // The first contour containing the centre ends the search. If none does, the
                // expected region and lists stay empty.
                break;
            }

            // Copies for the second call, because the first call rewrites pixels and points to the
            // kept subset.
            std::vector<cv::Point> pixels_again = pixels;
            std::vector<Eigen::Vector3f> points_again = points;
            std::vector<cv::Point> region;
            // The overload without buffers must return the expected outline and leave only the
            // expected pixels and points.
            geom::keep_center_region(640, 480, geom::PixelOrder::column_in_x,
                                     geom::quarter_pixel_index, pixels, points, region);
            regions_found += !region.empty();
            EXPECT_EQ(region, expected_region);
            EXPECT_EQ(pixels, expected_pixels);
            EXPECT_EQ(points, expected_points);

            std::vector<cv::Point> region_again;
            // The same input goes through the overload taking reused, whose buffers earlier tilts
            // and thresholds have already filled.
            geom::keep_center_region(640, 480, geom::PixelOrder::column_in_x,
                                     geom::quarter_pixel_index, pixels_again, points_again,
                                     region_again, reused);
            EXPECT_EQ(region_again, expected_region);
            EXPECT_EQ(pixels_again, expected_pixels);
            EXPECT_EQ(points_again, expected_points);
        }
    }
    EXPECT_GE(regions_found, 8);  // most planes pass through the box top
}

}  // namespace
