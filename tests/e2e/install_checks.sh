# shellcheck shell=bash
# Sourced by the install tests: a scratch folder $work removed on exit,
# fail MESSAGE (shows the end of $work/log), what each install component
# holds, and a short run of a rangebench on the stand-in camera.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  [ -f "$work/log" ] && tail -n 40 "$work/log"
  exit 1
}

# installed_files PREFIX: every file and link under PREFIX, sorted. The CMake
# package's per-configuration file is named after the build type; it reads
# CONFIG here.
installed_files() {
  find "$1" -mindepth 1 ! -type d -printf '%P\n' |
    sed 's/headtallyTargets-[a-z]*\.cmake$/headtallyTargets-CONFIG.cmake/' | LC_ALL=C sort
}

# headtally_files LIBDIR: what the headtally component installs.
headtally_files() {
  printf '%s\n' include/person_counter/interface.h \
    "$1/cmake/headtally/headtallyConfig.cmake" "$1/cmake/headtally/headtallyConfigVersion.cmake" \
    "$1/cmake/headtally/headtallyTargets-CONFIG.cmake" "$1/cmake/headtally/headtallyTargets.cmake" \
    "$1/libheadtally.so" "$1/libheadtally.so.1" "$1/libheadtally.so.1.0.0" \
    "$1/pkgconfig/headtally.pc" | LC_ALL=C sort
}

# runpath EXE: the run path written into EXE.
runpath() {
  readelf -d "$1" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p'
}

# loaded_camera_library EXE: the file the loader takes for EXE's camera library.
loaded_camera_library() {
  ldd "$1" | sed -n 's/^[[:space:]]*libQuorvaleSDK\.so => \(.*\) (0x[0-9a-f]*)$/\1/p'
}

# check_lists_simulated_camera EXE: starts EXE in $work/run with the stand-in's
# default camera, waits until it has listed the camera (its output reaches
# the file once the first measured frame flushes it), ends it and checks the
# first lines. The camera opens windows, so this needs the display the test
# run provides.
check_lists_simulated_camera() {
  local run="$work/run" pid listed=""
  rm -rf "$run"
  mkdir -p "$run" || fail "no folder $run"
  (cd "$run" && exec env -u LD_LIBRARY_PATH -u QUORVALE_SIM_DEVICES "$1" </dev/null >out.txt 2>err.txt) &
  pid=$!
  for _ in $(seq 1 600); do
    grep -qx 'HWVersion0:HW-1.0' "$run/out.txt" 2>/dev/null && listed=yes && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  cp "$run/out.txt" "$work/log" 2>/dev/null
  [ -n "$listed" ] || fail "$1 listed no camera (its stderr: $(head -c 400 "$run/err.txt"))"
  printf '%s\n' "QuorvaleSDK Test Demo" "SDKVersion:QuorvaleSDK-sim 1.0.0" "SN0:QV-SIM-0001" \
    "HWVersion0:HW-1.0" >"$work/expected_start"
  head -n 4 "$run/out.txt" | diff "$work/expected_start" - >"$work/log" ||
    fail "$1 started with other lines (< expected, > printed)"
}
