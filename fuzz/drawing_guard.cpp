// Stands in front of OpenCV's line, circle and putText for everything linked
// into a harness: a coordinate that came from a non-finite or out-of-range
// value (rounded to INT_MIN) or a text that spells one ("nan", "inf") fails
// the run; otherwise the call goes on to OpenCV.
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <opencv2/imgproc.hpp>
#include <string>

#include "fuzz/fuzz_support.h"

namespace {

// Looks up `mangled` with RTLD_NEXT, which skips this object and returns the next definition in
// lookup order. A miss ends the run through fuzz::fail instead of returning null to a caller that
// would jump to it.
template <typename Fn>
Fn next_definition(const char* mangled) {
    void* symbol = dlsym(RTLD_NEXT, mangled);
    if (symbol == nullptr) fuzz::fail("drawing call not found in OpenCV");
    return reinterpret_cast<Fn>(symbol);
}

// A coordinate equal to INT_MIN or INT_MAX on either axis ends the run, with `call` as the
// message.
void check_point(const cv::Point& p, const char* call) {
    if (p.x == INT_MIN || p.y == INT_MIN || p.x == INT_MAX || p.y == INT_MAX) fuzz::fail(call);
}

// Lower-cases a copy so that "NaN", "Inf" and "-INF" all match, while the message quotes the
// original text. The unsigned char parameter keeps tolower defined for bytes above 127.
void check_text(const std::string& text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos) {
        fuzz::fail(("non-finite value drawn as text: " + text).c_str());
    }
}

}  // namespace

namespace cv {

void line(InputOutputArray img, Point pt1, Point pt2, const Scalar& color, int thickness,
          int lineType, int shift) {
    using Fn = void (*)(InputOutputArray, Point, Point, const Scalar&, int, int, int);
    // Resolved only on the first call, since a function-local static is initialised once. The
    // mangled name must match this exact signature, or the lookup fails.
    static const Fn real = next_definition<Fn>(
        "_ZN2cv4lineERKNS_17_InputOutputArrayENS_6Point_IiEES4_RKNS_7Scalar_IdEEiii");
    check_point(pt1, "non-finite or out-of-range point reached cv::line");
    check_point(pt2, "non-finite or out-of-range point reached cv::line");
    // Reached only when both ends pass. The arguments go on unchanged.
    real(img, pt1, pt2, color, thickness, lineType, shift);
}

void circle(InputOutputArray img, Point center, int radius, const Scalar& color, int thickness,
            int lineType, int shift) {
    using Fn = void (*)(InputOutputArray, Point, int, const Scalar&, int, int, int);
    static const Fn real = next_definition<Fn>(
        "_ZN2cv6circleERKNS_17_InputOutputArrayENS_6Point_IiEEiRKNS_7Scalar_IdEEiii");
    check_point(center, "non-finite or out-of-range point reached cv::circle");
    // The radius gets the same INT_MIN/INT_MAX test as a coordinate.
    if (radius == INT_MIN || radius == INT_MAX) fuzz::fail("non-finite radius reached cv::circle");
    real(img, center, radius, color, thickness, lineType, shift);
}

void putText(InputOutputArray img, const String& text, Point org, int fontFace, double fontScale,
             Scalar color, int thickness, int lineType, bool bottomLeftOrigin) {
    using Fn =
        void (*)(InputOutputArray, const String&, Point, int, double, Scalar, int, int, bool);
    static const Fn real = next_definition<Fn>(
        "_ZN2cv7putTextERKNS_17_InputOutputArrayERKNSt7__cxx1112basic_stringIcSt11char_"
        "traitsIcESaIcEEENS_6Point_IiEEidNS_7Scalar_IdEEiib");
    check_point(org, "non-finite or out-of-range point reached cv::putText");
    // Checked after the origin, so a bad origin is reported first.
    check_text(text);
    real(img, text, org, fontFace, fontScale, color, thickness, lineType, bottomLeftOrigin);
}

}  // namespace cv
