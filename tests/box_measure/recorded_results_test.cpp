// Results recorded from the measurer on rendered frames with the seed clock
// fixed: the console lines, every float result bit for bit, and digests of
// the images and lists the stages leave behind. A change of arithmetic or
// summation order anywhere in the stages shows up here. When a case fails,
// its record is printed in the table's own form.
//
// The frames come from the stand-in camera's renderer; if that renderer
// changes, the recorded frame digest no longer matches and the case is
// skipped rather than failed (its results would differ for a good reason).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "box_measure/box_measurer.h"
#include "geometry/plane_fit.h"
#include "tests/support/box_measure_frames.h"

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

std::string hex_float(float v) {
    char text[48];
    std::snprintf(text, sizeof text, "%af", static_cast<double>(v));
    return text;
}

std::string quoted(const std::string& text) {
    std::string q = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\n' && i + 1 < text.size())
            q += "\\n\"\n\"";
        else if (ch == '\n')
            q += "\\n";
        else if (ch == '"' || ch == '\\')
            q += std::string("\\") + ch;
        else
            q += ch;
    }
    return q + "\"";
}

struct Record {
    bool ok = false;
    std::string console;
    std::vector<float> values;
    uint64_t images = 0;
    uint64_t lists = 0;
};

std::string as_table_entry(const Record& r) {
    std::string s = std::string("ok ") + (r.ok ? "true" : "false") + "\nconsole " +
                    quoted(r.console) + "\nvalues {";
    for (size_t i = 0; i < r.values.size(); ++i) s += (i ? ", " : "") + hex_float(r.values[i]);
    char digests[80];
    std::snprintf(digests, sizeof digests, "}\nimages 0x%016llxull lists 0x%016llxull",
                  static_cast<unsigned long long>(r.images),
                  static_cast<unsigned long long>(r.lists));
    return s + digests;
}

void expect_same(const Record& actual, const Record& expected) {
    bool same = actual.ok == expected.ok && actual.console == expected.console &&
                actual.values.size() == expected.values.size() &&
                actual.images == expected.images && actual.lists == expected.lists;
    for (size_t i = 0; same && i < actual.values.size(); ++i)
        same = bits_of(actual.values[i]) == bits_of(expected.values[i]);
    EXPECT_TRUE(same) << "recorded:\n"
                      << as_table_entry(expected) << "\nnow:\n"
                      << as_table_entry(actual);
}

void append(std::vector<float>& v, const std::vector<cv::Point2f>& points) {
    for (const cv::Point2f& p : points) v.insert(v.end(), {p.x, p.y});
}

void append(std::vector<float>& v, const std::vector<cv::Point3f>& points) {
    for (const cv::Point3f& p : points) v.insert(v.end(), {p.x, p.y, p.z});
}

// ---- Whole measurement -------------------------------------------------

struct SceneCase {
    const char* name;
    qvsim::BoxScene scene;
    uint32_t seed;
    uint64_t frame_digest;
    Record expected;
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
    r.console = boxframes::stdout_of([&] {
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

const std::vector<SceneCase>& scene_cases();

TEST(RecordedResults, WholeMeasurementOfRenderedFramesIsUnchanged) {
    boxframes::FixedSeedClock clock;
    // One measurer for every frame, as in the program: nothing a frame
    // leaves behind may change the next one's results.
    BoxMeasurer m;
    for (const SceneCase& c : scene_cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> frame = boxframes::render_box(m, c.scene, c.seed);
        Digest frame_digest;
        frame_digest.add(frame);
        if (frame_digest.value() != c.frame_digest) {
            std::printf(
                "[ SKIPPED  ] %s: rendered frame differs from the recorded one (0x%016llx)\n",
                c.name, static_cast<unsigned long long>(frame_digest.value()));
            continue;
        }
        expect_same(measure(m, frame), c.expected);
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
    Record expected;
};

Record search(const SearchCase& c) {
    const std::vector<Eigen::Vector3f> points = grid_points(c.on_plane_share, c.seed);
    Record r;
    std::vector<Eigen::Vector3f> inliers;
    int count = -1;
    float mean = -1;
    const Eigen::Vector3f previous = Eigen::Vector3f(0.0f, 0.12f, 1.0f).normalized();
    r.console = boxframes::stdout_of([&] {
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
    r.console += boxframes::stdout_of(
        [&] { r.ok = m.ransacPlaneFitting(points, 100, c.threshold, &fit_mean, c.first) && r.ok; });
    r.values.insert(r.values.end(), {fit_mean, m.plane.normal.x(), m.plane.normal.y(),
                                     m.plane.normal.z(), m.plane.d});
    return r;
}

const std::vector<SearchCase>& search_cases();

TEST(RecordedResults, PlaneSearchOnAWholeFrameGridIsUnchanged) {
    boxframes::FixedSeedClock clock;
    for (const SearchCase& c : search_cases()) {
        SCOPED_TRACE(c.name);
        expect_same(search(c), c.expected);
    }
}

// ---- The records -------------------------------------------------------

const std::vector<SceneCase>& scene_cases() {
    static const std::vector<SceneCase> cases = {
        {"default camera scene, frame 1",
         qvsim::default_camera_scene(),
         1,
         0x656343749001ecafull,
         {true,
          "ransc times: 0\n"
          "100 1.10081\n"
          "ransc times: 1\n"
          "100 1.36022\n"
          "num_iterate: 0\n"
          "last_ransac_equation :  -0.000313355x + 0.156604y + 0.987661z + -935.178 = 0\n"
          "maxdistance : 65.0692     max_distance1:  91.0837     max_distance2 : 89.4739\n"
          "ratio1: 1.3998   ratio2:  1.37506\n"
          "allnum: 179  num1:  90  num2: 89\n"
          "num ratio: 1.01124\n"
          "The first two points are diagonal ;\n"
          "first :0  second:90  third: 37   fourth:129\n"
          "first :0  second:90  third: 37   fourth:129\n"
          "box_length:   400.428     box_width:  304.572\n"
          "Box approximately vertical_1;\n"
          "box_height: 252.194\n",
          {-0x1.4893ap-12f, 0x1.40b9aap-3f,  0x1.f9aec2p-1f,  -0x1.d396d8p+9f, 0x1.5c376ep+0f,
           0x1.906da4p+8f,  0x1.30925ep+8f,  0x1.f8634p+7f,   0x1.f93d1ap-1f,  0x1.9c8ba2p+7f,
           0x1.120acp+8f,   0x1.a20446p+8f,  0x1.2f1426p+8f,  0x1.b30d94p+8f,  0x1.2bed92p+7f,
           0x1.d1e3c2p+7f,  0x1.f09d0cp+6f,  0x1.a47872p+8f,  0x1.341226p+8f,  0x1.b46b1ep+8f,
           0x1.290676p+7f,  0x1.cfe922p+7f,  0x1.e381ap+6f,   0x1.966a44p+7f,  0x1.14672ap+8f,
           0x1.63de54p+7f,  0x1.18bc3ep+7f,  0x1.ce549ep+9f,  0x1.b3574ep+7f,  -0x1.3d311ep+7f,
           0x1.e609ecp+9f,  -0x1.60ac2p+7f,  -0x1.aafbdap+7f, 0x1.ea5412p+9f,  -0x1.b9baeep+7f,
           0x1.4d738ep+6f,  0x1.d2c95ep+9f,  0x1.314c24p+8f,  0x1.8de7b4p+8f,  0x1.2fd898p+8f,
           0x1.92f392p+8f,  0x1.8fc17ep+8f,  0x1.34cc18p+8f,  0x1.9d4154p+8f,  0x1.6b8324p+7f,
           0x1.f4bc1ep+7f,  0x1.3ef8bep+7f,  0x1.c8d08ap+7f,  0x1.1bcb24p+8f,  0x1.63b5dep+7f,
           0x1.67b97ap+7f,  0x1.256f9p+10f,  0x1.b32ed8p+7f,  -0x1.dc67c4p+6f, 0x1.314a38p+10f,
           -0x1.60d496p+7f, -0x1.5bfe9ep+7f, 0x1.336f4ap+10f, -0x1.b9e364p+7f, 0x1.eb6e06p+6f,
           0x1.27a9fp+10f},
          0xaa07bfde87c4147bull,
          0xb761ba7ae88ec5a3ull}},
        {"default camera scene, frame 2",
         qvsim::default_camera_scene(),
         2,
         0x2af8cc91e6788580ull,
         {true,
          "ransc times: 0\n"
          "100 2.73888\n"
          "ransc times: 0\n"
          "100 6.27762\n"
          "num_iterate: 0\n"
          "last_ransac_equation :  6.99798e-05x + 0.155375y + 0.987856z + -935.401 = 0\n"
          "maxdistance : 65.0692     max_distance1:  91.0837     max_distance2 : 89.4739\n"
          "ratio1: 1.3998   ratio2:  1.37506\n"
          "allnum: 179  num1:  90  num2: 89\n"
          "num ratio: 1.01124\n"
          "The first two points are diagonal ;\n"
          "first :0  second:90  third: 37   fourth:129\n"
          "first :0  second:90  third: 37   fourth:129\n"
          "box_length:   399.704     box_width:  304.761\n"
          "Box approximately vertical_1;\n"
          "box_height: 252.316\n",
          {0x1.258436p-14f, 0x1.3e353cp-3f,  0x1.f9c834p-1f,  -0x1.d3b346p+9f, 0x1.91c486p+2f,
           0x1.8fb446p+8f,  0x1.30c2b6p+8f,  0x1.f8a1b8p+7f,  0x1.fb0f76p-1f,  0x1.9c8ba2p+7f,
           0x1.120acp+8f,   0x1.a20446p+8f,  0x1.2f1426p+8f,  0x1.b30d94p+8f,  0x1.2bed8cp+7f,
           0x1.d22298p+7f,  0x1.eddaccp+6f,  0x1.a36aa4p+8f,  0x1.3396dp+8f,   0x1.b53ff4p+8f,
           0x1.2989a8p+7f,  0x1.d0176ep+7f,  0x1.e3d1cp+6f,   0x1.970d7ap+7f,  0x1.15502p+8f,
           0x1.60206cp+7f,  0x1.170fbp+7f,   0x1.ce7886p+9f,  0x1.b661cap+7f,  -0x1.3c199p+7f,
           0x1.e5df2ap+9f,  -0x1.60407ep+7f, -0x1.aa9886p+7f, 0x1.ea3b0ap+9f,  -0x1.b88a26p+7f,
           0x1.5425bep+6f,  0x1.d2c538p+9f,  0x1.304f6p+8f,   0x1.8f410cp+8f,  0x1.31360cp+8f,
           0x1.90278p+8f,   0x1.8ef61p+8f,   0x1.3447ep+8f,   0x1.9df026p+8f,  0x1.6bb5e6p+7f,
           0x1.f4fc0cp+7f,  0x1.3ee38p+7f,   0x1.c96dd8p+7f,  0x1.1c6138p+8f,  0x1.602976p+7f,
           0x1.6577eap+7f,  0x1.258c5ep+10f, 0x1.b66ad4p+7f,  -0x1.db62acp+6f, 0x1.313fbp+10f,
           -0x1.603774p+7f, -0x1.5c304cp+7f, 0x1.336dap+10f,  -0x1.b8811cp+7f, 0x1.f0f634p+6f,
           0x1.27b2b6p+10f},
          0x8d78a6015cfcbafaull,
          0x4c7f7ad08fbafef4ull}},
        {"straight down",
         scene_with(0.0f, 8.0f, 1.5f, 0.002f),
         1,
         0x3d38095fc601c1caull,
         {true,
          "ransc times: 0\n"
          "100 1.133\n"
          "ransc times: 0\n"
          "100 2.39637\n"
          "num_iterate: 0\n"
          "last_ransac_equation :  -0.000191026x + -1.72351e-05y + 1z + -949.989 = 0\n"
          "maxdistance : 64.8845     max_distance1:  90.7966     max_distance2 : 89.9489\n"
          "ratio1: 1.39936   ratio2:  1.38629\n"
          "allnum: 179  num1:  90  num2: 89\n"
          "num ratio: 1.01124\n"
          "The first two points are diagonal ;\n"
          "first :38  second:128  third: 90   fourth:0\n"
          "first :38  second:128  third: 90   fourth:0\n"
          "box_length:   399.999     box_width:  300.067\n"
          "Box approximately vertical_1;\n"
          "box_height: 252.068\n",
          {-0x1.909c2ep-13f, -0x1.2128p-16f,  0x1p+0f,         -0x1.dafe92p+9f, 0x1.32bc1cp+1f,
           0x1.8fffd8p+8f,   0x1.2c113cp+8f,  0x1.f822c8p+7f,  0x1.fffb12p-1f,  0x1.9fb528p+7f,
           0x1.26688ep+8f,   0x1.9f4996p+8f,  0x1.4275fap+8f,  0x1.b56566p+8f,  0x1.5221fap+7f,
           0x1.cd7c6ap+7f,   0x1.15e26ep+7f,  0x1.a1f91ep+8f,  0x1.453b74p+8f,  0x1.b73112p+8f,
           0x1.4d6c98p+7f,   0x1.c8df2ap+7f,  0x1.120652p+7f,  0x1.9cd01cp+7f,  0x1.279714p+8f,
           0x1.6442b8p+7f,   0x1.60cd0cp+7f,  0x1.db0352p+9f,  0x1.b3df12p+7f,  -0x1.e37a42p+6f,
           0x1.db03a2p+9f,   -0x1.62d56ap+7f, -0x1.6119eep+7f, 0x1.daf9d8p+9f,  -0x1.b57a48p+7f,
           0x1.e336cap+6f,   0x1.daf97cp+9f,  0x1.2bec4ep+8f,  0x1.8f411cp+8f,  0x1.2c362cp+8f,
           0x1.90be96p+8f,   0x1.8e0aa8p+8f,  0x1.31816ep+8f,  0x1.9ecf98p+8f,  0x1.687384p+7f,
           0x1.f07fe4p+7f,   0x1.39828p+7f,   0x1.cdae22p+7f,  0x1.1a140cp+8f,  0x1.642a1p+7f,
           0x1.60cad2p+7f,   0x1.2c8602p+10f, 0x1.b3c66ap+7f,  -0x1.e37eb4p+6f, 0x1.2c862ap+10f,
           -0x1.62ee12p+7f,  -0x1.611c28p+7f, 0x1.2c8144p+10f, -0x1.b592fp+7f,  0x1.e33258p+6f,
           0x1.2c8118p+10f},
          0x190e210b385e3fccull,
          0x5f763abc96fb32b3ull}},
        {"slight tilt",
         qvsim::BoxScene(),
         11,
         0xa37514e91d37bd38ull,
         {true,
          "ransc times: 0\n"
          "100 5.36916\n"
          "ransc times: 0\n"
          "100 3.13189\n"
          "num_iterate: 0\n"
          "last_ransac_equation :  0.000151031x + 0.0692106y + 0.997602z + -947.148 = 0\n"
          "maxdistance : 64.8845     max_distance1:  90.7966     max_distance2 : 89.9489\n"
          "ratio1: 1.39936   ratio2:  1.38629\n"
          "allnum: 179  num1:  90  num2: 89\n"
          "num ratio: 1.01124\n"
          "The first two points are diagonal ;\n"
          "first :38  second:128  third: 90   fourth:0\n"
          "first :38  second:128  third: 90   fourth:0\n"
          "box_length:   400.496     box_width:  300.186\n"
          "Box approximately vertical_1;\n"
          "box_height: 252.187\n",
          {0x1.3cbbe8p-13f, 0x1.1b7c86p-4f,  0x1.fec5b4p-1f,  -0x1.d992ecp+9f, 0x1.90e1d8p+1f,
           0x1.907f1p+8f,   0x1.2c2fb2p+8f,  0x1.f85fbp+7f,   0x1.fe804p-1f,   0x1.9de9fcp+7f,
           0x1.1cedb8p+8f,  0x1.9f13p+8f,    0x1.39cc3p+8f,   0x1.b52bp+8f,    0x1.410b72p+7f,
           0x1.d00cb6p+7f,  0x1.06d83ap+7f,  0x1.a20c12p+8f,  0x1.3cf012p+8f,  0x1.b75d92p+8f,
           0x1.3ce4cap+7f,  0x1.caa928p+7f,  0x1.02a0aep+7f,  0x1.9b1d2cp+7f,  0x1.1e72d6p+8f,
           0x1.602a86p+7f,  0x1.3dbf44p+7f,  0x1.d53014p+9f,  0x1.b89e5cp+7f,  -0x1.134bf6p+7f,
           0x1.df7868p+9f,  -0x1.644302p+7f, -0x1.832cp+7f,   0x1.e170dep+9f,  -0x1.b52092p+7f,
           0x1.9b51aep+6f,  0x1.d7296ap+9f,  0x1.2c81a6p+8f,  0x1.925deep+8f,  0x1.2bddbep+8f,
           0x1.8ea03p+8f,   0x1.8df8e2p+8f,  0x1.323c0cp+8f,  0x1.9f3376p+8f,  0x1.69baa4p+7f,
           0x1.f1821cp+7f,  0x1.3b633cp+7f,  0x1.cca646p+7f,  0x1.1a349cp+8f,  0x1.603e06p+7f,
           0x1.60a7b6p+7f,  0x1.297d4cp+10f, 0x1.b8b1dcp+7f,  -0x1.e0c708p+6f, 0x1.2ea176p+10f,
           -0x1.642f82p+7f, -0x1.60438ep+7f, 0x1.2f9db2p+10f, -0x1.b50d12p+7f, 0x1.e12292p+6f,
           0x1.2a79f8p+10f},
          0xebe80d82133e8d52ull,
          0xf358c503e6c097ceull}},
        {"steep tilt",
         scene_with(20.0f, 8.0f, 1.5f, 0.0f),
         3,
         0x3a3428b6800aa9e3ull,
         {true,
          "ransc times: 0\n"
          "100 1.45621\n"
          "ransc times: 1\n"
          "100 2.72609\n"
          "num_iterate: 0\n"
          "last_ransac_equation :  0.000159942x + 0.34239y + 0.939558z + -877.526 = 0\n"
          "maxdistance : 63.0635     max_distance1:  89.5851     max_distance2 : 83.9676\n"
          "ratio1: 1.42055   ratio2:  1.33148\n"
          "allnum: 172  num1:  89  num2: 83\n"
          "num ratio: 1.07229\n"
          "The first two points are diagonal ;\n"
          "first :34  second:123  third: 87   fourth:0\n"
          "first :34  second:123  third: 87   fourth:0\n"
          "box_length:   400.113     box_width:  336.964\n"
          " temp_height:    248.411  252.08  248.839  250.511  253.147  253.808  251.529  \n"
          " box_height: 251.189\n"
          "box_height: 252.003\n",
          {0x1.4f6c0ep-13f, 0x1.5e9b6ep-2f,  0x1.e10dcp-1f,   -0x1.b6c34ap+9f, 0x1.5cf064p+1f,
           0x1.901cf8p+8f,  0x1.50f6bp+8f,   0x1.f80148p+7f,  0x1.e361bap-1f,  0x1.9933e8p+7f,
           0x1.f07f44p+7f,  0x1.a54634p+8f,  0x1.161046p+8f,  0x1.ae1eeep+8f,  0x1.09d97ep+7f,
           0x1.da41d2p+7f,  0x1.b3a214p+6f,  0x1.a46c62p+8f,  0x1.28ca1ap+8f,  0x1.b172f4p+8f,
           0x1.05c69ap+7f,  0x1.d6eb6ap+7f,  0x1.ac22c6p+6f,  0x1.8d778ep+7f,  0x1.08ffcap+8f,
           0x1.5712f6p+7f,  0x1.ce1aep+6f,   0x1.bdec96p+9f,  0x1.b6f934p+7f,  -0x1.8e794ap+7f,
           0x1.f745bcp+9f,  -0x1.62a2ap+7f,  -0x1.f69784p+7f, 0x1.006558p+10f, -0x1.bf8ceap+7f,
           0x1.e729bcp+5f,  0x1.c7e978p+9f,  0x1.526c58p+8f,  0x1.90a848p+8f,  0x1.4f8108p+8f,
           0x1.8f91a6p+8f,  0x1.900f1ep+8f,  0x1.41b052p+8f,  0x1.9c7d8ep+8f,  0x1.71ffdap+7f,
           0x1.f7b608p+7f,  0x1.499544p+7f,  0x1.c09c6ep+7f,  0x1.280068p+8f,  0x1.572788p+7f,
           0x1.930fd4p+7f,  0x1.19f6bep+10f, 0x1.b70dc6p+7f,  -0x1.c4edcap+6f, 0x1.36a35p+10f,
           -0x1.628e0ep+7f, -0x1.4a952p+7f,  0x1.3b65cap+10f, -0x1.bf7858p+7f, 0x1.25ccd4p+7f,
           0x1.1ef52ep+10f, 0x1.9001c8p+8f,  0x1.41c0ap+8f,   0x1.9c6f7ep+8f,  0x1.724874p+7f,
           0x1.f7cc1ap+7f,  0x1.49e30cp+7f,  0x1.c0be14p+7f,  0x1.2814cep+8f,  0x1.572798p+7f,
           0x1.939e6p+7f,   0x1.1a27a2p+10f, 0x1.b70dd6p+7f,  -0x1.c3d0b4p+6f, 0x1.36d436p+10f,
           -0x1.628dfep+7f, -0x1.4a0694p+7f, 0x1.3b96bp+10f,  -0x1.bf7848p+7f, 0x1.265b6p+7f,
           0x1.1f2614p+10f},
          0x236b9dc386d5c4bcull,
          0x3c958f2c9f6e3933ull}},
        {"turned box, more noise",
         scene_with(4.0f, 30.0f, 3.0f, 0.01f),
         4,
         0xdeb39e7c03b6bdacull,
         {true,
          "ransc times: 0\n"
          "100 4.9375\n"
          "ransc times: 0\n"
          "100 5.9305\n"
          "num_iterate: 0\n"
          "last_ransac_equation :  -0.000454443x + 0.0706592y + 0.9975z + -947.06 = 0\n"
          "maxdistance : 63.9766     max_distance1:  86.8209     max_distance2 : 89.4708\n"
          "ratio1: 1.35707   ratio2:  1.39849\n"
          "allnum: 161  num1:  80  num2: 81\n"
          "num ratio: 0.987654\n"
          "The first two points are diagonal ;\n"
          "first :0  second:80  third: 35   fourth:114\n"
          "first :0  second:80  third: 35   fourth:114\n"
          "box_length:   401.022     box_width:  301.163\n"
          "Box approximately vertical_1;\n"
          "box_height: 254.305\n",
          {-0x1.dc84bep-12f, 0x1.216b8ap-4f,  0x1.feb86p-1f,   -0x1.d987aep+9f, 0x1.7b8d5ep+2f,
           0x1.9105a8p+8f,   0x1.2d29d2p+8f,  0x1.fc9c48p+7f,  0x1.ff6c26p-1f,  0x1.847d6p+7f,
           0x1.da0632p+7f,   0x1.77d31cp+8f,  0x1.56a1eep+8f,  0x1.c4b67ap+8f,  0x1.9d8c28p+7f,
           0x1.0f5e7ep+8f,   0x1.a532dp+6f,   0x1.775864p+8f,  0x1.5a5066p+8f,  0x1.c8a64cp+8f,
           0x1.9c18aap+7f,   0x1.0f7124p+8f,  0x1.97557cp+6f,  0x1.7d1bd6p+7f,  0x1.db07ecp+7f,
           0x1.8234f2p+6f,   0x1.a8c7e8p+7f,  0x1.d33754p+9f,  0x1.f6e256p+7f,  -0x1.79f61cp+5f,
           0x1.dc727cp+9f,   -0x1.89e0cp+6f,  -0x1.edabd4p+7f, 0x1.e36fc6p+9f,  -0x1.f02db8p+7f,
           0x1.7c678p+3f,    0x1.da3d32p+9f,  0x1.2ee3eap+8f,  0x1.931352p+8f,  0x1.2b6fbap+8f,
           0x1.8ef8p+8f,     0x1.900f1ep+8f,  0x1.41b052p+8f,  0x1.9c7d8ep+8f,  0x1.71ffdap+7f,
           0x1.f7b608p+7f,   0x1.499544p+7f,  0x1.c09c6ep+7f,  0x1.280068p+8f,  0x1.572788p+7f,
           0x1.930fd4p+7f,   0x1.19f6bep+10f, 0x1.b70dc6p+7f,  -0x1.c4edcap+6f, 0x1.36a35p+10f,
           -0x1.628e0ep+7f,  -0x1.4a952p+7f,  0x1.3b65cap+10f, -0x1.bf7858p+7f, 0x1.25ccd4p+7f,
           0x1.1ef52ep+10f,  0x1.6c1facp+8f,  0x1.496416p+8f,  0x1.ac8198p+8f,  0x1.b5bf54p+7f,
           0x1.1a1cfcp+8f,   0x1.1057c4p+7f,  0x1.b4ea24p+7f,  0x1.e77f04p+7f,  0x1.81be9ap+6f,
           0x1.ccb80ap+7f,   0x1.290684p+10f, 0x1.f6a72ap+7f,  -0x1.d46b2ep+4f, 0x1.2da418p+10f,
           -0x1.8a5718p+6f,  -0x1.c9bbb2p+7f, 0x1.3122bep+10f, -0x1.f068e4p+7f, 0x1.ddb4cap+4f,
           0x1.2c8974p+10f},
          0xf742e40e7fce016bull,
          0x49a972862bd0ffdeull}},
        {"box off the centre",
         shifted_box(),
         5,
         0xac5b90aab7eadad1ull,
         {true,
          "79 1.34489\n"
          "ransc times: 0\n"
          "100 1.34732\n"
          "num_iterate: 0\n"
          "last_ransac_equation :  -0.000257592x + 0.156511y + 0.987676z + -935.172 = 0\n"
          "maxdistance : 64.3817     max_distance1:  89.8054     max_distance2 : 88.477\n"
          "ratio1: 1.39489   ratio2:  1.37426\n"
          "allnum: 177  num1:  89  num2: 88\n"
          "num ratio: 1.01136\n"
          "The first two points are diagonal ;\n"
          "first :0  second:89  third: 37   fourth:127\n"
          "first :0  second:89  third: 37   fourth:127\n"
          "box_length:   399.774     box_width:  319.822\n"
          " temp_height:    241.512  238.49  235.472  247.452  249.421  250.388  243.374  \n"
          " box_height: 243.73\n"
          "box_height: 252.147\n",
          {-0x1.0e1ab6p-12f, 0x1.4088cep-3f,  0x1.f9b0b6p-1f,  -0x1.d3961p+9f,  0x1.58e9e8p+0f,
           0x1.8fc638p+8f,   0x1.3fd266p+8f,  0x1.f84b4p+7f,   0x1.fa0eap-1f,   0x1.1b16a2p+8f,
           0x1.e4a22p+7f,    0x1.ecddep+8f,   0x1.0fcb6ep+8f,  0x1.fa3c14p+8f,  0x1.e1c77ep+6f,
           0x1.31049cp+8f,   0x1.782e7cp+6f,  0x1.ee3d82p+8f,  0x1.1ae8fp+8f,   0x1.fbcd4cp+8f,
           0x1.dbec44p+6f,   0x1.303794p+8f,  0x1.6e78b8p+6f,  0x1.16ef7ap+8f,  0x1.f9fc44p+7f,
           0x1.3b0e04p+8f,   0x1.7cb526p+6f,  0x1.d1eba4p+9f,  0x1.6614d8p+8f,  -0x1.b2a3e4p+7f,
           0x1.eaaf94p+9f,   -0x1.260a9ap+5f, -0x1.10b73ep+8f, 0x1.ef0602p+9f,  -0x1.476ef2p+6f,
           0x1.44219cp+5f,   0x1.d63318p+9f,  0x1.3f4f66p+8f,  0x1.8ecc4ep+8f,  0x1.405566p+8f,
           0x1.90c024p+8f,   0x1.cb0fbcp+8f,  0x1.20c49ep+8f,  0x1.d760a8p+8f,  0x1.39c8ap+7f,
           0x1.33de58p+8f,   0x1.0d3a3p+7f,   0x1.1fe49ep+8f,  0x1.08e7e4p+8f,  0x1.3afdf2p+8f,
           0x1.0aa588p+7f,   0x1.25244ep+10f, 0x1.6604c6p+8f,  -0x1.6658fp+7f,  0x1.318646p+10f,
           -0x1.268b2ep+5f,  -0x1.d52388p+7f, 0x1.33b17cp+10f, -0x1.47af3cp+6f, 0x1.3aa6b8p+6f,
           0x1.274808p+10f,  0x1.ca1a54p+8f,  0x1.20ed7cp+8f,  0x1.d65fd2p+8f,  0x1.3bdf46p+7f,
           0x1.33f822p+8f,   0x1.0f99a2p+7f,  0x1.20233ap+8f,  0x1.093b2ap+8f,  0x1.3afd64p+8f,
           0x1.0d4804p+7f,   0x1.27385ap+10f, 0x1.660438p+8f,  -0x1.63b672p+7f, 0x1.339a52p+10f,
           -0x1.268f9ep+5f,  -0x1.d2810ap+7f, 0x1.35c58ap+10f, -0x1.47b174p+6f, 0x1.3febbp+6f,
           0x1.295c14p+10f},
          0x2ecb3b9e1ddb2d04ull,
          0xbecde20326434d07ull}},
        {"floor only",
         floor_only(),
         6,
         0x62d18736a047a3f7ull,
         {false,
          "ransc times: 0\n"
          "100 1.38361\n"
          "ransc times: 0\n"
          "100 2.15836\n"
          "num_iterate: 0\n"
          "last_ransac_equation :  1.48458e-05x + 0.156471y + 0.987683z + -1185.21 = 0\n"
          "maxdistance : 198.6     max_distance1:  278     max_distance2 : 278\n"
          "ratio1: 1.3998   ratio2:  1.3998\n"
          "allnum: 556  num1:  278  num2: 278\n"
          "num ratio: 1\n"
          "The first two points are diagonal ;\n"
          "first :0  second:278  third: 119   fourth:397\n"
          "first :0  second:278  third: 119   fourth:397\n"
          "box_length:   1442.43     box_width:  1119.94\n"
          "Box approximately vertical_1;\n"
          "cal_dists2org_again points less than 50;\n",
          {0x1.f22434p-17f, 0x1.4073b4p-3f,  0x1.f9b18ap-1f,  -0x1.284d78p+10f, 0x1.144506p+1f,
           0x1.689b6p+10f,  0x1.17fbd8p+10f, 0x0p+0f,         0x1.f9ae66p-1f,   -0x1.6002b8p-17f,
           0x1.dcp+8f,      0x1.3ep+9f,      0x1.dcp+8f,      0x1.3ep+9f,       0x0p+0f,
           0x1.5a24ccp-17f, 0x0p+0f,         0x1.3a7d26p+9f,  0x1.cc4e7ep+8f,   0x1.33c1cp+9f,
           0x1.ab9e6ap+2f,  0x1.424478p+4f,  0x1.0677dp+2f,   0x1.2557bep+3f,   0x1.e179bcp+8f,
           0x1.523ff4p+9f,  0x1.fa77c2p+8f,  0x1.17efb4p+10f, 0x1.74b2cep+9f,   -0x1.1deff6p+9f,
           0x1.42a4f6p+10f, -0x1.82449ep+9f, -0x1.217b22p+9f, 0x1.42ee48p+10f,  -0x1.58d986p+9f,
           0x1.12ef62p+9f,  0x1.1638f6p+10f, 0x1.117d92p+10f, 0x1.7b7cccp+10f,  0x1.1e7a1ep+10f,
           0x1.55b9f2p+10f, 0x1.cb0fbcp+8f,  0x1.20c49ep+8f,  0x1.d760a8p+8f,   0x1.39c8ap+7f,
           0x1.33de58p+8f,  0x1.0d3a3p+7f,   0x1.1fe49ep+8f,  0x1.08e7e4p+8f,   0x1.3afdf2p+8f,
           0x1.0aa588p+7f,  0x1.25244ep+10f, 0x1.6604c6p+8f,  -0x1.6658fp+7f,   0x1.318646p+10f,
           -0x1.268b2ep+5f, -0x1.d52388p+7f, 0x1.33b17cp+10f, -0x1.47af3cp+6f,  0x1.3aa6b8p+6f,
           0x1.274808p+10f, 0x1.ca1a54p+8f,  0x1.20ed7cp+8f,  0x1.d65fd2p+8f,   0x1.3bdf46p+7f,
           0x1.33f822p+8f,  0x1.0f99a2p+7f,  0x1.20233ap+8f,  0x1.093b2ap+8f,   0x1.3afd64p+8f,
           0x1.0d4804p+7f,  0x1.27385ap+10f, 0x1.660438p+8f,  -0x1.63b672p+7f,  0x1.339a52p+10f,
           -0x1.268f9ep+5f, -0x1.d2810ap+7f, 0x1.35c58ap+10f, -0x1.47b174p+6f,  0x1.3febbp+6f,
           0x1.295c14p+10f},
          0x1f3ef61ab4c3b4cbull,
          0x3469cb3b38e6b32full}},
        {"default camera scene, frame 7",
         qvsim::default_camera_scene(),
         7,
         0x3e678cd7a3aa5e95ull,
         {true,
          "ransc times: 0\n"
          "100 3.34679\n"
          "ransc times: 0\n"
          "100 1.50049\n"
          "num_iterate: 0\n"
          "last_ransac_equation :  0.00036088x + 0.156475y + 0.987682z + -935.18 = 0\n"
          "maxdistance : 65.0692     max_distance1:  91.0837     max_distance2 : 89.4739\n"
          "ratio1: 1.3998   ratio2:  1.37506\n"
          "allnum: 179  num1:  90  num2: 89\n"
          "num ratio: 1.01124\n"
          "The first two points are diagonal ;\n"
          "first :0  second:90  third: 37   fourth:129\n"
          "first :0  second:90  third: 37   fourth:129\n"
          "box_length:   400.423     box_width:  304.638\n"
          "Box approximately vertical_1;\n"
          "box_height: 252.256\n",
          {0x1.7a6902p-12f, 0x1.4075f2p-3f,  0x1.f9b17p-1f,   -0x1.d39706p+9f, 0x1.801fdp+0f,
           0x1.906c5ap+8f,  0x1.30a334p+8f,  0x1.f882e8p+7f,  0x1.f80d9ap-1f,  0x1.9c8ba2p+7f,
           0x1.120acp+8f,   0x1.a05d02p+8f,  0x1.2eda1ep+8f,  0x1.b3e1a6p+8f,  0x1.2c2532p+7f,
           0x1.d22298p+7f,  0x1.eddaccp+6f,  0x1.a2d05ap+8f,  0x1.341a3ap+8f,  0x1.b646bp+8f,
           0x1.295b7p+7f,   0x1.cef948p+7f,  0x1.e42796p+6f,  0x1.97f1dep+7f,  0x1.147fbep+8f,
           0x1.5dc57ap+7f,  0x1.18cff4p+7f,  0x1.ce4484p+9f,  0x1.ba5c54p+7f,  -0x1.3c798cp+7f,
           0x1.e5ea6cp+9f,  -0x1.627ee8p+7f, -0x1.aa5e04p+7f, 0x1.ea5748p+9f,  -0x1.b6f6b6p+7f,
           0x1.4e3324p+6f,  0x1.d2d7eap+9f,  0x1.31e396p+8f,  0x1.924be4p+8f,  0x1.2f62dp+8f,
           0x1.8e8cdp+8f,   0x1.cb0fbcp+8f,  0x1.20c49ep+8f,  0x1.d760a8p+8f,  0x1.39c8ap+7f,
           0x1.33de58p+8f,  0x1.0d3a3p+7f,   0x1.1fe49ep+8f,  0x1.08e7e4p+8f,  0x1.3afdf2p+8f,
           0x1.0aa588p+7f,  0x1.25244ep+10f, 0x1.6604c6p+8f,  -0x1.6658fp+7f,  0x1.318646p+10f,
           -0x1.268b2ep+5f, -0x1.d52388p+7f, 0x1.33b17cp+10f, -0x1.47af3cp+6f, 0x1.3aa6b8p+6f,
           0x1.274808p+10f, 0x1.8e8488p+8f,  0x1.34ced2p+8f,  0x1.9ecb76p+8f,  0x1.6bc6b8p+7f,
           0x1.f42286p+7f,  0x1.3f37a8p+7f,  0x1.ca2c68p+7f,  0x1.1bdb18p+8f,  0x1.5df416p+7f,
           0x1.67c176p+7f,  0x1.256bcp+10f,  0x1.ba8afp+7f,   -0x1.db1014p+6f, 0x1.313eb4p+10f,
           -0x1.62504cp+7f, -0x1.5b6c82p+7f, 0x1.337522p+10f, -0x1.b6c81ap+7f, 0x1.ec1628p+6f,
           0x1.27b574p+10f},
          0x27c034de76b9ce01ull,
          0xeeaa43ea27a68fd7ull}},
    };
    return cases;
}

const std::vector<SearchCase>& search_cases() {
    static const std::vector<SearchCase> cases = {
        {"half on the plane, first fit",
         0.5,
         3,
         20.0f,
         true,
         {true,
          "52 2.02229\n",
          {0x1.02da6ap+1f, 0x1.3978p+13f, 0x1.02da6ap+1f, 0x1.ecb59ap-13f, -0x1.97bec6p-4f,
           0x1.fd74f4p-1f, -0x1.f18354p+9f},
          0x0000000000000000ull,
          0xad5166c9a19a15c0ull}},
        {"half on the plane, refit",
         0.5,
         3,
         20.0f,
         false,
         {true,
          "52 2.02229\n",
          {0x1.02da6ap+1f, 0x1.3978p+13f, 0x1.02da6ap+1f, 0x1.ecb59ap-13f, -0x1.97bec6p-4f,
           0x1.fd74f4p-1f, -0x1.f18354p+9f},
          0x0000000000000000ull,
          0xad5166c9a19a15c0ull}},
        {"most on the plane",
         0.8,
         4,
         15.0f,
         true,
         {true,
          "80 1.65466\n",
          {0x1.a7979p+0f, 0x1.e4ap+13f, 0x1.a7979p+0f, -0x1.3e7e04p-14f, -0x1.98b078p-4f,
           0x1.fd71eep-1f, -0x1.f18168p+9f},
          0x0000000000000000ull,
          0x98fa6c8210452086ull}},
        {"a third on the plane, tight",
         0.34,
         5,
         5.0f,
         false,
         {true,
          "24 2.28542\n",
          {0x1.2488a6p+1f, 0x1.2adp+12f, 0x1.2488a6p+1f, 0x1.0b6644p-8f, -0x1.8cff5ep-4f,
           0x1.fd95ccp-1f, -0x1.f2183ap+9f},
          0x0000000000000000ull,
          0x699252899abdc10bull}},
        {"a tenth on the plane",
         0.1,
         6,
         20.0f,
         true,
         {false,
          "0 -1\n"
          "ransacPlaneFitting failed !!\n",
          {-0x1p+0f, 0x0p+0f, -0x1p+0f, 0x0p+0f, 0x0p+0f, 0x0p+0f, 0x0p+0f},
          0x0000000000000000ull,
          0xa8c7f832281a39c5ull}},
    };
    return cases;
}

}  // namespace
