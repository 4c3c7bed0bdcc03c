// Person counter implementation: all state lives in fixed-size member tables.
//
// Console profile (PERSON_COUNTER_CONSOLE): every member operation is virtual
// and the steps call each other through the virtual table, whose slot order is
// part of the interface; the class carries drawing members and a canvas.
// Library profile: only `process` is virtual; everything else is private and
// non-virtual, and the class (not `Interface`'s constructors) is exported.
#pragma once

#include <vector>

#include "person_counter/interface.h"
#include "person_counter/profile.h"

#if defined(PERSON_COUNTER_CONSOLE)
#define PC_STEP virtual bool
#define PC_IMPL_API
#define PC_LIBRARY_PRIVATE public:
#else
#define PC_STEP bool
#define PC_IMPL_API PERSON_COUNTER_API
// Unit tests of the library profile open the members up; the access of a
// member changes neither its symbol nor the class layout.
#if defined(PERSON_COUNTER_TESTING)
#define PC_LIBRARY_PRIVATE public:
#else
#define PC_LIBRARY_PRIVATE private:
#endif
#endif

// One head candidate; z == 0 marks a candidate taken out of the queue.
struct zrc {
    int row;
    int col;
    unsigned short z;
};

// Nearest to the camera first.
PC_IMPL_API bool cmp(zrc a, zrc b);

// Exported by the library, never read or written.
extern PC_IMPL_API int count_frame;

class PC_IMPL_API InterfaceImpl : public Interface {
public:
    // A box covering rows [row, row + height) and columns [col, col + width).
    // All four fields 0: an erased box.
    struct Rect {
        int row;
        int col;
        int width;
        int height;
    };

    struct Seed {
        int row;
        int col;
    };

    struct HeadRect {
        Rect rect;
        int center_row;
        int center_col;
        int depth;
        bool matched;
        bool narrowed;
    };

    // The four sequences are parallel, one entry per box, oldest first. They
    // get room for 300 entries once and never grow beyond it.
    struct PersonTrack {
        PersonTrack();
        ~PersonTrack();

        std::vector<Rect> rects;
        std::vector<int> center_rows;
        std::vector<int> center_cols;
        std::vector<int> depths;
        int lost_frames;
        bool matched;
        bool counted;
        int direction;  // 0 none, 1 up the image (in), 2 down (out)
        double line_ratio;
    };

    InterfaceImpl();

    // ---- Member operations, in virtual slot order (console profile) ----------
    PC_LIBRARY_PRIVATE
#if defined(PERSON_COUNTER_CONSOLE)
    /* 0 */ bool process(unsigned short* depth, int& in, int& out, cv::Mat& view) override;
#else
    /* 0 */ bool process(unsigned short* depth, int& in, int& out) override;
#endif
    /* 1 */ PC_STEP init_frame();
    /* 2 */ PC_STEP Get_zrc(unsigned short* depth);
#if defined(PERSON_COUNTER_CONSOLE)
    /* 3 */ PC_STEP draw_zrc_points();
#endif
    /* 4 */ PC_STEP insertrectpara(int row, int col, int z, Rect rect);
    /* 5 */ PC_STEP insertrect(Rect rect, int row, int col, int z);
    /* 6 */ PC_STEP orgrectisnew(Rect rect, int z, int& row, int col);
    /* 7 */ PC_STEP finerectisnew(Rect rect, int& z, int& row, int& col);
    /* 8 */ PC_STEP get_new_rect(unsigned short* depth);
    /* 9 */ PC_STEP get_coarse_rect(int z, int row, int col, Rect& rect, bool& recenter, int& new_z,
                                    int& new_row, int& new_col, int pass, unsigned short* depth);
    /* 10 */ PC_STEP fine_rect(Rect rect, int z, int row, int col, unsigned short* depth);
    /* 11 */ PC_STEP set_bar(Rect rect, unsigned short* depth);
    /* 12 */ PC_STEP get_col(Rect rect, int threshold, int row, int col, int& right, int& left,
                             unsigned short* depth);
    /* 13 */ PC_STEP get_row(Rect rect, int threshold, int& row, int& col, int right, int left,
                             int& top, int& bottom, unsigned short* depth);
    /* 14 */ PC_STEP get_col_fine(Rect rect, int threshold, int row, int col, int& right, int& left,
                                  int top, int bottom, unsigned short* depth);
    /* 15 */ PC_STEP isbackgndrect(Rect fine, int row, int col);
    /* 16 */ PC_STEP create_dist_array();
    /* 17 */ PC_STEP match_dist_array();
    /* 18 */ PC_STEP clear_lost_person();
    /* 19 */ PC_STEP clear_person_(int slot);
    /* 20 */ PC_STEP add_new_person();
    /* 21 */ PC_STEP move_direction_fun(int& in, int& out);
#if defined(PERSON_COUNTER_CONSOLE)
    /* 22 */ PC_STEP draw_tracks();
    /* 23 */ PC_STEP draw_track_line(int slot, int boxes);
#endif
    /* 24 */ PC_STEP judge_direction(int slot, int boxes);
    /* 25 */ PC_STEP count_person_number(int slot, int boxes);
    /* 26 */ PC_STEP count_one_person(int slot);
#if defined(PERSON_COUNTER_CONSOLE)
    /* 27 */ PC_STEP draw_count_view();
#endif
#if defined(PERSON_COUNTER_CONSOLE)
    /* 28 */ PC_STEP draw_rect(Rect rect, int kind, int thickness, int center_row, int center_col,
                               int radius);
#endif
    /* 29 */ PC_STEP del_zrcpoints_inrect(Rect rect);
    /* 30 */ PC_STEP del_zrcpoints_inbgrect(Rect rect);
    /* 31 */ PC_STEP update_ground_z();
    /* 32 */ PC_STEP get_zrc_headheight();
    /* 33 */ PC_STEP update_person_long_last();
    /* 34 */ PC_STEP clear_still_person();
#if defined(PERSON_COUNTER_CONSOLE)
    /* 35 */ PC_STEP draw_depth_view(unsigned short* depth);
    /* 36 */ PC_STEP draw_rects();
#endif
    /* 37 */ PC_STEP IOU_fun(Rect a, Rect b, int& inter, int& outer);

    // ---- Fields, in declaration order ------------------------------------------
    int reserved_a;
#if defined(PERSON_COUNTER_CONSOLE)
    cv::Mat color_view;
    cv::Mat canvas;
    int drawn_frames;
#endif
    int frame_mark;
    int ground_z[profile::kHeight];
    int total_in;
    int total_out;
    Seed seed_points[profile::kSeedCapacity];
    int seed_count;
    HeadRect head_rects[profile::kHeadRectTable];
    int head_rect_count;
    Rect bgrect_left;
    int bgrect_left_row;
    int bgrect_left_col;
    Rect bgrect_right;
    int bgrect_right_row;
    int bgrect_right_col;
    double spare_a;
    double spare_b;
    PersonTrack persons_tract[profile::kTrackSlots];
    int count_in;
    int count_out;
    int active_list[profile::kTrackSlots];
    int active_count;
    int zrc_cursor;
    int zrc_count;
    int sort_state;
    zrc zrc_list[profile::kCandidateCapacity];
    unsigned short ground_samples[profile::kHeight][profile::kGroundSlots];
    int ground_sample_count;
    double overlap_array[profile::kTrackSlots][profile::kTrackSlots];
    double dist_array[profile::kTrackSlots][profile::kTrackSlots];
    bool spare_flag;
    int spare_count;

    // Helpers of the steps are free functions in the step's own file: in the
    // library profile every member declared here becomes an exported symbol.
};
