/*
 * Replays each standard walking sequence through its own fresh counter and checks that the in and
 * out counts equal the crossings that person_walk computes for that sequence. replay sums the
 * per-frame counts and also checks that sum against the counter's running totals, so both the
 * per-frame results and the totals are covered.
 */
#include <gtest/gtest.h>

#include "tests/support/person_counter_probe.h"
#include "tests/support/person_walk.h"

namespace {

struct Tally {
    int in = 0;
    int out = 0;
};

Tally replay(const person_scene::SceneSpec& spec, const person_walk::Sequence& sequence) {
    auto counter = person_probe::make_counter();
    Tally tally;
    for (int f = 0; f < sequence.frames; ++f) {
        std::vector<std::uint16_t> frame = person_walk::frame_at(spec, sequence, f);
        const person_probe::Counts counts = person_probe::run_frame(*counter, frame);
        tally.in += counts.in;
        tally.out += counts.out;
    }
    EXPECT_EQ(tally.in, counter->total_in);
    EXPECT_EQ(tally.out, counter->total_out);
    return tally;
}

TEST(WalkingCount, TotalsEqualTheCrossingsOfEverySequence) {
    const person_scene::SceneSpec spec = person_scene::profile_spec();
    for (const person_walk::Sequence& sequence : person_walk::standard_sequences(spec)) {
        const person_walk::Crossings expected = person_walk::crossings(spec, sequence);
        const Tally counted = replay(spec, sequence);
        EXPECT_EQ(counted.in, expected.in) << sequence.name;
        EXPECT_EQ(counted.out, expected.out) << sequence.name;
    }
}

}  // namespace
