// Per-frame reset, head candidates on the sampling grid and the floor depth.
#include <algorithm>
#include <cstring>

#include "person_counter/frame_geometry.h"
#include "person_counter/interface_impl.h"

// Clears the frame's counters; ground_samples must be zeroed here because Get_zrc resets only
// ground_sample_count, and update_ground_z reads each row up to its first zero, so slots left over
// from an earlier frame would otherwise be averaged in.
bool InterfaceImpl::init_frame() {
    head_rect_count = 0;
    seed_count = 0;
    frame_mark = 0;
    count_in = 0;
    count_out = 0;
    std::memset(ground_samples, 0, sizeof(ground_samples));
    return true;
}

bool InterfaceImpl::Get_zrc(unsigned short* depth) {
    zrc_cursor = -1;
    ground_sample_count = 0;
    zrc_count = 0;

    // Samples every kGridStep-th row and column, plus the last column of each sampled row; a depth
    // counts as a head candidate when it stands at least kHeadAboveFloor above that row's floor,
    // and otherwise as a floor sample when it lies between kFloorNear and kFloorFar.
    for (int row = profile::kGridStart; row < profile::kLastRow; row += profile::kGridStep) {
        int stored = 0;
        auto visit = [&](int col) {
            const unsigned short v = frame_geometry::sample(depth, row, col);
            // Uses ground_z from earlier frames, since update_ground_z runs only after the whole
            // grid has been scanned.
            if (v < ground_z[row] - profile::kHeadAboveFloor && v > profile::kNearestCandidate) {
                // Candidates beyond capacity are dropped, and they are dropped in scan order.
                if (zrc_count < profile::kCandidateCapacity)
                    zrc_list[zrc_count++] = zrc{row, col, v};
            } else if (v > profile::kFloorNear && v < profile::kFloorFar) {
                ++ground_sample_count;
                if (stored < profile::kGroundSlots) ground_samples[row][stored++] = v;
            }
        };
        for (int col = profile::kGridStart; col < profile::kLastCol; col += profile::kGridStep) {
            visit(col);
        }
        visit(profile::kLastCol);
    }

    // The floor is updated even when too few candidates are found.
    update_ground_z();

    // When this returns false, the list stays unsorted.
    if (zrc_count < profile::kLeastCandidates) return false;
    std::sort(zrc_list, zrc_list + zrc_count, cmp);
    sort_state = 2;
    return true;
}

bool InterfaceImpl::update_ground_z() {
    if (ground_sample_count < profile::kLeastFloorSamples) return false;
    for (int row = 0; row < profile::kHeight; ++row) {
        int sum = 0;
        int count = 0;
        while (count < profile::kGroundSlots && ground_samples[row][count] != 0) {
            sum += ground_samples[row][count++];
        }
        if (count < profile::kLeastRowSamples) continue;
        const int mean = sum / count;
        // Weighted blend, e.g. mean 3000 and old 2800 gives (6000 + 22400) / 10 = 2840, so one
        // frame moves the floor by a fifth of the difference.
        ground_z[row] = profile::kGroundWeighted ? (2 * mean + 8 * ground_z[row]) / 10 : mean;
    }
    return true;
}

bool InterfaceImpl::get_zrc_headheight() {
    // Get_zrc sets the cursor to -1, so the first call looks from entry 0; each call skips entries
    // whose z is 0 and, when none are left, returns false with the cursor advanced past the last
    // position.
    zrc_cursor += 1;
    for (int i = std::max(zrc_cursor, 0); i < zrc_count; ++i) {
        if (zrc_list[i].z > 0) {
            zrc_cursor = i;
            return true;
        }
    }
    return false;
}
