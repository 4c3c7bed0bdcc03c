/*
 * Turns Walker descriptions into per-frame person positions and into the crossing counts each
 * sequence should yield. rows_per_frame converts speed in metres per second into image rows
 * through the scene's head size, duration_frames gives the frames a walk takes, and row_at places
 * the head along the walk, holding it at either end. position_at adds sway and hides walkers
 * outside their walk, while persons_at and frame_at gather and render one frame. crossings
 * compares each walker's start row and final row with the middle row. standard_sequences builds
 * the fixed set, with start and end rows just beyond the image.
 */
#include "tests/support/person_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace person_walk {

namespace {

constexpr double kHeadAcrossMm = 200.0;
// One sway cycle lasts one second.
constexpr int kSwayPeriodFrames = kFramesPerSecond;  // two steps a second

int duration_frames(const person_scene::SceneSpec& spec, const Walker& w) {
    // Rounded up: the library spec at 1.3 m/s covers 10.4 rows a frame, so a walk from row -32 to
    // 272 (304 rows) takes 30 frames.
    return static_cast<int>(
        std::ceil(std::abs(w.end_row - w.start_row) / rows_per_frame(spec, w.speed)));
}

int row_at(const person_scene::SceneSpec& spec, const Walker& w, int frame) {
    // Frames before the start hold start_row and frames after the end hold end_row; the min keeps
    // the last frame exactly on end_row.
    const int t = std::clamp(frame - w.first_frame, 0, duration_frames(spec, w));
    const double travelled = std::min(t * rows_per_frame(spec, w.speed),
                                      static_cast<double>(std::abs(w.end_row - w.start_row)));
    const int sign = w.end_row >= w.start_row ? 1 : -1;
    return w.start_row + sign * static_cast<int>(std::lround(travelled));
}

Sequence with_length(const person_scene::SceneSpec& spec, std::string name,
                     std::vector<Walker> walkers) {
    int frames = 0;
    for (const Walker& w : walkers)
        frames = std::max(frames, w.first_frame + duration_frames(spec, w) + 10);
    return Sequence{std::move(name), frames, std::move(walkers)};
}

}  // namespace

double rows_per_frame(const person_scene::SceneSpec& spec, double speed) {
    // A head 200 mm across spans 2 * head_radius rows: 48 / 200 = 0.24 rows per mm in the library
    // spec, so 1.0 m/s gives 33.3 mm and 8 rows a frame.
    const double rows_per_mm = 2.0 * spec.head_radius / kHeadAcrossMm;
    return speed * 1000.0 / kFramesPerSecond * rows_per_mm;
}

bool position_at(const person_scene::SceneSpec& spec, const Walker& w, int frame,
                 person_scene::Person& person) {
    const int t = frame - w.first_frame;
    // The walk's last frame, t == duration, is still drawn.
    if (t < 0 || t > duration_frames(spec, w)) return false;
    const double phase = 2.0 * M_PI * t / kSwayPeriodFrames;
    person.row = row_at(spec, w, frame);
    // Sway shifts the column by at most sway columns either way, rounded.
    person.col = w.col + static_cast<int>(std::lround(w.sway * std::sin(phase)));
    person.lift = w.lift;
    return true;
}

std::vector<person_scene::Person> persons_at(const person_scene::SceneSpec& spec,
                                             const Sequence& sequence, int frame) {
    std::vector<person_scene::Person> persons;
    for (const Walker& w : sequence.walkers) {
        person_scene::Person p;
        if (position_at(spec, w, frame, p)) persons.push_back(p);
    }
    return persons;
}

std::vector<std::uint16_t> frame_at(const person_scene::SceneSpec& spec, const Sequence& sequence,
                                    int frame) {
    return person_scene::render(spec, persons_at(spec, sequence, frame));
}

Crossings crossings(const person_scene::SceneSpec& spec, const Sequence& sequence) {
    const int middle = spec.height / 2;
    Crossings c;
    for (const Walker& w : sequence.walkers) {
        // The last frame lies past every walker's end, so this is end_row; the strict comparisons
        // mean a walker starting on the middle row counts in neither direction.
        const int last = row_at(spec, w, sequence.frames - 1);
        if (w.start_row < middle && last >= middle) c.out += 1;
        if (w.start_row > middle && last <= middle) c.in += 1;
    }
    return c;
}

std::vector<Sequence> standard_sequences(const person_scene::SceneSpec& spec) {
    const int w = spec.width;
    // Out of view: the whole person (shoulders included) beyond the edge.
    const int reach = std::max(spec.head_radius, spec.shoulder_half_depth);
    // Library spec: reach 32, so walks run from row -32 to row 272.
    const int top = -reach;
    const int bottom = spec.height + reach;
    const int centre = w / 2;
    // 4 columns in the library spec.
    const int sway = spec.head_radius / 6;
    auto down = [&](int first, int col, double speed) {
        return Walker{first, top, bottom, col, speed, sway};
    };
    auto up = [&](int first, int col, double speed) {
        return Walker{first, bottom, top, col, speed, sway};
    };

    std::vector<Sequence> s;
    for (double speed : {1.0, 1.3, 1.6}) {
        // 1.0 is slow, 1.3 typical and 1.6 brisk.
        const std::string pace = speed < 1.2 ? "slow" : speed < 1.5 ? "typical" : "brisk";
        s.push_back(with_length(spec, "one down, " + pace, {down(0, centre, speed)}));
        s.push_back(with_length(spec, "one up, " + pace, {up(0, centre, speed)}));
    }
    s.push_back(with_length(spec, "one down, off centre", {down(0, w * 3 / 8, 1.3)}));
    s.push_back(with_length(spec, "one up, taller",
                            {Walker{0, bottom, top, centre, 1.3, sway, -spec.head_radius}}));
    s.push_back(with_length(spec, "two side by side, down",
                            {down(0, w * 3 / 10, 1.3), down(2, w * 7 / 10, 1.2)}));
    s.push_back(with_length(spec, "two passing, opposite ways",
                            {down(0, w * 3 / 10, 1.3), up(0, w * 7 / 10, 1.4)}));
    s.push_back(with_length(spec, "one after another, down",
                            {down(0, centre, 1.3), down(45, centre, 1.3)}));
    s.push_back(
        with_length(spec, "three staggered",
                    {down(0, centre, 1.3), up(15, w * 3 / 10, 1.1), down(30, w * 7 / 10, 1.5)}));
    // Down to four fifths of the height, a pause of one frame, and back up:
    // the way back is counted from the turn.
    {
        const int turn = spec.height * 4 / 5;
        const Walker there{0, top, turn, centre, 1.0, sway};
        // In the library spec the way there, -32 to 192 at 8 rows a frame, takes 28 frames, so the
        // way back starts at frame 29; crossings then counts one out and one in.
        const Walker back{duration_frames(spec, there) + 1, turn, top, centre, 1.0, sway};
        s.push_back(with_length(spec, "down and back, slow", {there, back}));
    }
    // Two lanes, each with one person closely following another: all four
    // are in view together for a while.
    s.push_back(with_length(spec, "four at once",
                            {down(0, w * 3 / 10, 1.3), down(18, w * 3 / 10, 1.3),
                             up(4, w * 7 / 10, 1.3), up(22, w * 7 / 10, 1.2)}));
    return s;
}

}  // namespace person_walk
