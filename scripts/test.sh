#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: once in the
# normal build (build/) and once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/; skip it with RANGEBENCH_SANITIZE_TESTS=0).
# Every build treats a compiler warning as an error; a failing test is never
# rerun.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

install_missing_packages
configure_and_build "$REPO_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRANGEBENCH_WERROR=ON
ensure_display
export QT_QPA_PLATFORM=xcb

CTEST_ARGS=(--output-on-failure -j"$(nproc)")

echo "== tests"
(cd "$REPO_ROOT/build" && ctest "${CTEST_ARGS[@]}" --timeout 600)

if [ "${RANGEBENCH_SANITIZE_TESTS:-1}" != "0" ]; then
  echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  configure_and_build "$REPO_ROOT/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRANGEBENCH_SANITIZE=ON -DRANGEBENCH_BENCH=OFF -DRANGEBENCH_WERROR=ON
  # The GUI toolkit's desktop libraries keep a few allocations for the life of
  # the process; those leaks are suppressed, every other report fails the run.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS="suppressions=$REPO_ROOT/tests/lsan.supp:print_suppressions=0"
  (cd "$REPO_ROOT/build-asan" && ctest "${CTEST_ARGS[@]}" --timeout 900)
fi
