// Console profile: the member operations occupy the virtual slots in their
// fixed order (the order is part of the interface).
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/person_counter_probe.h"

#if defined(PERSON_COUNTER_CONSOLE)
namespace {

// A pointer to a virtual member holds 1 + the slot's byte offset in the
// virtual table.
template <typename Member>
long slot_of(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(long), "two-word member pointer");
    long words[2];
    std::memcpy(words, &member, sizeof(words));
    // With 8-byte pointers, slot 3 sits at offset 24; the word holds 25, and (25 - 1) / 8 = 3.
    return (words[0] - 1) / static_cast<long>(sizeof(void*));
}

// Each of the 38 listed members must sit at the slot equal to its place in the list, so adding,
// removing or reordering a virtual member makes this fail.
TEST(VirtualSlots, MemberOperationsInTheirOrder) {
    using I = InterfaceImpl;
    const long slots[] = {
        slot_of(&I::process),
        slot_of(&I::init_frame),
        slot_of(&I::Get_zrc),
        slot_of(&I::draw_zrc_points),
        slot_of(&I::insertrectpara),
        slot_of(&I::insertrect),
        slot_of(&I::orgrectisnew),
        slot_of(&I::finerectisnew),
        slot_of(&I::get_new_rect),
        slot_of(&I::get_coarse_rect),
        slot_of(&I::fine_rect),
        slot_of(&I::set_bar),
        slot_of(&I::get_col),
        slot_of(&I::get_row),
        slot_of(&I::get_col_fine),
        slot_of(&I::isbackgndrect),
        slot_of(&I::create_dist_array),
        slot_of(&I::match_dist_array),
        slot_of(&I::clear_lost_person),
        slot_of(&I::clear_person_),
        slot_of(&I::add_new_person),
        slot_of(&I::move_direction_fun),
        slot_of(&I::draw_tracks),
        slot_of(&I::draw_track_line),
        slot_of(&I::judge_direction),
        slot_of(&I::count_person_number),
        slot_of(&I::count_one_person),
        slot_of(&I::draw_count_view),
        slot_of(&I::draw_rect),
        slot_of(&I::del_zrcpoints_inrect),
        slot_of(&I::del_zrcpoints_inbgrect),
        slot_of(&I::update_ground_z),
        slot_of(&I::get_zrc_headheight),
        slot_of(&I::update_person_long_last),
        slot_of(&I::clear_still_person),
        slot_of(&I::draw_depth_view),
        slot_of(&I::draw_rects),
        slot_of(&I::IOU_fun),
    };
    // Ties the loop's fixed bound of 38 to the length of the list.
    ASSERT_EQ(std::size(slots), 38u);
    for (long i = 0; i < 38; ++i) EXPECT_EQ(slots[i], i) << "member " << i;
}

}  // namespace
#endif
