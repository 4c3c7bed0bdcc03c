// The count of tracks that cross the adaptive count line up or down.
#include "person_counter/interface_impl.h"

bool InterfaceImpl::move_direction_fun(int& in, int& out) {
    in = count_in;
    out = count_out;
    total_out += count_out;
    total_in += count_in;
    return true;
}

bool InterfaceImpl::judge_direction(int /*slot*/, int /*boxes*/) { return true; }

bool InterfaceImpl::count_person_number(int /*slot*/, int /*boxes*/) { return true; }

bool InterfaceImpl::count_one_person(int /*slot*/) { return true; }
