// Person counter: public interface.
//
// One source, two profiles. The console profile (640x480, with drawing and a
// view image) is selected by defining PERSON_COUNTER_CONSOLE; without it the
// header describes the library profile (320x240) that libheadtally.so offers,
// so a host includes this file as it stands and links -lheadtally.
//
// The object returned by CreateInterface belongs to the caller. There is no
// virtual destructor and no release operation: the counter is meant to live
// for the whole run of its host.
#pragma once

#if defined(PERSON_COUNTER_CONSOLE)
#include <opencv2/core.hpp>
#endif

// Symbols a host may bind to keep default visibility even when the library is
// built with hidden visibility.
#define PERSON_COUNTER_API __attribute__((visibility("default")))

class PERSON_COUNTER_API Interface {
public:
    static Interface* CreateInterface();

#if defined(PERSON_COUNTER_CONSOLE)
    // Hands one 640x480 depth frame (millimetres) to the counter. `in` and
    // `out` receive this frame's upward and downward counts; `view` receives
    // an 8-bit image of the frame with the running totals.
    virtual bool process(unsigned short* depth, int& in, int& out, cv::Mat& view) = 0;

    Interface();
    Interface(const Interface& other);
    Interface(Interface&& other);
    Interface& operator=(const Interface& other);
    Interface& operator=(Interface&& other);

    // Camera focal lengths and principal point in pixels; the caller writes
    // them once the camera is known.
    int fx;
    int fy;
    int cx;
    int cy;
#else
    // Hands one 320x240 depth frame (millimetres) to the counter. The frame
    // receives the marker value 11 along the border of every head found.
    virtual bool process(unsigned short* depth, int& in, int& out) = 0;

protected:
    // Defined in the library so that the interface's virtual table is emitted
    // (and exported) there; the constructor itself stays internal.
    __attribute__((visibility("hidden"))) Interface();
#endif
};
