#include <csignal>

#include "frontend/app.h"

int main() {
    // Past a file-size limit a write must fail (EFBIG, reported like any
    // failed save) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    return run_rangebench();
}
