#!/usr/bin/env bash
# Builds Release and runs every benchmark program, then prints one table of
# per-frame medians and the peak memory of rangebench streaming one simulated
# device for ten seconds. BENCH_REPETITIONS (default 5) sets the repetitions;
# every program runs pinned to the core BENCH_CPU (default the last one).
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
for exe in $(find "$build/bench" -type f -executable -name '*_bench' | sort); do
  name=$(basename "$exe")
  echo "running $name" >&2
  (cd "$results" && taskset -c "$cpu" "$exe" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
     --benchmark_format=json --benchmark_out="$results/$name.json" --benchmark_out_format=json \
     >/dev/null 2>&1) || echo "$name failed" >&2
done

# Peak memory: rangebench streaming the default device for ten seconds.
peak_kb="n/a"
mem_dir=$(mktemp -d)
(
  cd "$mem_dir"
  /usr/bin/time -v -o "$mem_dir/time.txt" "$build/rangebench" >/dev/null 2>&1 &
  sleep 10
  for w in $(xdotool search --onlyvisible --name '^depth_1$' 2>/dev/null | head -n 1); do
    xdotool key --window "$w" Escape 2>/dev/null; sleep 1; xdotool key --window "$w" Escape 2>/dev/null
  done
  wait || true
) || true
if [ -f "$mem_dir/time.txt" ]; then
  peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$mem_dir/time.txt")
fi
rm -rf "$mem_dir"

python3 - "$results" "$peak_kb" "$(nproc)" <<'PY'
import json, os, sys

results, peak_kb, cores = sys.argv[1], sys.argv[2], sys.argv[3]
medians = {}
for f in sorted(os.listdir(results)):
    if not f.endswith(".json"):
        continue
    program = f[:-5]
    with open(os.path.join(results, f)) as fh:
        data = json.load(fh)
    for b in data.get("benchmarks", []):
        if b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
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
for label, program, names in summary:
    v = find(program, *names)
    print(f"| {label} | {'n/a' if v is None else f'{v:.3f} ms'} |")
print(f"| peak memory, rangebench streaming one device for 10 s | {peak_kb} kB |")
print()
print("All benchmarks (median real time):")
for (program, name), v in sorted(medians.items()):
    print(f"  {program:32s} {name:45s} {v:10.3f} ms")
PY
