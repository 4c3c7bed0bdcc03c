// The floor level in a sorted ring: the first flat run and the lists too
// short or too steep to have one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_measure/box_measurer.h"
#include "tests/support/console_capture.h"

namespace {

using console_capture::lines_of;
using console_capture::stdout_of;

TEST(SelectQualifyingHeight, FlatListGivesTheMiddleOfTheFirstRun) {
    BoxMeasurer m;
    m.plane.d = -950.0f;
    std::vector<float> list(50);
    for (int i = 0; i < 50; ++i) list[i] = 1000.0f + 0.1f * i;  // flat within 20 mm
    float height = 0.0f;
    const std::string out =
        stdout_of([&] { EXPECT_TRUE(m.select_qualifying_height(list, &height)); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(height, list[46] + m.plane.d);  // i = 49, j = 43

    const std::vector<float> equal(50, 1200.0f);
    EXPECT_TRUE(m.select_qualifying_height(equal, &height));
    EXPECT_EQ(height, 250.0f);
}

TEST(SelectQualifyingHeight, NoFlatRunReportsEveryStartIndex) {
    BoxMeasurer m;
    std::vector<float> list(50);
    for (int i = 0; i < 50; ++i) list[i] = 1000.0f + 5.0f * i;  // 30 mm over any 7 values
    float height = -1.0f;
    bool ok = true;
    const auto lines = lines_of(stdout_of([&] { ok = m.select_qualifying_height(list, &height); }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(height, -1.0f);
    EXPECT_EQ(lines, std::vector<std::string>(7, " this is no qualifying height ;"));
}

TEST(SelectQualifyingHeight, ShortListsStayInsideTheList) {
    BoxMeasurer m;
    float height = -1.0f;
    for (size_t n : {0u, 1u, 2u}) {
        EXPECT_FALSE(m.select_qualifying_height(std::vector<float>(n, 5.0f), &height));
    }
    EXPECT_EQ(height, -1.0f);
    const std::vector<float> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // i = 8, j = 7
    EXPECT_TRUE(m.select_qualifying_height(nine, &height));
    EXPECT_EQ(height, 8.0f);
}

}  // namespace
