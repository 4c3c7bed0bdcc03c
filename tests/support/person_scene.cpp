/*
 * Renders person figures into top-view depth frames with all geometry taken from a SceneSpec.
 * render starts from a uniform floor and calls add_person for each person. add_person merges by
 * keeping the nearest depth, so overlapping persons and body parts hide each other.
 */
#include "tests/support/person_scene.h"

#include <algorithm>
#include <cmath>

namespace person_scene {

// Field order: width, height, floor, head, head_radius, dome, shoulders, shoulder_half_width,
// shoulder_half_depth.
SceneSpec console_spec() { return SceneSpec{640, 480, 1450, 800, 46, 50, 1150, 112, 62}; }

SceneSpec library_spec() { return SceneSpec{320, 240, 2600, 900, 24, 60, 1250, 58, 32}; }

std::vector<std::uint16_t> floor_frame(const SceneSpec& spec) {
    return std::vector<std::uint16_t>(static_cast<size_t>(spec.width) * spec.height,
                                      static_cast<std::uint16_t>(spec.floor));
}

void add_person(std::vector<std::uint16_t>& frame, const SceneSpec& spec, const Person& person) {
    const int reach_rows = std::max(spec.shoulder_half_depth, spec.head_radius);
    const int reach_cols = std::max(spec.shoulder_half_width, spec.head_radius);
    // Only the bounding box of head and shoulders is visited, clipped to the frame.
    for (int r = person.row - reach_rows; r <= person.row + reach_rows; ++r) {
        if (r < 0 || r >= spec.height) continue;
        for (int c = person.col - reach_cols; c <= person.col + reach_cols; ++c) {
            if (c < 0 || c >= spec.width) continue;
            const double dr = r - person.row;
            const double dc = c - person.col;
            // 1e9 marks a pixel outside both the head and the shoulders.
            double z = 1e9;
            const double head_d = std::sqrt(dr * dr + dc * dc) / spec.head_radius;
            if (head_d <= 1.0) {
                // Spherical-cap profile: z = head at the centre and head + dome at the rim, 900
                // and 960 in the library spec.
                z = spec.head + spec.dome * (1.0 - std::sqrt(1.0 - head_d * head_d));
            }
            const double er = dr / spec.shoulder_half_depth;
            const double ec = dc / spec.shoulder_half_width;
            const double shoulder_d = er * er + ec * ec;
            // Shoulders deepen by up to 40 towards their ellipse edge; the nearer of head and
            // shoulders wins.
            if (shoulder_d <= 1.0) z = std::min(z, spec.shoulders + 40.0 * shoulder_d);
            if (z >= 1e9) continue;
            const double lifted = z + person.lift;
            auto& v = frame[static_cast<size_t>(r) * spec.width + c];
            // Clamped to at least 1 so that a drawn surface never reads as 0.
            const auto depth = static_cast<std::uint16_t>(std::clamp(lifted, 1.0, 65535.0));
            v = v == 0 ? depth : std::min(v, depth);  // 0: no surface measured
        }
    }
}

std::vector<std::uint16_t> render(const SceneSpec& spec, const std::vector<Person>& persons) {
    std::vector<std::uint16_t> frame = floor_frame(spec);
    for (const Person& p : persons) add_person(frame, spec, p);
    return frame;
}

}  // namespace person_scene
