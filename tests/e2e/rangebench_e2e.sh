#!/usr/bin/env bash
# rangebench_e2e.sh PATH_TO_RANGEBENCH
set -u
exe="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$exe" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!

fail() {
  echo "FAIL: $*"
  echo "---- stdout"; head -n 40 "$work/out.txt"
  echo "---- stderr"; head -n 20 "$work/err.txt"
  kill "$pid" 2>/dev/null
  exit 1
}

win=""
for _ in $(seq 1 150); do
  win=$(xdotool search --onlyvisible --name '^depth_1$' 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  kill -0 "$pid" 2>/dev/null || fail "rangebench ended before its window appeared"
  sleep 0.1
done
[ -n "$win" ] || fail "no depth_1 window"
sleep 2
# A left click into the depth view selects a pixel, which is echoed.
xdotool mousemove --window "$win" 40 30 click 1
sleep 0.5

for _ in 1 2; do
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
  xdotool key --window "$win" Escape
  sleep 1
done
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "rangebench still runs after two ESC"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit code $status"

head -n 1 "$work/out.txt" | grep -qx "QuorvaleSDK Test Demo" || fail "no banner"
grep -q '^SDKVersion:' "$work/out.txt" || fail "no version line"
grep -q '^SN0:' "$work/out.txt" || fail "no serial number line"
grep -q '^read_instinsics: ' "$work/out.txt" || fail "no intrinsics line"
grep -Eq '^x:[0-9]+ y:[0-9]+$' "$work/out.txt" || fail "no clicked-point line"
[ "$(tail -n 1 "$work/out.txt")" = "StopStreaming Success" ] || fail "last line is not StopStreaming Success"
echo "rangebench ran, showed depth_1 and ended with exit code 0"
