// A host that links libheadtally.so and uses only the public header.
#include <cstdio>
#include <vector>

#include "person_counter/interface.h"

namespace {

Interface* counter = Interface::CreateInterface();

}  // namespace

int main() {
    std::vector<unsigned short> frame(320 * 240, 0);
    int in = -1;
    int out = -1;
    for (int i = 0; i < 3; ++i) {
        in = out = -1;
        if (!counter->process(frame.data(), in, out) || in != 0 || out != 0) {
            std::fprintf(stderr, "empty frame %d: %d %d\n", i, in, out);
            return 1;
        }
    }
    std::printf("headtally linked: ok\n");
    return 0;
}
