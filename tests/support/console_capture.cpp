/*
 * Splits text into lines with std::getline, which drops each line end and yields no lines for
 * empty text, and tests line prefixes.
 */
#include "tests/support/console_capture.h"

#include <sstream>

namespace console_capture {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool starts_with(const std::string& line, const std::string& prefix) {
    // When prefix is longer than line, the whole line is compared and the result is false.
    return line.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace console_capture
