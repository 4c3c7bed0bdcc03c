// A host that loads libheadtally.so at run time, finds the factory by its
// symbol and counts on a few 320x240 frames. It needs no OpenCV and no
// definitions beyond the public header.
#include <dlfcn.h>

#include <cstdio>
#include <vector>

#include "person_counter/interface.h"

namespace {

// The object belongs to the host for the whole run.
Interface* counter = nullptr;

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "libheadtally.so";
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    using Factory = Interface* (*)();
    auto create = reinterpret_cast<Factory>(dlsym(library, "_ZN9Interface15CreateInterfaceEv"));
    if (create == nullptr) {
        std::fprintf(stderr, "no factory: %s\n", dlerror());
        return 1;
    }
    counter = create();

    // Floor 2.6 m below the camera, a bright 0.9 m head disc in the middle.
    std::vector<unsigned short> frame(320 * 240);
    for (int frame_index = 0; frame_index < 5; ++frame_index) {
        for (int r = 0; r < 240; ++r) {
            for (int c = 0; c < 320; ++c) {
                const int dr = r - 120;
                const int dc = c - 160;
                frame[r * 320 + c] = dr * dr + dc * dc < 24 * 24 ? 900 : 2600;
            }
        }
        int in = -1;
        int out = -1;
        if (!counter->process(frame.data(), in, out) || in != 0 || out != 0) {
            std::fprintf(stderr, "frame %d: unexpected result %d %d\n", frame_index, in, out);
            return 1;
        }
    }
    int marked = 0;
    for (unsigned short v : frame) marked += v == 11 ? 1 : 0;
    if (marked == 0) {
        std::fprintf(stderr, "no head border marked\n");
        return 1;
    }
    std::printf("headtally via dlopen: ok, %d marker samples\n", marked);
    return 0;
}
