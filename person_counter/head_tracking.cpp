// Carries the head boxes of a frame over to the person tracks: still tracks
// are dropped (remembered as background at the side borders), long tracks are
// cut back, boxes are matched greedily by a penalised generalised overlap,
// lost tracks are removed and free boxes open new tracks.
#include <algorithm>
#include <cstdlib>

#include "person_counter/frame_geometry.h"
#include "person_counter/interface_impl.h"

namespace {

using Track = InterfaceImpl::PersonTrack;
using Rect = InterfaceImpl::Rect;
using frame_geometry::area;

int track_length(const Track& track) { return static_cast<int>(track.rects.size()); }

// Keeps the newest `keep` entries of every sequence, in order; erasing from
// the front leaves the room reserved at construction in place.
void keep_newest(Track& track, int keep) {
    const int drop = track_length(track) - keep;
    if (drop <= 0) return;
    track.rects.erase(track.rects.begin(), track.rects.begin() + drop);
    track.center_rows.erase(track.center_rows.begin(), track.center_rows.begin() + drop);
    track.center_cols.erase(track.center_cols.begin(), track.center_cols.begin() + drop);
    track.depths.erase(track.depths.begin(), track.depths.begin() + drop);
}

void append_box(Track& track, const InterfaceImpl::HeadRect& box) {
    // The frame's cut normally keeps tracks short; this holds the bound for
    // any caller that appends without it.
    if (track_length(track) >= profile::kTrackCapacity)
        keep_newest(track, profile::kTrackKeptAfterCut);
    track.rects.push_back(box.rect);
    track.center_rows.push_back(box.center_row);
    track.center_cols.push_back(box.center_col);
    track.depths.push_back(box.depth);
}

void empty_track(Track& track) {
    track.rects.clear();
    track.center_rows.clear();
    track.center_cols.clear();
    track.depths.clear();
}

}  // namespace

bool InterfaceImpl::clear_still_person() {
    for (int t = 0; t < profile::kTrackSlots; ++t) {
        PersonTrack& track = persons_tract[t];
        const int n = track_length(track);
        if (n < 1) continue;
        const Rect last = track.rects[n - 1];
        const int col = track.center_cols[n - 1];
        // Only tall shapes can be a standing object mistaken for a head.
        if (last.width * profile::kTallShape > last.height) continue;

        const bool at_left = col < profile::kStillBorderLeft;
        const bool at_right = col > profile::kStillBorderRight;
        const bool at_border = at_left || at_right;
        const int window = at_border ? profile::kStillWindowBorder : profile::kStillWindowMiddle;
        const int step_limit = at_border ? profile::kStillStepBorder : profile::kStillStepMiddle;
        if (!at_border && n < profile::kStillLeastBoxesMiddle) continue;
        if (n <= 2 || n >= window) continue;

        const int start = std::max(n - profile::kStillLookBack, 0);
        const int steps = n - 1 - start;
        int motion = 0;
        for (int k = start + 1; k < n; ++k)
            motion += std::abs(track.center_rows[k] - track.center_rows[k - 1]);
        if (motion >= steps * step_limit) continue;

        if (at_left) {
            bgrect_left = last;
            bgrect_left_row = track.center_rows[n - 1];
            bgrect_left_col = col;
        } else if (at_right) {
            bgrect_right = last;
            bgrect_right_row = track.center_rows[n - 1];
            bgrect_right_col = col;
        }
        clear_person_(t);
    }
    return true;
}

bool InterfaceImpl::update_person_long_last() {
    for (PersonTrack& track : persons_tract)
        if (track_length(track) >= profile::kTrackCapacity)
            keep_newest(track, profile::kTrackKeptAfterCut);
    return true;
}

bool InterfaceImpl::create_dist_array() {
    active_count = 0;
    for (int t = 0; t < profile::kTrackSlots; ++t) {
        if (persons_tract[t].rects.empty()) continue;
        active_list[active_count++] = t;
        persons_tract[t].matched = false;
    }
    const int boxes = std::clamp(head_rect_count, 0, profile::kHeadRectTable);
    for (int l = 0; l < boxes; ++l) head_rects[l].matched = false;

    for (int k = 0; k < active_count; ++k) {
        const PersonTrack& track = persons_tract[active_list[k]];
        const int n = track_length(track);
        const Rect last = track.rects[n - 1];
        const int track_row = track.center_rows[n - 1];
        const int track_col = track.center_cols[n - 1];
        for (int l = 0; l < boxes; ++l) {
            const HeadRect& box = head_rects[l];
            int inter = 0;
            int outer = 0;
            IOU_fun(box.rect, last, inter, outer);
            const int area_box = area(box.rect);
            const int area_track = area(last);
            const int uni = area_box + area_track - inter;
            // A track whose last box has no extent cannot be scored: its
            // offsets would be divided by zero.
            if (area_box <= 0 || last.width <= 0 || last.height <= 0) {
                overlap_array[k][l] = 0.0;
                dist_array[k][l] = profile::kNoMatchScore;
                continue;
            }
            overlap_array[k][l] = static_cast<double>(inter) / area_track;
            dist_array[k][l] = static_cast<double>(inter) / uni -
                               static_cast<double>(outer - uni) / outer -
                               2.0 * std::abs(track_row - box.center_row) / last.height -
                               4.0 * std::abs(track_col - box.center_col) / last.width;
        }
    }
    return true;
}

bool InterfaceImpl::match_dist_array() {
    const int boxes = std::clamp(head_rect_count, 0, profile::kHeadRectTable);
    const int active = std::clamp(active_count, 0, profile::kTrackSlots);
    const int rounds = std::min(boxes, active);
    // Neither the track nor the box of a decided pair is chosen again.
    auto retire = [&](int k, int l) {
        for (int j = 0; j < boxes; ++j) dist_array[k][j] = profile::kNoMatchScore;
        for (int i = 0; i < active; ++i) dist_array[i][l] = profile::kNoMatchScore;
    };
    for (int round = 0; round < rounds; ++round) {
        double best_score = profile::kNoMatchScore;
        double best_overlap = -5.0;
        int best_k = -1;
        int best_l = -1;
        for (int k = 0; k < active; ++k) {
            for (int l = 0; l < boxes; ++l) {
                if (dist_array[k][l] > best_score) {
                    best_score = dist_array[k][l];
                    best_overlap = overlap_array[k][l];
                    best_k = k;
                    best_l = l;
                }
            }
        }
        // The best pair decides: when even it barely overlaps, no weaker pair
        // is trusted either.
        if (best_k < 0 || best_overlap <= profile::kMatchLeastOverlap) break;

        PersonTrack& track = persons_tract[active_list[best_k]];
        HeadRect& box = head_rects[best_l];
        const int n = track_length(track);
        if (n < 1) {  // emptied since the tables were built
            retire(best_k, best_l);
            continue;
        }
        const Rect last = track.rects[n - 1];
        const int dr = std::abs(box.center_row - track.center_rows[n - 1]);
        const int dc = std::abs(box.center_col - track.center_cols[n - 1]);

        if (dr >= profile::kFarJumpRows || dc >= profile::kFarJumpCols) {
            if (track.counted && track.direction != 0) {
                // A counted person reappearing far away starts over here, so
                // the turn test sees only the new position.
                empty_track(track);
                append_box(track, box);
                track.lost_frames = 0;
                track.matched = true;
            } else {
                track.lost_frames += 1;
                int inter = 0;
                int outer = 0;
                IOU_fun(last, box.rect, inter, outer);
                track.matched =
                    inter >
                        (box.rect.width * box.rect.height * profile::kFarKeepCoverPercent) / 100 &&
                    track.lost_frames < profile::kFarKeepLostBelow &&
                    track.line_ratio < profile::kFarKeepRatioBelow;
            }
            box.matched = true;
        } else if (dr <= profile::kNearRows) {
            append_box(track, box);
            track.lost_frames = 0;
            track.matched = true;
            box.matched = true;
            if (box.narrowed)
                track.line_ratio =
                    std::min(track.line_ratio + profile::kNarrowedRaise, profile::kLineRatioCap);
        } else {
            const int area_box = area(box.rect);
            const int area_track = area(last);
            if (std::max(area_box, area_track) > 2 * std::min(area_box, area_track)) {
                track.matched = false;
                box.matched = true;
                track.lost_frames += 1;
            }
        }

        retire(best_k, best_l);
    }
    return true;
}

bool InterfaceImpl::clear_lost_person() {
    const int active = std::clamp(active_count, 0, profile::kTrackSlots);
    for (int k = 0; k < active; ++k) {
        const int t = active_list[k];
        PersonTrack& track = persons_tract[t];
        if (track.matched) continue;
        track.lost_frames += 1;
        if (track.lost_frames > profile::kLostFramesLimit ||
            track_length(track) < profile::kLostMinBoxes)
            clear_person_(t);
    }
    return true;
}

bool InterfaceImpl::clear_person_(int slot) {
    if (slot < 0 || slot >= profile::kTrackSlots) return false;
    PersonTrack& track = persons_tract[slot];
    empty_track(track);
    track.lost_frames = 0;
    track.matched = false;
    track.counted = false;
    track.direction = 0;
    track.line_ratio = profile::kLineRatioStart;
    return true;
}

bool InterfaceImpl::add_new_person() {
    const int boxes = std::clamp(head_rect_count, 0, profile::kHeadRectTable);
    for (int i = 0; i < boxes; ++i) {
        const HeadRect& box = head_rects[i];
        if (box.matched) continue;
        // In the middle band a person is already tracked from the edge it
        // came in by; only a plain head in the central columns starts here.
        const bool in_middle_band =
            std::abs(box.center_row - profile::kMiddleRow) < profile::kMiddleBand;
        const bool off_centre_or_tall = box.center_col < profile::kCentralFirst ||
                                        box.center_col > profile::kCentralLast ||
                                        box.rect.height > 2 * box.rect.width;
        if (in_middle_band && off_centre_or_tall) continue;

        for (PersonTrack& track : persons_tract) {
            if (!track.rects.empty()) continue;
            append_box(track, box);
            track.lost_frames = 0;
            track.matched = false;
            track.counted = false;
            track.line_ratio = profile::kLineRatioStart;
            break;
        }
    }
    return true;
}
