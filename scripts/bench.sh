#!/usr/bin/env bash
# Builds Release and runs every benchmark program, then prints one table of
# per-frame medians and the peak memory of rangebench streaming one simulated
# device for ten seconds. BENCH_REPETITIONS (default 5) sets the repetitions;
# every program runs pinned to the core BENCH_CPU (default the last one).
# A benchmark program that fails or outlives BENCH_TIMEOUT seconds (default
# 900), a depth window that does not appear within BENCH_WINDOW_TIMEOUT
# seconds (default 60) or a rangebench that does not end after two ESC is
# reported, shown as "failed" in the table, and makes the exit status 1.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

install_missing_packages python3 time
build="$REPO_ROOT/build-release"
configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DRANGEBENCH_TESTS=OFF
ensure_display
export QT_QPA_PLATFORM=xcb

results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"
reps="${BENCH_REPETITIONS:-5}"
cpu="${BENCH_CPU:-$(( $(nproc) - 1 ))}"
bench_timeout="${BENCH_TIMEOUT:-900}"
window_timeout="${BENCH_WINDOW_TIMEOUT:-60}"
failed=()

for exe in $(find "$build/bench" -type f -executable -name '*_bench' | sort); do
  name=$(basename "$exe")
  echo "running $name" >&2
  status=0
  (cd "$results" && timeout -k 10 "$bench_timeout" taskset -c "$cpu" "$exe" --benchmark_repetitions="$reps" \
     --benchmark_report_aggregates_only=true --benchmark_out="$results/$name.json" \
     --benchmark_out_format=json >"$results/$name.log" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    [ "$status" -eq 124 ] && why="timed out after ${bench_timeout}s" || why="exit status $status"
    echo "$name failed ($why); its output:" >&2
    tail -n 20 "$results/$name.log" >&2
    rm -f "$results/$name.json"
    failed+=("$name")
  fi
done

# Peak memory: rangebench streaming the default device for ten seconds. The
# whole run is bounded, so a window that never appears cannot stall it.
peak_kb=""
mem_dir=$(mktemp -d)
cd "$mem_dir"
/usr/bin/time -v -o "$mem_dir/time.txt" timeout -k 5 $((window_timeout + 30)) "$build/rangebench" \
  >"$mem_dir/out.txt" 2>&1 &
mem_pid=$!
cd "$REPO_ROOT"
win=""
for _ in $(seq 1 $((window_timeout * 10))); do
  win=$(xdotool search --onlyvisible --name '^depth_1$' 2>/dev/null | head -n 1 || true)
  [ -n "$win" ] || ! kill -0 "$mem_pid" 2>/dev/null && break
  sleep 0.1
done
if [ -z "$win" ]; then
  echo "rangebench showed no depth_1 window within ${window_timeout}s; its output:" >&2
  failed+=("rangebench (no depth window)")
  # timeout hands the signal on to rangebench.
  kill $(pgrep -P "$mem_pid") 2>/dev/null || true
else
  sleep 10
  for _ in 1 2; do
    xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
    xdotool key --window "$win" Escape >/dev/null 2>&1 || true
    sleep 1
  done
fi
mem_status=0
wait "$mem_pid" || mem_status=$?
if [ -n "$win" ] && [ "$mem_status" -ne 0 ]; then
  echo "rangebench did not end cleanly after two ESC (exit status $mem_status); its output:" >&2
  failed+=("rangebench (exit status $mem_status)")
fi
if [ "$mem_status" -ne 0 ] || [ -z "$win" ]; then
  tail -n 20 "$mem_dir/out.txt" >&2 || true
elif [ -f "$mem_dir/time.txt" ]; then
  peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$mem_dir/time.txt")
fi
rm -rf "$mem_dir"

table_status=0
python3 - "$results" "$peak_kb" "$(nproc)" "$reps" <<'PY' || table_status=$?
import json, os, sys

results, peak_kb, cores, reps = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
medians = {}
broken = []
for f in sorted(os.listdir(results)):
    if not f.endswith(".json"):
        continue
    program = f[:-5]
    try:
        with open(os.path.join(results, f)) as fh:
            data = json.load(fh)
    except (OSError, ValueError) as e:
        broken.append(f"{program}: unreadable results ({e})")
        continue
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            broken.append(f"{program} {b.get('run_name', b.get('name'))}: {b.get('error_message', 'error')}")
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        # One repetition has no aggregates: its only run is the median.
        if b.get("aggregate_name") == "median" or (reps == 1 and b.get("run_type") == "iteration"):
            medians[(program, b["run_name"])] = b["real_time"] * scale

def find(program, *names):
    for n in names:
        if (program, n) in medians:
            return medians[(program, n)]
    return None

summary = [
    ("box preparation (prepare_depth_frame)", "box_measure_bench", ["BM_PrepareDepthFrame"]),
    ("box preparation + back-projection (depth_to_points)", "box_measure_bench", ["BM_PrepareAndBackProject"]),
    ("box measurement, whole (prepare + measure_box), the stand-in camera's scene", "box_whole_bench", ["BM_WholeFrameCameraScene"]),
    ("box measurement, whole, straight-down scene", "box_whole_bench", ["BM_WholeFrameStraightDown"]),
    ("box measurement, whole, table of 16 varied scenes", "box_whole_bench", ["BM_WholeFrameSceneTable"]),
    ("box measurement, whole, 2nd and 3rd frame of a fresh measurer", "box_whole_bench", ["BM_FreshMeasurerSecondAndThirdFrames/manual_time"]),
    ("box measurement, whole, first frame of a fresh measurer", "box_whole_bench", ["BM_FreshMeasurerFirstFrame/manual_time"]),
    ("ransacPlaneFitting, full grid (19,200 points, 100 candidates)", "box_measure_bench", ["BM_RansacPlaneFittingFullGrid"]),
    ("person counter, console profile, 0 persons", "person_counter_console_bench", ["BM_process/persons:0"]),
    ("person counter, console profile, 4 persons", "person_counter_console_bench", ["BM_process/persons:4"]),
    ("person counter, library profile, 0 persons", "person_counter_library_bench", ["BM_process/persons:0"]),
    ("person counter, library profile, 4 persons", "person_counter_library_bench", ["BM_process/persons:4"]),
    ("person counter, console profile, 4 walkers", "person_counter_console_bench", ["BM_ProcessFourWalkers"]),
    ("person counter, library profile, 4 walkers", "person_counter_library_bench", ["BM_ProcessFourWalkers"]),
    ("volume measurement (process_frame, measuring, 320x240)", "ground_volume_bench", ["BM_ProcessFrameMeasuring"]),
    ("frame handler on a 640x480 depth frame set", "frontend_bench", ["BM_DepthFrameSet"]),
]
print(f"Per-frame medians, Release build, {cores} cores, pinned to one core")
print()
print("| stage | median per frame |")
print("|---|---|")
missing = 0
for label, program, names in summary:
    v = find(program, *names)
    missing += v is None
    print(f"| {label} | {'failed' if v is None else f'{v:.3f} ms'} |")
print(f"| peak memory, rangebench streaming one device for 10 s | {peak_kb + ' kB' if peak_kb else 'failed'} |")
print()
print("All benchmarks (median real time):")
for (program, name), v in sorted(medians.items()):
    print(f"  {program:32s} {name:45s} {v:10.3f} ms")
for line in broken:
    print(f"failed: {line}")
sys.exit(1 if missing or broken or not peak_kb else 0)
PY

if [ ${#failed[@]} -ne 0 ] || [ "$table_status" -ne 0 ]; then
  echo "Benchmark run incomplete; failed: ${failed[*]:-see the table}" >&2
  exit 1
fi
