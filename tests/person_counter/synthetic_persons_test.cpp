// Each visible head in a synthetic top view yields exactly one head box
// around it, in either profile.
#include <gtest/gtest.h>

#include "tests/support/person_counter_probe.h"
#include "tests/support/person_scene.h"

namespace {

using person_probe::contains;
using person_scene::Person;

// name becomes the suffix of each parameterised test's name.
struct SceneCase {
    const char* name;
    // Head centres as shares of the image size.
    std::vector<std::pair<double, double>> heads;
};

// Turns shares into pixel positions of the active profile by truncation. For example, 0.3 of a
// 240-row image gives row 72.
std::vector<Person> place(const SceneCase& scene) {
    const auto spec = person_scene::profile_spec();
    std::vector<Person> persons;
    for (auto [row_share, col_share] : scene.heads) {
        persons.push_back(Person{static_cast<int>(row_share * spec.height),
                                 static_cast<int>(col_share * spec.width)});
    }
    return persons;
}

class SyntheticPersons : public testing::TestWithParam<SceneCase> {};

// Detection runs on a working copy of the rendered scene. It must yield as many boxes as heads,
// and each head centre must lie in exactly one box, which rules out one box covering two heads.
TEST_P(SyntheticPersons, EachHeadYieldsOneBoxAroundIt) {
    const auto spec = person_scene::profile_spec();
    const std::vector<Person> persons = place(GetParam());
    auto frame = person_probe::working_copy(person_scene::render(spec, persons));
    auto counter = person_probe::make_counter();

    const auto boxes = person_probe::detect(*counter, frame);

    ASSERT_EQ(boxes.size(), persons.size());
    for (const Person& p : persons) {
        int holding = 0;
        for (const auto& box : boxes) holding += contains(box.rect, p.row, p.col) ? 1 : 0;
        EXPECT_EQ(holding, 1) << "head at row " << p.row << ", column " << p.col;
    }
}

// The border cases put a single head 13 percent of the width from the left or right edge.
INSTANTIATE_TEST_SUITE_P(
    Scenes, SyntheticPersons,
    testing::Values(SceneCase{"one", {{0.5, 0.5}}},
                    SceneCase{"two_side_by_side", {{0.5, 0.35}, {0.5, 0.65}}},
                    SceneCase{"one_upper_left", {{0.3, 0.3}}},
                    SceneCase{"left_border", {{0.5, 0.13}}},
                    SceneCase{"right_border", {{0.5, 0.87}}},
                    SceneCase{"four", {{0.3, 0.3}, {0.3, 0.7}, {0.7, 0.3}, {0.7, 0.7}}}),
    [](const testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

// A floor frame with no persons must yield no head box at all.
TEST(SyntheticPersons, EmptyFloorYieldsNoBox) {
    auto frame =
        person_probe::working_copy(person_scene::floor_frame(person_scene::profile_spec()));
    auto counter = person_probe::make_counter();
    EXPECT_TRUE(person_probe::detect(*counter, frame).empty());
}

}  // namespace
