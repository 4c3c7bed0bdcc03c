// Single-key commands typed into any window. Each command works on every
// listed device, index 0 first, whether the device was opened or not.
#pragma once

#include <cstdint>

#include "frontend/run_state.h"

// Carries out the command of `key` (the full code, as cv::waitKeyEx returns
// it) on every device: a, b, c, d, f, h, i, l, m, p, q, s, t, u, v. Every
// other code, ESC included, does nothing here; ESC belongs to the main loop.
// The toolkit reports a letter typed with Shift, Caps Lock, Alt or Super (or
// with Ctrl together with Shift or Alt) as the plain letter, so such a letter
// runs its command; the code of an upper-case letter would select nothing, but
// none arrives. A letter typed with Ctrl alone never arrives, and the windows
// have no shortcuts that would take it; at most the Ctrl key's own code comes.
// That code, like those of other non-character keys (Insert, arrows, function
// keys), lies beyond the letters and so selects nothing.
void run_key_command(int key, RunState& run);

// Reads the intrinsics of `device_id`; on success prints fx fy cx cy
// (after "read_instinsics: " when `with_prefix`) and writes them into
// box_measurer as floats and into person_counter truncated toward zero.
// A failed read prints and writes nothing and returns false. Values that
// are not finite or do not fit an int are printed but not written (false),
// so no NaN or undefined truncation reaches the measurers; a zero focal
// length is written, both measurers guard their divisions.
bool read_and_apply_intrinsics(uint32_t device_id, bool with_prefix);
