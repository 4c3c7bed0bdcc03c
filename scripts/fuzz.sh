#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (ASan + UBSan) and runs each one
# for FUZZ_SECONDS (default 60) from a copy of its seed corpus. Exits non-zero
# when any harness finds a crash, a sanitizer report or a failed check; the
# input that did it is kept under build-fuzz/fuzz-runs/<harness>/. The
# harnesses run side by side (FUZZ_JOBS, default one less than the cores).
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

# run_harness NAME: one harness for FUZZ_SECONDS; its exit status says
# whether it stayed clean.
run_harness() {
  local h="$1" dir="$RUNS/$1" status=0
  mkdir -p "$dir/corpus" "$dir/work"
  cp "$REPO_ROOT/fuzz/corpus/$h/"* "$dir/corpus/"
  # The work folder takes what the harness writes (saved frames, PLY files).
  (cd "$dir/work" && "$BUILD_DIR/fuzz/fuzz_$h" -max_total_time="$FUZZ_SECONDS" -timeout=10 \
    -rss_limit_mb=4096 -max_len=1024 -print_final_stats=1 -artifact_prefix="$dir/" \
    "$dir/corpus" >"$dir/log" 2>&1) || status=$?
  if [ "$status" -eq 0 ] && ! ls "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* \
    >/dev/null 2>&1; then
    return 0
  fi
  return 1
}

# Each harness is single-threaded: run as many side by side as there are
# cores to spare, at most all of them.
JOBS="${FUZZ_JOBS:-$(($(nproc) > 1 ? $(nproc) - 1 : 1))}"
declare -A pids=()
failed=()
for h in "${HARNESSES[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do sleep 1; done
  echo "== fuzz_$h: ${FUZZ_SECONDS}s"
  run_harness "$h" &
  pids[$h]=$!
done
for h in "${HARNESSES[@]}"; do
  status=0
  wait "${pids[$h]}" || status=$?
  dir="$RUNS/$h"
  echo "-- fuzz_$h: $(grep -E "^#[0-9]+[[:space:]]+DONE" "$dir/log" | sed 's/ rss:.*//' || true)"
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$h FAILED; log: $dir/log"
    grep -E "ERROR|SUMMARY|runtime error|check failed|Test unit written" "$dir/log" | head -20 || true
    failed+=("$h")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "All fuzz harnesses ran clean."
