// Per-frame reset, head candidates on the sampling grid and the floor depth.
#include "person_counter/interface_impl.h"

bool InterfaceImpl::init_frame() { return true; }
bool InterfaceImpl::Get_zrc(unsigned short* /*depth*/) { return false; }
bool InterfaceImpl::update_ground_z() { return false; }
bool InterfaceImpl::get_zrc_headheight() { return false; }
