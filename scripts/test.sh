#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: once in the
# normal build (build/) and once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/; skip it with RANGEBENCH_SANITIZE_TESTS=0).
# In between, a third build (build-plain/) compiles the pixel loops without
# their AVX2 clones and runs the geometry and box measurer tests on them, so
# the plain code runs on an AVX2 machine too, and its recorded cases must
# equal the normal build's bit for bit. Every build treats a
# compiler warning as an error; a failing test is never rerun.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

install_missing_packages
configure_and_build "$REPO_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRANGEBENCH_WERROR=ON
ensure_display
export QT_QPA_PLATFORM=xcb

CTEST_ARGS=(--output-on-failure -j"$(nproc)")

echo "== tests"
(cd "$REPO_ROOT/build" && ctest "${CTEST_ARGS[@]}" --timeout 600)

echo "== pixel loops without their AVX2 clones"
plain="$REPO_ROOT/build-plain"
cmake -S "$REPO_ROOT" -B "$plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRANGEBENCH_WERROR=ON \
  -DRANGEBENCH_PIXEL_LOOP_CLONES=OFF -DRANGEBENCH_BENCH=OFF >/dev/null
cmake --build "$plain" -j"$(nproc)" --target geometry_tests box_measure_tests recorded_blocks \
  older_machine_guard person_counter_console_tests
if nm "$plain/geometry/libgeometry.a" | grep -E '\.(avx2|arch_)' >/dev/null; then
  echo "build-plain still has AVX2 or FMA clones of the pixel loops"
  exit 1
fi
# Every test of the shared math and of the box measurer: the equivalence
# tests compare the plain loops with the library calls and the plain
# reference search, and the recorded results hold the whole measurement.
"$plain/tests/geometry/geometry_tests" --gtest_brief=1
"$plain/tests/box_measure/box_measure_tests" --gtest_brief=1
# The same suites, and the console person counter whose view takes its grey
# levels from the plain loops, as on an older machine: the plain loops beside
# a library without its FMA, AVX and SSE4 paths, which the normal build's
# older-machine runs never reach, since its clones follow the processor.
(cd "$plain" && ctest "${CTEST_ARGS[@]}" --timeout 600 -R \
  '^older_machine\.(older_machine_guard|geometry_tests|box_measure_tests|person_counter_console_tests)$')
# The plain loops give every result bit for bit as the normal build's
# clones do, the recorded ones and all the others alike.
if ! cmp -s <("$REPO_ROOT/build/tests/box_measure/recorded_blocks") \
  <("$plain/tests/box_measure/recorded_blocks"); then
  echo "build-plain's recorded cases differ from build/'s:"
  diff <("$REPO_ROOT/build/tests/box_measure/recorded_blocks") \
    <("$plain/tests/box_measure/recorded_blocks") | head -n 40
  exit 1
fi
echo "build-plain gives the recorded cases bit for bit as build/ does"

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
