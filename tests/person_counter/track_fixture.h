// Builders for driving the counter's tracking and counting steps directly:
// head boxes of one frame, tracks with a given path, and one tracking stage.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "person_counter/interface_impl.h"

namespace tracks_test {

using Rect = InterfaceImpl::Rect;
using Track = InterfaceImpl::PersonTrack;

// Example numbers are given for the 640x480 image; the 320x240 image uses
// half of them.
constexpr int scaled(int console_value) { return console_value * profile::kHeight / 480; }

inline std::unique_ptr<InterfaceImpl> make_counter() { return std::make_unique<InterfaceImpl>(); }

// A box of the given size centred on (row, col).
inline Rect box_around(int row, int col, int width, int height) {
    return Rect{row - height / 2, col - width / 2, width, height};
}

inline int add_head_box(InterfaceImpl& c, Rect rect, int center_row, int center_col,
                        bool narrowed = false, int depth = 1000) {
    const int i = c.head_rect_count++;
    c.head_rects[i] = InterfaceImpl::HeadRect{rect, center_row, center_col, depth, false, narrowed};
    return i;
}

inline int add_head_box(InterfaceImpl& c, int row, int col, int width, int height,
                        bool narrowed = false) {
    return add_head_box(c, box_around(row, col, width, height), row, col, narrowed);
}

// Fills a slot with one box of the given size per centre row, all in one column.
inline Track& set_track(InterfaceImpl& c, int slot, const std::vector<int>& rows, int col,
                        int width, int height) {
    Track& t = c.persons_tract[slot];
    t.rects.clear();
    t.center_rows.clear();
    t.center_cols.clear();
    t.depths.clear();
    for (int row : rows) {
        t.rects.push_back(box_around(row, col, width, height));
        t.center_rows.push_back(row);
        t.center_cols.push_back(col);
        t.depths.push_back(1000);
    }
    t.lost_frames = 0;
    t.matched = true;
    t.counted = false;
    t.direction = 0;
    t.line_ratio = 0.35;
    return t;
}

inline int length(const Track& t) { return static_cast<int>(t.rects.size()); }

inline bool sequences_agree(const Track& t) {
    return t.center_rows.size() == t.rects.size() && t.center_cols.size() == t.rects.size() &&
           t.depths.size() == t.rects.size();
}

// One frame of the tracking stage and the count, on the head boxes already
// placed in head_rects; the frame's boxes are gone afterwards.
struct FrameCounts {
    int in = -1;
    int out = -1;
};

inline FrameCounts run_tracking_frame(InterfaceImpl& c) {
    c.count_in = 0;
    c.count_out = 0;
    c.clear_still_person();
    c.update_person_long_last();
    c.create_dist_array();
    c.match_dist_array();
    c.clear_lost_person();
    c.add_new_person();
    FrameCounts counts;
    c.move_direction_fun(counts.in, counts.out);
    c.head_rect_count = 0;
    c.seed_count = 0;
    return counts;
}

inline int occupied_slots(const InterfaceImpl& c) {
    int n = 0;
    for (const Track& t : c.persons_tract) n += t.rects.empty() ? 0 : 1;
    return n;
}

}  // namespace tracks_test
