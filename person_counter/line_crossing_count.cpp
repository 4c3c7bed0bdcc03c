// Decides which tracks carried a person across the count line in this frame.
// The line adapts to the travel: a track must start in the outer band of the
// image, end beyond an end line between 50 % and 65 % of the height, and have
// travelled more than its own line_ratio share of the height.
#include <algorithm>
#include <cstdlib>

#include "person_counter/interface_impl.h"

namespace {

using Track = InterfaceImpl::PersonTrack;

int track_length(const Track& track) { return static_cast<int>(track.rects.size()); }

void restart_at(Track& track, int entry) {
    const InterfaceImpl::Rect rect = track.rects[entry];
    const int row = track.center_rows[entry];
    const int col = track.center_cols[entry];
    const int depth = track.depths[entry];
    track.rects.assign(1, rect);
    track.center_rows.assign(1, row);
    track.center_cols.assign(1, col);
    track.depths.assign(1, depth);
}

// The end line lies between 50 % and 65 % of the height from the start side,
// nearer the middle the further the track has come.
double end_line_share(int travel) {
    const double excess = std::max(
        static_cast<double>(travel) / profile::kCountHeight - profile::kTravelAllowance, 0.0);
    return std::max(profile::kEndLineFar - excess, profile::kEndLineNear);
}

}  // namespace

bool InterfaceImpl::move_direction_fun(int& in, int& out) {
    for (int t = 0; t < profile::kTrackSlots; ++t) {
        const PersonTrack& track = persons_tract[t];
        const int n = track_length(track);
        if (!track.matched || n < 1) continue;
        if (track.counted)
            judge_direction(t, n);
        else if (n >= 3)
            count_person_number(t, n);
    }
    in = count_in;
    out = count_out;
    total_out += count_out;
    total_in += count_in;
    return true;
}

bool InterfaceImpl::count_one_person(int slot) {
    if (slot < 0 || slot >= profile::kTrackSlots) return false;
    PersonTrack& track = persons_tract[slot];
    const int n = track_length(track);
    if (n < 1) return false;
    track.counted = true;
    restart_at(track, n - 1);
    track.lost_frames = 0;
    return true;
}

bool InterfaceImpl::judge_direction(int slot, int n) {
    if (slot < 0 || slot >= profile::kTrackSlots) return false;
    PersonTrack& track = persons_tract[slot];
    if (n < 1 || n > track_length(track)) return false;
    if (n < profile::kTurnSteps + 1) return true;

    const int change = track.center_rows[n - 1] - track.center_rows[n - 1 - profile::kTurnSteps];
    int heading = 0;
    if (std::abs(change) > profile::kDirectionDeadBand)
        heading = change < 0 ? profile::kUp : profile::kDown;
    if (heading != 0 && heading != track.direction) {
        // Restart before the turn, so that the way back is counted from there.
        track.counted = false;
        restart_at(track, n - profile::kTurnSteps);
        track.lost_frames = 0;
        track.direction = heading;
    }
    return true;
}

bool InterfaceImpl::count_person_number(int slot, int n) {
    if (slot < 0 || slot >= profile::kTrackSlots) return false;
    PersonTrack& track = persons_tract[slot];
    if (n < 3 || n > track_length(track)) return false;

    const int first_row = track.center_rows[0];
    int end_row = track.center_rows[n - 1];
    const int prev_row = track.center_rows[n - 2];
    const int last_col = track.center_cols[n - 1];
    const int prev_col = track.center_cols[n - 2];
    const Rect last = track.rects[n - 1];

    // A tall box that jumped may be a body part of a crowd: several growth
    // seeds around it mean the box is not one head.
    if (std::abs(end_row - prev_row) > profile::kJumpRows &&
        last.height > profile::kTallJumpShape * last.width) {
        const int row_lo = std::max(last.row - profile::kSeedWindowRows, 0);
        const int row_hi =
            std::min(last.row + last.height + profile::kSeedWindowRows, profile::kSeedWindowBottom);
        const int col_lo = std::max(last.col - profile::kSeedWindowCols, 0);
        const int col_hi =
            std::min(last.col + last.width + profile::kSeedWindowCols, profile::kSeedWindowRight);
        const int seeds = std::clamp(seed_count, 0, profile::kSeedCapacity);
        int inside = 0;
        for (int s = 0; s < seeds; ++s) {
            const int r = seed_points[s].row;
            const int c = seed_points[s].col;
            if (r <= row_lo || r >= row_hi || c <= col_lo || c >= col_hi) continue;
            if (++inside == profile::kCrowdSeeds) {
                clear_person_(slot);
                return false;
            }
        }
    }

    // A narrow tall box is a head seen with the shoulders: its centre lies
    // too low, so the box's middle counts and the track must go further.
    if (2 * last.width < last.height && last.width < profile::kNarrowWidth &&
        (std::abs(end_row - first_row) <= profile::kNarrowTravel ||
         (last.col + last.width >= profile::kNarrowRightEdge &&
          last.col <= profile::kNarrowLeftCol))) {
        end_row = last.row + last.height / 2;
        track.line_ratio =
            std::min(track.line_ratio + profile::kNarrowRaise, profile::kLineRatioCap);
    }

    // Travel down the image counts out, travel up counts in; both directions
    // run the same tests, on rows measured in the direction of travel.
    for (const bool down : {true, false}) {
        const auto along = [down](int from, int to) { return down ? to - from : from - to; };
        if (along(first_row, end_row) <= profile::kLeastTravel) continue;
        int start_row = first_row;
        if (track.direction == 0) {
            const auto oldest = track.center_rows.begin();
            const auto middle = oldest + n / 2 + 1;
            start_row =
                down ? *std::min_element(oldest, middle) : *std::max_element(oldest, middle);
        }
        const double share = end_line_share(std::abs(end_row - start_row));
        const bool starts_outside =
            down ? start_row < profile::kStartBandDown : start_row > profile::kStartBandUp;
        const bool ends_beyond_line = down ? end_row > share * profile::kCountHeight
                                           : end_row < (1.0 - share) * profile::kCountHeight;
        if (!starts_outside || !ends_beyond_line ||
            along(start_row, end_row) <= profile::kTravelBeyond)
            continue;

        const int step = along(prev_row, end_row);
        if (step > profile::kJumpRows && track.line_ratio < profile::kLineRatioCap) {
            track.line_ratio = profile::kJumpMark;
            return false;
        }
        if (track.line_ratio > profile::kLineRatioCap) {
            if (step < profile::kStallRows && std::abs(last_col - prev_col) < profile::kStallCols) {
                clear_person_(slot);
                return false;
            }
            track.line_ratio -= profile::kStallEase;
        }
        if (track.line_ratio > profile::kRatioFloorForEase) track.line_ratio -= profile::kRatioEase;
        // The row ahead and the row behind in the direction of travel.
        const int ahead = down ? end_row : start_row;
        const int behind = down ? start_row : end_row;
        if (ahead > behind + track.line_ratio * profile::kCountHeight) {
            count_one_person(slot);
            if (down) {
                count_out += 1;
                track.direction = profile::kDown;
            } else {
                count_in += 1;
                track.direction = profile::kUp;
            }
        }
    }
    return true;
}
