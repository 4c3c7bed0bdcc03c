// Prints the block of every recorded case, as the build it is part of gives
// them: scripts/test.sh compares the plain pixel-loop build's blocks with
// the normal build's.
#include <iostream>

#include "tests/box_measure/recorded_cases.h"

int main() {
    std::cout << recorded::all_blocks();
    return std::cout.good() ? 0 : 1;
}
