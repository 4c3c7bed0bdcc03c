// The factory, the console profile's camera values and the two free symbols
// that the library exports.
#include "person_counter/interface.h"

#include "person_counter/interface_impl.h"

int count_frame = 0;

// Strict less-than keeps std::sort's ordering requirement; candidates of equal depth end up in no
// fixed order.
bool cmp(zrc a, zrc b) { return a.z < b.z; }

Interface* Interface::CreateInterface() { return new InterfaceImpl(); }

#if defined(PERSON_COUNTER_CONSOLE)
// Default intrinsics for the console profile, in pixels; fx and cx share the value 364.
Interface::Interface() : fx(364), fy(318), cx(364), cy(236) {}

Interface::Interface(const Interface& other)
    : fx(other.fx), fy(other.fy), cx(other.cx), cy(other.cy) {}

// Moving copies the four values and leaves the source unchanged.
Interface::Interface(Interface&& other) : fx(other.fx), fy(other.fy), cx(other.cx), cy(other.cy) {}

Interface& Interface::operator=(const Interface& other) {
    fx = other.fx;
    fy = other.fy;
    cx = other.cx;
    cy = other.cy;
    return *this;
}

Interface& Interface::operator=(Interface&& other) {
    fx = other.fx;
    fy = other.fy;
    cx = other.cx;
    cy = other.cy;
    return *this;
}
#else
Interface::Interface() = default;
#endif
