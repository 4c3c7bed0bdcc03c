// Results recorded from the measurer on rendered frames with the seed clock
// fixed: the console lines, every float result bit for bit, and digests of
// the images and lists the stages leave behind. A change of arithmetic or
// summation order anywhere in the stages shows up here. The records live in
// recorded_results.txt, one block per case; a case that fails prints its
// block as it is now.
//
// The cases themselves are in recorded_cases.h. The frames come from the
// stand-in camera's renderer. If that renderer changes, the recorded frame
// digest no longer matches and the case fails without comparing its
// results: they now come from other input, so someone must look at the new
// block and re-record it.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/box_measure/recorded_cases.h"
#include "tests/support/cache_sizes.h"
#include "tests/support/console_capture.h"
#include "tests/support/failing_writes.h"

namespace {

using namespace recorded;

uint32_t bits_of(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Reads what hex_float writes, whatever the locale.
float parse_hex_float(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const size_t digits = (negative ? 1 : 0) + (text.compare(negative, 2, "0x") == 0 ? 2 : 0);
    float v = 0;
    const auto result =
        std::from_chars(text.data() + digits, text.data() + text.size(), v, std::chars_format::hex);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == text.data() + text.size())
        << "not a hexadecimal float: " << text;
    return negative ? -v : v;
}

std::map<std::string, Record> read_records() {
    std::map<std::string, Record> records;
    const std::vector<std::string> lines =
        console_capture::lines_of(failing_writes::read_bytes(RECORDED_RESULTS_FILE));
    auto line = lines.begin();
    while (line != lines.end()) {
        const std::string& name = *line++;
        if (name.size() < 2 || name.front() != '[' || name.back() != ']') continue;
        Record& r = records[name.substr(1, name.size() - 2)];
        for (; line != lines.end() && *line != "console"; ++line) {
            std::istringstream fields(*line);
            std::string key;
            fields >> key;
            if (key == "frame") fields >> std::hex >> r.frame;
            if (key == "ok") fields >> r.ok;
            if (key == "images") fields >> std::hex >> r.images;
            if (key == "lists") fields >> std::hex >> r.lists;
            for (std::string v; key == "values" && fields >> v;)
                r.values.push_back(parse_hex_float(v));
        }
        if (line != lines.end()) ++line;  // "console"
        for (; line != lines.end() && *line != "."; ++line) r.console += *line + "\n";
        if (line != lines.end()) ++line;  // "."
    }
    return records;
}

const std::map<std::string, Record>& records() {
    static const std::map<std::string, Record> all = read_records();
    return all;
}

// The recorded block of a case, or a failure that prints the block to record.
const Record* recorded(const std::string& name, const Record& now) {
    const auto it = records().find(name);
    if (it == records().end()) {
        ADD_FAILURE() << "no record; now:\n" << as_block(name, now);
        return nullptr;
    }
    return &it->second;
}

void expect_same(const std::string& name, const Record& actual) {
    const Record* expected = recorded(name, actual);
    if (expected == nullptr) return;
    bool same = actual.ok == expected->ok && actual.console == expected->console &&
                actual.values.size() == expected->values.size() &&
                actual.images == expected->images && actual.lists == expected->lists;
    for (size_t i = 0; same && i < actual.values.size(); ++i)
        same = bits_of(actual.values[i]) == bits_of(expected->values[i]);
    EXPECT_TRUE(same) << "recorded:\n"
                      << as_block(name, *expected) << "now:\n"
                      << as_block(name, actual);
}

TEST(RecordedResults, TheRecordsFileIsRead) { EXPECT_GE(records().size(), 14u); }

TEST(RecordedResults, WholeMeasurementOfRenderedFramesIsUnchanged) {
    const std::vector<Record> results = measure_scene_cases();
    for (size_t i = 0; i < results.size(); ++i) {
        const SceneCase& c = scene_cases()[i];
        const Record& now = results[i];
        SCOPED_TRACE(c.name);
        const Record* before = recorded(c.name, now);
        if (before == nullptr) continue;
        if (before->frame != now.frame) {
            ADD_FAILURE() << "the rendered frame differs from the recorded one: the scene "
                             "renderer changed; check the results and re-record this case "
                             "as it is now:\n"
                          << as_block(c.name, now);
            continue;
        }
        expect_same(c.name, now);
    }
}

TEST(RecordedResults, PlaneSearchOnAWholeFrameGridIsUnchanged) {
    boxtest::FixedSeedClock clock;
    for (const SearchCase& c : search_cases()) {
        SCOPED_TRACE(c.name);
        expect_same(c.name, search(c));
    }
}

TEST(RecordedResults, AreTheSameBitForBitWhateverCacheSizesEigenSees) {
    const std::vector<std::string> results = cache_sizes::under_each(all_blocks);
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i], results[1])
            << "with the " << cache_sizes::settings()[i].name << " cache sizes";
    }
}

}  // namespace
