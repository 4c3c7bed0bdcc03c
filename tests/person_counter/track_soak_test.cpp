// Thousands of frames of random walkers, standing persons, clutter and noise:
// the counter's tables and tracks stay within their bounds throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "person_counter/profile.h"
#include "tests/support/person_counter_probe.h"
#include "tests/support/person_walk.h"

namespace {

// One simulated person. spawn drops it on the first frame after until, so a walker is shown for
// frames start to start + 200 and a stander for 400 frames.
struct Mover {
    person_walk::Walker walker;
    bool stands;  // stays at start_row, shifting its weight, until `until`
    int until;
};

// Makes the soak's frames. Each frame(f) call first retires expired movers and may spawn new ones,
// then renders the persons visible at f, adds noise, and on every 97th frame returns the garbage
// frame instead. One generator drives every draw, so the scene depends on calls coming with f
// rising by one, as the test makes them.
class Crowd {
public:
    explicit Crowd(const person_scene::SceneSpec& spec) : spec_(spec), rng_(20261212) {
        // Noise is drawn once and read at a random offset each frame, which
        // keeps the soak fast in a sanitizer build.
        const size_t pixels = static_cast<size_t>(spec.width) * spec.height;
        std::uniform_int_distribution<int> jitter(-15, 15);
        // Twice the pixel count because add_noise reads pixels values from an offset of up to
        // pixels - 1. For 640x480 the last read is at 307199 + 307199 = 614398, inside the 614400
        // entries.
        jitter_.resize(2 * pixels);
        for (auto& j : jitter_) j = static_cast<std::int16_t>(jitter(rng_));
        garbage_.resize(pixels);
        // Random 16-bit words over the whole frame, used as a whole-frame replacement by frame().
        for (auto& g : garbage_) g = static_cast<std::uint16_t>(word(rng_));
    }

    std::vector<std::uint16_t> frame(int f) {
        spawn(f);
        std::vector<person_scene::Person> persons;
        for (const Mover& m : movers_) {
            person_scene::Person p;
            if (m.stands) {
                if (f > m.until) continue;
                // The row alternates around start_row with the frame's parity, e.g. 240 gives 242
                // on even frames and 238 on odd ones, so a stander is never perfectly still.
                p = {m.walker.start_row + (f % 2 == 0 ? 2 : -2), m.walker.col, m.walker.lift};
            } else if (!person_walk::position_at(spec_, m.walker, f, p)) {
                continue;
            }
            persons.push_back(p);
        }
        std::vector<std::uint16_t> out = person_scene::render(spec_, persons);
        add_noise(out);
        // This also hits frame 0. Frames 0, 97, 194 and so on are replaced wholesale, discarding
        // the rendered persons and their noise.
        if (f % 97 == 0) out = garbage_;
        return out;
    }

private:
    void spawn(int f) {
        // Retiring first means movers_.size() below counts only live movers toward the cap of 6.
        movers_.erase(std::remove_if(movers_.begin(), movers_.end(),
                                     [&](const Mover& m) { return f > m.until; }),
                      movers_.end());
        // Walkers start and end reach beyond the top or bottom edge, so they enter and leave fully
        // out of view.
        const int reach = std::max(spec_.head_radius, spec_.shoulder_half_depth);
        std::uniform_int_distribution<int> col(0, spec_.width - 1);
        std::uniform_real_distribution<double> speed(0.5, 2.5);
        std::uniform_int_distribution<int> lift(-spec_.head_radius, spec_.head_radius);
        // On about 6% of frames a walker is added, as long as fewer than 6 movers (walkers and
        // standers together) are live. It lives 200 frames.
        if (chance(0.06) && movers_.size() < 6) {
            const bool down = chance(0.5);
            person_walk::Walker w{f,
                                  down ? -reach : spec_.height + reach,
                                  down ? spec_.height + reach : -reach,
                                  col(rng_),
                                  speed(rng_),
                                  spec_.head_radius / 5,
                                  lift(rng_)};
            movers_.push_back({w, false, f + 200});
        }
        // Someone who stays in view for longer than a track may grow: one in
        // the middle early on, others at random.
        std::uniform_int_distribution<int> row(0, spec_.height - 1);
        // This stander appears in every run, whatever the random draws. It stays from frame 20 to
        // frame 420, and the test's final expectation about the longest track rests on it.
        if (f == 20) stand(f, spec_.height / 2, spec_.width / 2, 0);
        if (chance(0.003)) stand(f, row(rng_), col(rng_), lift(rng_));
    }

    void stand(int f, int row, int col, int lift) {
        // Start and end rows are equal and the speed is 0; frame() never asks position_at about
        // standers.
        person_walk::Walker w{f, row, row, col, 0.0, 0, lift};
        movers_.push_back({w, true, f + 400});
    }

    void add_noise(std::vector<std::uint16_t>& frame) {
        // Offsets span the whole frame. The same distribution picks the jitter window's start, the
        // 300 dropouts and the 100 random words.
        std::uniform_int_distribution<size_t> at(0, frame.size() - 1);
        const std::int16_t* jitter = jitter_.data() + at(rng_);
        for (size_t i = 0; i < frame.size(); ++i)
            if (frame[i] != 0)
                frame[i] = static_cast<std::uint16_t>(std::max(1, frame[i] + jitter[i]));
        // Dropouts, then random spikes. Positions may repeat, so fewer than 300 or 100 distinct
        // pixels can be hit.
        for (int k = 0; k < 300; ++k) frame[at(rng_)] = 0;
        for (int k = 0; k < 100; ++k) frame[at(rng_)] = word(rng_);
    }

    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    person_scene::SceneSpec spec_;
    std::mt19937 rng_;
    std::uniform_int_distribution<int> word{0, 65535};
    std::vector<Mover> movers_;
    std::vector<std::int16_t> jitter_;
    std::vector<std::uint16_t> garbage_;
};

// Feeds every frame to one counter. Each frame asserts a valid result, nonnegative counts and the
// table and track bounds; at the end, the summed per-frame counts must match the counter's totals,
// something must have been counted, and the longest track must have reached capacity.
TEST(TrackSoak, TracksAndTablesStayWithinTheirBounds) {
    const person_scene::SceneSpec spec = person_scene::profile_spec();
    // The console profile runs fewer frames.
    const int frames = profile::kConsole ? 800 : 2500;
    auto counter = person_probe::make_counter();
    Crowd crowd(spec);
    int longest = 0;
    int in = 0;
    int out = 0;
    for (int f = 0; f < frames; ++f) {
        std::vector<std::uint16_t> frame = crowd.frame(f);
        const person_probe::Counts counts = person_probe::run_frame(*counter, frame);
        ASSERT_TRUE(counts.result);
        ASSERT_GE(counts.in, 0);
        ASSERT_GE(counts.out, 0);
        in += counts.in;
        out += counts.out;
        ASSERT_LE(counter->head_rect_count, profile::kHeadRectsStored);
        ASSERT_LE(counter->active_count, profile::kTrackSlots);
        for (const InterfaceImpl::PersonTrack& t : counter->persons_tract) {
            const size_t n = t.rects.size();
            ASSERT_LE(n, static_cast<size_t>(profile::kTrackCapacity)) << "frame " << f;
            // The per-track arrays run in parallel and must all have as many entries as rects.
            ASSERT_EQ(t.center_rows.size(), n);
            ASSERT_EQ(t.center_cols.size(), n);
            ASSERT_EQ(t.depths.size(), n);
            // A share starts at the start ratio and rises at most to the jump mark.
            ASSERT_GE(t.line_ratio, profile::kLineRatioStart - 1e-9);
            // 1e-9 allows for floating-point rounding at both ends of the range.
            ASSERT_LE(t.line_ratio, profile::kJumpMark + 1e-9);
            longest = std::max(longest, static_cast<int>(n));
        }
    }
    EXPECT_EQ(in, counter->total_in);
    EXPECT_EQ(out, counter->total_out);
    // Over the whole run at least one crossing must have been counted.
    EXPECT_GT(in + out, 0);
    EXPECT_EQ(longest, profile::kTrackCapacity) << "a standing person's track reaches the cut";
}

}  // namespace
