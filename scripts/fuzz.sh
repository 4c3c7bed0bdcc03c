#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (ASan + UBSan) and runs each one
# for FUZZ_SECONDS (default 60) from a copy of its seed corpus. Exits non-zero
# when any harness finds a crash, a sanitizer report or a failed check; the
# input that did it is kept under build-fuzz/fuzz-runs/<harness>/.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

install_missing_packages clang-14 libclang-rt-14-dev

FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
BUILD_DIR="$REPO_ROOT/build-fuzz"
HARNESSES=(
  box_measurer
  person_counter_console
  person_counter_library
  volume_measurer
  frame_handler
  camera_api
)

CC=clang-14 CXX=clang++-14 cmake -S "$REPO_ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRANGEBENCH_FUZZ=ON -DRANGEBENCH_SANITIZE=ON -DRANGEBENCH_TESTS=OFF -DRANGEBENCH_BENCH=OFF \
  >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target $(printf 'fuzz_%s ' "${HARNESSES[@]}")

# No window is ever created; a GUI toolkit that insists on a display gets none.
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

RUNS="$BUILD_DIR/fuzz-runs"
rm -rf "$RUNS"
failed=()
for h in "${HARNESSES[@]}"; do
  dir="$RUNS/$h"
  mkdir -p "$dir/corpus" "$dir/work"
  cp "$REPO_ROOT/fuzz/corpus/$h/"* "$dir/corpus/"
  echo "== fuzz_$h: ${FUZZ_SECONDS}s"
  # The work folder takes what the harness writes (saved frames, PLY files).
  status=0
  (cd "$dir/work" && "$BUILD_DIR/fuzz/fuzz_$h" -max_total_time="$FUZZ_SECONDS" -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" \
    >"$dir/log" 2>&1) || status=$?
  grep -E "^#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec" "$dir/log" || true
  if [ "$status" -ne 0 ] || ls "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* >/dev/null 2>&1; then
    echo "fuzz_$h FAILED (exit $status); log: $dir/log"
    grep -E "ERROR|SUMMARY|runtime error|check failed" "$dir/log" | head -20 || true
    failed+=("$h")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "All fuzz harnesses ran clean."
