// The two-call queries of start-up: what the first call's length or count
// decides, which label a failure carries, and what reaches the console.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/camera_setup.h"
#include "tests/support/console_capture.h"

namespace {

using console_capture::stdout_of;

// One scenario per row: first_result and first_length are what the fake's first call returns and
// reports, second_result is what its second call returns, second_called says whether text_query is
// expected to make that second call, and printed is the exact console output.
struct TextCase {
    const char* what;
    int first_result;
    int first_length;
    int second_result;
    bool second_called;
    std::string printed;
};

class TextQuery : public testing::TestWithParam<TextCase> {};

// The fake counts its calls. The first must arrive without a buffer and reports the length. The
// second must bring a buffer, and it records the length it was handed so the test can check that
// text_query passes on the first call's length unchanged.
TEST_P(TextQuery, FollowsTheLengthOfTheFirstCall) {
    const TextCase c = GetParam();
    int calls = 0;
    int second_length = -1;
    auto call = [&](int* length, char* text) {
        if (++calls == 1) {
            EXPECT_EQ(text, nullptr);
            *length = c.first_length;
            return c.first_result;
        }
        EXPECT_NE(text, nullptr);
        second_length = *length;
        // Five bytes are "v1.2" plus its terminator, matching the first_length of 5 in the success
        // row, so the printer receives a terminated string.
        if (c.second_result == 0) std::memcpy(text, "v1.2", 5);
        return c.second_result;
    };
    // Everything printed while text_query runs is captured: the printer's "Text:" line and any
    // error line carrying a label.
    const std::string out = stdout_of([&] {
        text_query(call, "First", "Second",
                   [](const char* text) { std::printf("Text:%s\n", text); });
    });
    EXPECT_EQ(out, c.printed) << c.what;
    EXPECT_EQ(calls, c.second_called ? 2 : 1) << c.what;
    if (c.second_called) {
        EXPECT_EQ(second_length, c.first_length) << c.what;
    }
}

// With a length of 0 or below, text_query stops after one call and prints nothing. A failing call
// prints its own label followed by "errorcode:" and the code, for example "Second errorcode:-2".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextQuery,
    testing::Values(TextCase{"text", 0, 5, 0, true, "Text:v1.2\n"},
                    TextCase{"first call fails", -7, 5, 0, false, "First errorcode:-7\n"},
                    TextCase{"length 0 is silent", 0, 0, 0, false, ""},
                    TextCase{"negative length is silent", 0, -3, 0, false, ""},
                    TextCase{"second call fails", 0, 5, -2, true, "Second errorcode:-2\n"}));

// first_count is what the first call reports. second_called and values give the number of calls
// and the vector list_query must return, and printed gives its console output.
struct ListCase {
    const char* what;
    int first_result;
    int first_count;
    int second_result;
    int second_count;  // the count the second call reports back
    bool second_called;
    std::vector<int> values;
    std::string printed;
};

class ListQuery : public testing::TestWithParam<ListCase> {};

TEST_P(ListQuery, ReportsEmptyListsAndFailuresWithTheCallsLabel) {
    const ListCase c = GetParam();
    int calls = 0;
    // The first call must arrive without a buffer. The second must bring a buffer sized by the
    // first count. It fills at most the smaller of second_count and that size with 4, 5, 6 and so
    // on, then reports second_count back.
    auto call = [&](int* count, int* values) {
        if (++calls == 1) {
            EXPECT_EQ(values, nullptr);
            *count = c.first_count;
            return c.first_result;
        }
        EXPECT_NE(values, nullptr);
        EXPECT_EQ(*count, c.first_count);
        // Example: with first_count 3 and second_count 2, only values[0]=4 and values[1]=5 are
        // written, and the expected result {4, 5} shows that list_query keeps only as many entries
        // as the second call reported.
        for (int i = 0; i < c.second_count && i < *count; ++i) values[i] = 4 + i;
        *count = c.second_count;
        return c.second_result;
    };
    std::vector<int> values;
    const std::string out = stdout_of([&] { values = list_query(call, "First", "Second"); });
    EXPECT_EQ(out, c.printed) << c.what;
    EXPECT_EQ(values, c.values) << c.what;
    EXPECT_EQ(calls, c.second_called ? 2 : 1) << c.what;
}

// Unlike the text query, an empty or negative first count is reported as "First errorcode:0". A
// second call that succeeds but lists none prints "Second errorcode:0". Every failure yields an
// empty vector.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListQuery,
    testing::Values(ListCase{"three entries", 0, 3, 0, 3, true, {4, 5, 6}, ""},
                    ListCase{"fewer written than asked", 0, 3, 0, 2, true, {4, 5}, ""},
                    ListCase{"first call fails", -7, 3, 0, 3, false, {}, "First errorcode:-7\n"},
                    ListCase{"empty list", 0, 0, 0, 0, false, {}, "First errorcode:0\n"},
                    ListCase{"negative count", 0, -1, 0, 0, false, {}, "First errorcode:0\n"},
                    ListCase{"second call fails", 0, 3, -2, 3, true, {}, "Second errorcode:-2\n"},
                    ListCase{
                        "second call lists none", 0, 3, 0, 0, true, {}, "Second errorcode:0\n"}));

}  // namespace
