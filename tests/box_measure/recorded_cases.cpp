/*
 * Produces one text block per recorded case so that the blocks of two builds can be compared text
 * for text. Scene cases render a seeded frame and run prepare_depth_frame and measure_box on one
 * shared BoxMeasurer in list order. Each scene block records the console text, the success flag, a
 * flat list of result floats, and chained FNV-1a digests of the frame, the images and the point
 * lists. Search cases build a seeded grid and run both geom::ransac_plane_search and
 * ransacPlaneFitting on it. Floats are printed as hexadecimal, so every bit of each value shows in
 * the text.
 */
#include "tests/box_measure/recorded_cases.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "box_measure/box_measurer.h"
#include "geometry/plane_fit.h"
#include "tests/support/console_capture.h"

namespace recorded {

// FNV-1a over bytes, chained.
class Digest {
public:
    // Each byte is XORed in and then multiplied by the prime, in FNV-1a order. value_ carries over
    // between calls, so one digest chains every add.
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value_ ^= bytes[i];
            value_ *= 1099511628211ull;
        }
    }
    template <class T>
    void add(const std::vector<T>& items) {
        // The element count is hashed before the bytes, so lists that split the same bytes
        // differently (sizes 2 and 0 against 1 and 1) give different digests.
        const uint64_t n = items.size();
        add(&n, sizeof n);
        if (!items.empty()) add(items.data(), items.size() * sizeof(T));
    }
    void add(const cv::Mat& image) {
        // Shape and type are hashed first, then each row through ptr(r). Row padding of a
        // non-continuous Mat therefore stays out of the digest, and an empty Mat adds only its
        // shape.
        const int shape[3] = {image.rows, image.cols, image.type()};
        add(shape, sizeof shape);
        for (int r = 0; r < image.rows; ++r) add(image.ptr(r), image.cols * image.elemSize());
    }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 14695981039346656037ull;
};

// The magnitude is formatted and the sign is prefixed from signbit, so -0.0 prints as negative.
// For example, 1.5 becomes "0x1.8p+0".
std::string hex_float(float v) {
    char digits[48];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, std::fabs(v), std::chars_format::hex).ptr;
    return (std::signbit(v) ? "-0x" : "0x") + std::string(digits, end);
}

std::string as_block(const std::string& name, const Record& r) {
    std::ostringstream out;
    char line[160];
    out << "[" << name << "]\n";
    std::snprintf(line, sizeof line, "frame %016llx\nok %d\nimages %016llx\nlists %016llx\n",
                  static_cast<unsigned long long>(r.frame), r.ok ? 1 : 0,
                  static_cast<unsigned long long>(r.images),
                  static_cast<unsigned long long>(r.lists));
    out << line << "values";
    for (const float v : r.values) out << ' ' << hex_float(v);
    // The closing "." line keeps an empty console, or trailing whitespace, visible in the block.
    out << "\nconsole\n" << r.console << ".\n";
    return out.str();
}

void append(std::vector<float>& v, const std::vector<cv::Point2f>& points) {
    // Flattens each point into x then y; the Point3f overload also adds z.
    for (const cv::Point2f& p : points) v.insert(v.end(), {p.x, p.y});
}

void append(std::vector<float>& v, const std::vector<cv::Point3f>& points) {
    for (const cv::Point3f& p : points) v.insert(v.end(), {p.x, p.y, p.z});
}

// ---- Whole measurement -------------------------------------------------

qvsim::BoxScene scene_with(float tilt, float yaw, float noise, float dropouts) {
    qvsim::BoxScene s;
    s.camera_tilt_deg = tilt;
    s.box_yaw_deg = yaw;
    s.noise_mm = noise;
    s.dropout_fraction = dropouts;
    return s;
}

qvsim::BoxScene shifted_box() {
    qvsim::BoxScene s = qvsim::default_camera_scene();
    s.box_center_x_mm = 140.0f;
    s.box_center_y_mm = -60.0f;
    return s;
}

qvsim::BoxScene floor_only() {
    qvsim::BoxScene s = qvsim::default_camera_scene();
    s.has_box = false;
    return s;
}

// Both preparing and measuring print into r.console. The values are read whether or not
// measure_box succeeded, so a failed case still records the state it left behind.
Record measure(BoxMeasurer& m, const std::vector<uint16_t>& frame) {
    Record r;
    cv::Mat view;
    r.console = console_capture::stdout_of([&] {
        m.prepare_depth_frame(frame.data(), view);
        r.ok = m.measure_box(view);
    });
    const Eigen::Vector3f& n = m.plane.normal;
    r.values = {n.x(),       n.y(),        n.z(),
                m.plane.d,   m.mean_dist,  m.box_length,
                m.box_width, m.box_height, m.prev_plane.normal.z()};
    append(r.values, m.coarse_corners);
    append(r.values, m.top_corners);
    append(r.values, m.top_corners_3d);
    r.values.insert(r.values.end(), m.side_lengths.begin(), m.side_lengths.end());
    append(r.values, m.ring_bottom_corners);
    append(r.values, m.ring_bottom_corners_3d);
    append(r.values, m.bottom_corners);
    append(r.values, m.bottom_corners_3d);

    Digest images;
    images.add(m.gradient_image);
    images.add(m.display_image);
    // The caller's view is hashed as returned from measure_box, next to the measurer's own images.
    images.add(view);
    r.images = images.value();
    Digest lists;
    lists.add(m.depth_data);
    lists.add(m.all_points);
    lists.add(m.sel_pixels);
    lists.add(m.sel_points);
    lists.add(m.top_rect_contour_points);
    lists.add(m.contour_corners);
    lists.add(m.plane_pixels);
    lists.add(m.dists);
    lists.add(m.dist_pixels);
    r.lists = lists.value();
    return r;
}

const std::vector<SceneCase>& scene_cases() {
    static const std::vector<SceneCase> cases = {
        {"default camera scene, frame 1", qvsim::default_camera_scene(), 1},
        {"default camera scene, frame 2", qvsim::default_camera_scene(), 2},
        {"straight down", scene_with(0.0f, 8.0f, 1.5f, 0.002f), 1},
        {"slight tilt", qvsim::BoxScene(), 11},
        {"steep tilt", scene_with(20.0f, 8.0f, 1.5f, 0.0f), 3},
        {"turned box, more noise", scene_with(4.0f, 30.0f, 3.0f, 0.01f), 4},
        {"box off the centre", shifted_box(), 5},
        {"floor only", floor_only(), 6},
        {"default camera scene, frame 7", qvsim::default_camera_scene(), 7},
    };
    return cases;
}

std::vector<Record> measure_scene_cases() {
    // One clock and one BoxMeasurer serve every case in order, so each case starts from the state
    // the previous one left. Reordering scene_cases therefore changes the later blocks.
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    std::vector<Record> results;
    for (const SceneCase& c : scene_cases()) {
        const std::vector<uint16_t> frame = boxtest::render(m, c.scene, c.seed);
        Digest frame_digest;
        // The frame is hashed before measuring, and its digest is stored on the record after
        // push_back.
        frame_digest.add(frame);
        results.push_back(measure(m, frame));
        results.back().frame = frame_digest.value();
    }
    return results;
}

// ---- Plane search on a whole-frame grid --------------------------------

// The grid of the plane-search benchmark: every 4th pixel of a 640 x 480
// frame, alternately on a noisy plane and scattered in depth.
std::vector<Eigen::Vector3f> grid_points(double on_plane_share, uint64_t seed) {
    // Each case reseeds the RNG, so its 160 by 120 = 19200 points repeat exactly. On-plane depths
    // rise by 0.1 per unit of y with Gaussian noise of sigma 2; the others are uniform between 500
    // and 1500.
    cv::RNG rng(seed);
    std::vector<Eigen::Vector3f> points;
    for (int r = 0; r < 480; r += 4) {
        for (int c = 0; c < 640; c += 4) {
            const bool on_plane = rng.uniform(0.0, 1.0) < on_plane_share;
            const float x = static_cast<float>(c - 320);
            const float y = static_cast<float>(r - 240);
            const float z = on_plane ? 1000.0f + 0.1f * y + static_cast<float>(rng.gaussian(2.0))
                                     : rng.uniform(500.0f, 1500.0f);
            points.emplace_back(x, y, z);
        }
    }
    return points;
}

Record search(const SearchCase& c) {
    const std::vector<Eigen::Vector3f> points = grid_points(c.on_plane_share, c.seed);
    Record r;
    std::vector<Eigen::Vector3f> inliers;
    int count = -1;
    float mean = -1;
    // The previous normal leans toward +y and is normalized before use.
    const Eigen::Vector3f previous = Eigen::Vector3f(0.0f, 0.12f, 1.0f).normalized();
    r.console = console_capture::stdout_of([&] {
        r.ok = geom::ransac_plane_search(points, 100, c.threshold, &mean, c.first, previous,
                                         inliers, count);
    });
    r.values = {mean, static_cast<float>(count)};
    Digest lists;
    lists.add(inliers);
    r.lists = lists.value();

    BoxMeasurer m;
    m.prev_plane.normal = previous;
    float fit_mean = -1;
    r.console += console_capture::stdout_of(
        [&] { r.ok = m.ransacPlaneFitting(points, 100, c.threshold, &fit_mean, c.first) && r.ok; });
    r.values.insert(r.values.end(), {fit_mean, m.plane.normal.x(), m.plane.normal.y(),
                                     m.plane.normal.z(), m.plane.d});
    return r;
}

const std::vector<SearchCase>& search_cases() {
    static const std::vector<SearchCase> cases = {
        {"half on the plane, first fit", 0.5, 3, 20.0f, true},
        {"half on the plane, refit", 0.5, 3, 20.0f, false},
        {"most on the plane", 0.8, 4, 15.0f, true},
        {"a third on the plane, tight", 0.34, 5, 5.0f, false},
        {"a tenth on the plane", 0.1, 6, 20.0f, true},
    };
    return cases;
}

// ---- The same on every machine -----------------------------------------

std::string all_blocks() {
    std::string blocks;
    const std::vector<Record> scenes = measure_scene_cases();
    for (size_t i = 0; i < scenes.size(); ++i) blocks += as_block(scene_cases()[i].name, scenes[i]);
    // The search cases get a fresh FixedSeedClock, since the one in measure_scene_cases has ended
    // by this point.
    boxtest::FixedSeedClock clock;
    for (const SearchCase& c : search_cases()) blocks += as_block(c.name, search(c));
    return blocks;
}

}  // namespace recorded
