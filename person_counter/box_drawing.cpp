// Console profile: one head box and its centre on the counter's canvas.
#include "person_counter/interface_impl.h"

#if defined(PERSON_COUNTER_CONSOLE)
bool InterfaceImpl::draw_rect(Rect, int, int, int, int, int) { return true; }
#endif
