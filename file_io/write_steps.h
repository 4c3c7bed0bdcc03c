// A seam for tests: the writes of replace_file.h call a hook after each of
// their system calls, so that a test can stop a writer between two of them
// and kill it there. No hook is set outside tests; then each step costs one
// test of a null pointer.
#pragma once

namespace file_io {

enum class Step {
    open,     // the new file opened: unnamed, or a side file
    reserve,  // its space claimed
    write,    // one write of its bytes
    fsync,    // its bytes flushed to disk (exports only)
    close,    // its descriptor closed
    link,     // one try at giving it a name that nothing has
    rename,   // an export's file renamed over the old one
};

using StepHook = void (*)(Step step);

// Sets the hook that every later step calls (nullptr: none). Called with the
// step just taken, whether its call succeeded or not; errno is kept across
// it.
void set_step_hook(StepHook hook);

}  // namespace file_io
