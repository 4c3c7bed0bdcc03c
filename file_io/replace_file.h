// Whole-file writes that readers only ever see complete. The bytes go to a
// new file of this process's own in the target's folder: an unnamed file
// (O_TMPFILE) that takes a name by a link once it is written, or where the
// filesystem or kernel has no unnamed files, or /proc is missing to link one
// by, a side file under a private name that is renamed. Nothing is ever
// written through a file or link that stood there before; a failed write
// removes what it made.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <system_error>

namespace file_io {

// Puts `size` bytes from `data` into `path`, replacing a file of that name:
// an export that the user expects to find updated. The new file keeps the
// permission bits of the regular file it replaces; it is flushed to disk,
// then renamed over `path`, so a power cut leaves the old or the new
// content, never an empty file. Returns an empty code once the rename has
// succeeded: the export is done then. If the folder cannot be flushed after
// it (not readable, say), one line "warning: <folder>: not flushed to disk:
// <reason>" goes to standard error, <folder> being the folder part of `path`
// with its '/' ("./" for a bare name); success is returned all the same.
// Before the rename, returns the system's reason (an errno value; message()
// gives its text) and leaves an earlier file at `path` as it was. A writer
// killed while it runs leaves the old or the new file; only a kill between
// naming the new file privately and the rename, or anywhere on the
// side-file way, leaves the side file of side_file_name() behind.
std::error_code replace_file(const std::string& path, const void* data, std::size_t size);

// Hands out the names a new file may take, best first. Each call must give a
// name not given before (the next number, say).
using NameSource = std::function<std::string()>;

// Puts `size` bytes from `data` into a new file in `folder` (ending in '/')
// under the first name from `next_name` that nothing there has taken yet:
// an existing file, whoever wrote it, is never replaced; its name only costs
// one more call to `next_name`. `name` receives the name taken, or on
// failure the name being tried. Not flushed to disk: it serves many small
// files written at a high rate. Written unnamed, a file killed at any moment
// leaves the whole file under its name or nothing; on the side-file way a
// kill can leave its side file. Returns the system's reason on failure, as
// replace_file does, and leaves no file of its own then.
std::error_code create_file(const std::string& folder, const NameSource& next_name,
                            const void* data, std::size_t size, std::string& name);

// The side file that a write to `path` uses at its `attempt`-th try
// (0, 1, ...): "<path>.<process id>.<attempt>.part". A try whose name exists
// already moves on to the next.
std::string side_file_name(const std::string& path, int attempt);

}  // namespace file_io
