// Results recorded from the measurer on rendered frames with the seed clock
// fixed: the console lines, every float result bit for bit, and digests of
// the images and lists the stages leave behind. A change of arithmetic or
// summation order anywhere in the stages shows up here. The records live in
// recorded_results.txt, one block per case; a case that fails prints its
// block as it is now.
//
// The frames come from the stand-in camera's renderer. If that renderer
// changes, the recorded frame digest no longer matches and the case fails
// without comparing its results: they now come from other input, so someone
// must look at the new block and re-record it.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "box_measure/box_measurer.h"
#include "geometry/plane_fit.h"
#include "tests/support/box_height_scene.h"
#include "tests/support/cache_sizes.h"
#include "tests/support/console_capture.h"
#include "tests/support/failing_writes.h"

namespace {

// FNV-1a over bytes, chained.
class Digest {
public:
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value_ ^= bytes[i];
            value_ *= 1099511628211ull;
        }
    }
    template <class T>
    void add(const std::vector<T>& items) {
        const uint64_t n = items.size();
        add(&n, sizeof n);
        if (!items.empty()) add(items.data(), items.size() * sizeof(T));
    }
    void add(const cv::Mat& image) {
        const int shape[3] = {image.rows, image.cols, image.type()};
        add(shape, sizeof shape);
        for (int r = 0; r < image.rows; ++r) add(image.ptr(r), image.cols * image.elemSize());
    }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 14695981039346656037ull;
};

uint32_t bits_of(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A float as "[-]0x<hex digits>p<exponent>", the same under every locale
// (the GUI toolkit switches the C locale to the desktop's once a window
// opens, and a decimal comma would otherwise change both reading and
// writing).
std::string hex_float(float v) {
    char digits[48];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, std::fabs(v), std::chars_format::hex).ptr;
    return (std::signbit(v) ? "-0x" : "0x") + std::string(digits, end);
}

float parse_hex_float(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const size_t digits = (negative ? 1 : 0) + (text.compare(negative, 2, "0x") == 0 ? 2 : 0);
    float v = 0;
    const auto result =
        std::from_chars(text.data() + digits, text.data() + text.size(), v, std::chars_format::hex);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == text.data() + text.size())
        << "not a hexadecimal float: " << text;
    return negative ? -v : v;
}

struct Record {
    uint64_t frame = 0;  // digest of the rendered input; 0 where nothing is rendered
    bool ok = false;
    std::vector<float> values;
    uint64_t images = 0;
    uint64_t lists = 0;
    std::string console;
};

// The block of one case in the records file:
//   [name]
//   frame <hex>  ok <0|1>  images <hex>  lists <hex>   (one line each)
//   values <hex floats>
//   console
//   <the console lines>
//   .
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
    out << "\nconsole\n" << r.console << ".\n";
    return out.str();
}

std::map<std::string, Record> read_records() {
    std::map<std::string, Record> records;
    const std::vector<std::string> lines =
        console_capture::lines_of(failing_writes::read_bytes(RECORDED_RESULTS_FILE));
    auto line = lines.begin();
    while (line != lines.end()) {
        const std::string& name = *line++;
        if (name.size() < 2 || name.front() != '[' || name.back() != ']') continue;
        Record& r = records[name.substr(1, name.size() - 2)];
        for (; line != lines.end() && *line != "console"; ++line) {
            std::istringstream fields(*line);
            std::string key;
            fields >> key;
            if (key == "frame") fields >> std::hex >> r.frame;
            if (key == "ok") fields >> r.ok;
            if (key == "images") fields >> std::hex >> r.images;
            if (key == "lists") fields >> std::hex >> r.lists;
            for (std::string v; key == "values" && fields >> v;)
                r.values.push_back(parse_hex_float(v));
        }
        if (line != lines.end()) ++line;  // "console"
        for (; line != lines.end() && *line != "."; ++line) r.console += *line + "\n";
        if (line != lines.end()) ++line;  // "."
    }
    return records;
}

const std::map<std::string, Record>& records() {
    static const std::map<std::string, Record> all = read_records();
    return all;
}

// The recorded block of a case, or a failure that prints the block to record.
const Record* recorded(const std::string& name, const Record& now) {
    const auto it = records().find(name);
    if (it == records().end()) {
        ADD_FAILURE() << "no record; now:\n" << as_block(name, now);
        return nullptr;
    }
    return &it->second;
}

void expect_same(const std::string& name, const Record& actual) {
    const Record* expected = recorded(name, actual);
    if (expected == nullptr) return;
    bool same = actual.ok == expected->ok && actual.console == expected->console &&
                actual.values.size() == expected->values.size() &&
                actual.images == expected->images && actual.lists == expected->lists;
    for (size_t i = 0; same && i < actual.values.size(); ++i)
        same = bits_of(actual.values[i]) == bits_of(expected->values[i]);
    EXPECT_TRUE(same) << "recorded:\n"
                      << as_block(name, *expected) << "now:\n"
                      << as_block(name, actual);
}

void append(std::vector<float>& v, const std::vector<cv::Point2f>& points) {
    for (const cv::Point2f& p : points) v.insert(v.end(), {p.x, p.y});
}

void append(std::vector<float>& v, const std::vector<cv::Point3f>& points) {
    for (const cv::Point3f& p : points) v.insert(v.end(), {p.x, p.y, p.z});
}

TEST(RecordedResults, TheRecordsFileIsRead) { EXPECT_GE(records().size(), 14u); }

// ---- Whole measurement -------------------------------------------------

struct SceneCase {
    const char* name;
    qvsim::BoxScene scene;
    uint32_t seed;
};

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

// Every scene case measured in turn by one measurer, as in the program:
// nothing a frame leaves behind may change the next one's results.
std::vector<Record> measure_scene_cases() {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    std::vector<Record> results;
    for (const SceneCase& c : scene_cases()) {
        const std::vector<uint16_t> frame = boxtest::render(m, c.scene, c.seed);
        Digest frame_digest;
        frame_digest.add(frame);
        results.push_back(measure(m, frame));
        results.back().frame = frame_digest.value();
    }
    return results;
}

TEST(RecordedResults, WholeMeasurementOfRenderedFramesIsUnchanged) {
    const std::vector<Record> results = measure_scene_cases();
    for (size_t i = 0; i < results.size(); ++i) {
        const SceneCase& c = scene_cases()[i];
        const Record& now = results[i];
        SCOPED_TRACE(c.name);
        const Record* before = recorded(c.name, now);
        if (before == nullptr) continue;
        if (before->frame != now.frame) {
            ADD_FAILURE() << "the rendered frame differs from the recorded one: the scene "
                             "renderer changed; check the results and re-record this case "
                             "as it is now:\n"
                          << as_block(c.name, now);
            continue;
        }
        expect_same(c.name, now);
    }
}

// ---- Plane search on a whole-frame grid --------------------------------

// The grid of the plane-search benchmark: every 4th pixel of a 640 x 480
// frame, alternately on a noisy plane and scattered in depth.
std::vector<Eigen::Vector3f> grid_points(double on_plane_share, uint64_t seed) {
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

struct SearchCase {
    const char* name;
    double on_plane_share;
    uint64_t seed;
    float threshold;
    bool first;
};

Record search(const SearchCase& c) {
    const std::vector<Eigen::Vector3f> points = grid_points(c.on_plane_share, c.seed);
    Record r;
    std::vector<Eigen::Vector3f> inliers;
    int count = -1;
    float mean = -1;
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

TEST(RecordedResults, PlaneSearchOnAWholeFrameGridIsUnchanged) {
    boxtest::FixedSeedClock clock;
    for (const SearchCase& c : search_cases()) {
        SCOPED_TRACE(c.name);
        expect_same(c.name, search(c));
    }
}

// ---- The same on every machine -----------------------------------------

// Every recorded case as its block, scene cases first.
std::string all_blocks() {
    std::string blocks;
    const std::vector<Record> scenes = measure_scene_cases();
    for (size_t i = 0; i < scenes.size(); ++i) blocks += as_block(scene_cases()[i].name, scenes[i]);
    boxtest::FixedSeedClock clock;
    for (const SearchCase& c : search_cases()) blocks += as_block(c.name, search(c));
    return blocks;
}

TEST(RecordedResults, AreTheSameBitForBitWhateverCacheSizesEigenSees) {
    const std::vector<std::string> results = cache_sizes::under_each(all_blocks);
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i], results[1])
            << "with the " << cache_sizes::settings()[i].name << " cache sizes";
    }
}

}  // namespace
