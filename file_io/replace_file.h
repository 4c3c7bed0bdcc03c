// Writes a whole file so that readers only ever see the old content or the
// complete new content: the bytes go to a side file in the same folder, which
// takes the final name only once it is written and closed.
#pragma once

#include <cstddef>
#include <string>
#include <system_error>

namespace file_io {

// Puts `size` bytes from `data` into `path`, replacing a file of that name.
// Returns an empty code on success. On failure returns the system's reason
// (an errno value; message() gives its text), leaves an earlier file at
// `path` as it was and removes the side file.
std::error_code replace_file(const std::string& path, const void* data, std::size_t size);

}  // namespace file_io
