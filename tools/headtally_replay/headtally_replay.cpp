// Replays the synthetic walking sequences through libheadtally.so as a host
// would: one counter for the whole run, one process call per 320x240 frame.
// Prints, per sequence, the crossings it holds and the persons counted in
// each direction; exits 1 when any sequence counts differently.
#include <cstdio>
#include <vector>

#include "person_counter/interface.h"
#include "tests/support/person_scene.h"
#include "tests/support/person_walk.h"

namespace {

// Empty frames between sequences, so that no track outlives its sequence.
constexpr int kQuietFrames = 15;

// The host owns the counter for its whole run; the interface offers no way to
// release it.
Interface* owned_counter = nullptr;

struct Tally {
    int in = 0;
    int out = 0;
};

Tally run(Interface& counter, const person_scene::SceneSpec& spec,
          const person_walk::Sequence& sequence) {
    Tally tally;
    for (int f = 0; f < sequence.frames; ++f) {
        std::vector<std::uint16_t> frame = person_walk::frame_at(spec, sequence, f);
        int in = 0;
        int out = 0;
        counter.process(frame.data(), in, out);
        tally.in += in;
        tally.out += out;
    }
    std::vector<std::uint16_t> floor = person_scene::floor_frame(spec);
    for (int f = 0; f < kQuietFrames; ++f) {
        std::vector<std::uint16_t> frame = floor;
        int in = 0;
        int out = 0;
        counter.process(frame.data(), in, out);
        tally.in += in;
        tally.out += out;
    }
    return tally;
}

}  // namespace

int main() {
    const person_scene::SceneSpec spec = person_scene::library_spec();
    owned_counter = Interface::CreateInterface();

    std::printf("%-30s %6s %12s %12s\n", "sequence", "frames", "in (walked)", "out (walked)");
    int mismatches = 0;
    Tally walked_total;
    Tally counted_total;
    for (const person_walk::Sequence& sequence : person_walk::standard_sequences(spec)) {
        const person_walk::Crossings walked = person_walk::crossings(spec, sequence);
        const Tally counted = run(*owned_counter, spec, sequence);
        const bool same = counted.in == walked.in && counted.out == walked.out;
        mismatches += same ? 0 : 1;
        std::printf("%-30s %6d %5d (%4d) %5d (%4d)%s\n", sequence.name.c_str(), sequence.frames,
                    counted.in, walked.in, counted.out, walked.out, same ? "" : "  MISMATCH");
        walked_total.in += walked.in;
        walked_total.out += walked.out;
        counted_total.in += counted.in;
        counted_total.out += counted.out;
    }
    std::printf("%-30s %6s %5d (%4d) %5d (%4d)\n", "all", "", counted_total.in, walked_total.in,
                counted_total.out, walked_total.out);
    return mismatches == 0 ? 0 : 1;
}
