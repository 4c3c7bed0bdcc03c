// Random and adversarial frames: whatever the content, no scan, marker write
// or table write leaves its buffer (the sanitizer build reports any that
// would), and the tables stay within their limits.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/support/person_counter_probe.h"
#include "tests/support/person_scene.h"

namespace {

using Frame = std::vector<std::uint16_t>;
using person_probe::make_counter;

// Uniform frame holding kPixels copies of v.
Frame filled(std::uint16_t v) { return Frame(profile::kPixels, v); }

// Frames in the counter's working units (what the detection steps read).
std::vector<std::function<Frame(std::mt19937&)>> generators() {
    // Captured by the generators that need row and column positions.
    const int w = profile::kWidth;
    return {
        [](std::mt19937& rng) {  // full-range noise
            Frame f(profile::kPixels);
            std::uniform_int_distribution<int> d(0, 65535);
            for (auto& v : f) v = static_cast<std::uint16_t>(d(rng));
            return f;
        },
        [](std::mt19937& rng) {  // noise around heads and floor
            Frame f(profile::kPixels);
            std::uniform_int_distribution<int> d(0, 3200);
            for (auto& v : f) v = static_cast<std::uint16_t>(d(rng));
            return f;
        },
        [](std::mt19937& rng) {  // all near
            return filled(
                static_cast<std::uint16_t>(std::uniform_int_distribution<int>(101, 400)(rng)));
        },
        [](std::mt19937& rng) {  // all far
            return filled(
                static_cast<std::uint16_t>(std::uniform_int_distribution<int>(3000, 65535)(rng)));
        },
        [](std::mt19937&) { return filled(11); },  // all marker
        [w](std::mt19937& rng) {                   // stripes of head and floor depth
            Frame f(profile::kPixels);
            const int period = std::uniform_int_distribution<int>(1, 40)(rng);
            const bool vertical = rng() & 1;
            for (int i = 0; i < profile::kPixels; ++i) {
                const int k = vertical ? i % w : i / w;
                // The parity of k / period alternates bands of 2600 and 900, running along columns
                // or rows.
                f[i] = (k / period) % 2 ? 2600 : 900;
            }
            return f;
        },
        [w](std::mt19937& rng) {  // checkerboard of near, far, marker and zero
            Frame f(profile::kPixels);
            const int cell = std::uniform_int_distribution<int>(1, 24)(rng);
            const std::uint16_t levels[] = {0, 11, 700, 1500, 2500, 65535};
            for (int i = 0; i < profile::kPixels; ++i) {
                // Adding three levels per row of cells shifts each cell row by half of the
                // six-level cycle, so vertically adjacent cells differ.
                f[i] = levels[((i % w) / cell + (i / w) / cell * 3) % 6];
            }
            return f;
        },
        [w](std::mt19937& rng) {  // random blocks, many of them at the borders
            Frame f = filled(2600);
            // Block corners may start up to 40 pixels outside the frame. The clamped loops below
            // keep the generator's own writes inside the frame.
            std::uniform_int_distribution<int> row(-40, profile::kHeight + 40);
            std::uniform_int_distribution<int> col(-40, w + 40);
            std::uniform_int_distribution<int> size(1, 160);
            std::uniform_int_distribution<int> depth(101, 2400);
            for (int n = std::uniform_int_distribution<int>(1, 60)(rng); n > 0; --n) {
                const int r0 = row(rng), c0 = col(rng), h = size(rng), bw = size(rng);
                const auto z = static_cast<std::uint16_t>(depth(rng));
                for (int r = std::max(r0, 0); r < std::min(r0 + h, profile::kHeight); ++r) {
                    for (int c = std::max(c0, 0); c < std::min(c0 + bw, w); ++c) f[r * w + c] = z;
                }
            }
            return f;
        },
        [w](std::mt19937& rng) {  // persons anywhere, also half outside the image
            const auto spec = person_scene::profile_spec();
            std::uniform_int_distribution<int> row(-20, profile::kHeight + 20);
            std::uniform_int_distribution<int> col(-20, w + 20);
            std::vector<person_scene::Person> persons;
            for (int n = std::uniform_int_distribution<int>(1, 12)(rng); n > 0; --n) {
                persons.push_back({row(rng), col(rng), 0});
            }
            // Persons may be centred up to 20 pixels outside the image, so rendering clips them
            // and detection sees partial heads at the borders.
            return person_probe::working_copy(person_scene::render(spec, persons));
        },
    };
}

// Checked after each frame: every count within its capacity and every row's ground depth
// non-negative.
void expect_tables_within_limits(const InterfaceImpl& counter) {
    ASSERT_LE(counter.head_rect_count, profile::kHeadRectsStored);
    ASSERT_LE(counter.zrc_count, profile::kCandidateCapacity);
    ASSERT_LE(counter.seed_count, profile::kSeedCapacity);
    for (int r = 0; r < profile::kHeight; ++r) ASSERT_GE(counter.ground_z[r], 0);
}

TEST(AdversarialFrames, DetectionStaysInsideEveryBuffer) {
    // A fixed seed makes any failing frame reproducible.
    std::mt19937 rng(20240611);
    const auto gens = generators();
    // The console profile runs fewer rounds.
    const int rounds = profile::kConsole ? 60 : 250;
    // One counter serves all frames, so state carried over from earlier frames is exercised too.
    auto counter = make_counter();
    for (int round = 0; round < rounds; ++round) {
        for (const auto& make : gens) {
            Frame frame = make(rng);
            person_probe::detect(*counter, frame);
            expect_tables_within_limits(*counter);
        }
    }
}

TEST(AdversarialFrames, WholeFramesThroughTheInterface) {
    std::mt19937 rng(7);
    const auto gens = generators();
    auto counter = make_counter();
    for (int round = 0; round < 20; ++round) {
        for (const auto& make : gens) {
            Frame frame = make(rng);
            const auto counts = person_probe::run_frame(*counter, frame);
            // Each frame must complete through process, with neither total negative.
            ASSERT_TRUE(counts.result);
            ASSERT_GE(counts.in, 0);
            ASSERT_GE(counts.out, 0);
        }
    }
}

#if defined(PERSON_COUNTER_CONSOLE)
// Offsets below 6 rows and columns settle the box after one pass even when
// both sides ended on far samples; larger ones take a second pass.
struct PassCounter : InterfaceImpl {
    int passes = 0;
    bool get_coarse_rect(int z, int row, int col, Rect& rect, bool& recenter, int& new_z,
                         int& new_row, int& new_col, int pass, unsigned short* depth) override {
        ++passes;
        return InterfaceImpl::get_coarse_rect(z, row, col, rect, recenter, new_z, new_row, new_col,
                                              pass, depth);
    }
};

TEST(AdversarialFrames, SmallRecentringOffsetsStopAfterOnePass) {
    Frame frame = filled(3000);
    // A 100 × 100 head block at 1000 mm in a far field, centred near row 250, column 320.
    for (int r = 200; r < 300; ++r) {
        for (int c = 270; c < 370; ++c) frame[r * profile::kWidth + c] = 1000;
    }
    struct Case {
        int row, col, passes;
    };
    // Seeding at the centre settles in one pass. A seed 20 columns to the right or 20 rows up is
    // an offset of six or more, so it needs a second pass.
    for (const Case& c : {Case{250, 320, 1}, Case{250, 340, 2}, Case{230, 320, 2}}) {
        auto counter = std::make_unique<PassCounter>();
        // A single candidate queued by hand makes get_new_rect start from exactly this seed.
        counter->zrc_count = 1;
        counter->zrc_cursor = 0;
        counter->zrc_list[0] = zrc{c.row, c.col, 1000};
        // Each case gets a fresh copy, so anything written into the buffer during one case cannot
        // affect the next.
        Frame work = frame;
        counter->get_new_rect(work.data());
        EXPECT_EQ(counter->passes, c.passes) << c.row << ", " << c.col;
    }
}
#endif

}  // namespace
