#!/usr/bin/env bash
# rangebench_e2e.sh PATH_TO_RANGEBENCH
set -u
exe="$1"
source "$(dirname "$0")/rangebench_session.sh"
enter_work_dir

"$exe" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!

fail() {
  echo "FAIL: $*"
  echo "---- stdout"; head -n 40 "$work/out.txt"
  echo "---- stderr"; head -n 20 "$work/err.txt"
  kill "$pid" 2>/dev/null
  exit 1
}

wait_for_window depth_1
sleep 2
# The resizable depth window opens showing its 640x480 picture whole.
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
[ "${geometry%x*}" -ge 640 ] && [ "${geometry#*x}" -ge 480 ] ||
  fail "depth_1 is ${geometry}, smaller than its 640x480 picture"
# A left click into the depth view selects a pixel, which is echoed.
xdotool mousemove --window "$win" 40 30 click 1
sleep 0.5

# Key v saves about 2 s of frames: every depth frame measured in that time
# must have a whole file of its own, not one file per second.
start=$(stat -c %s "$work/out.txt")
xdotool key --window "$win" v
sleep 2
xdotool key --window "$win" v
end=$(stat -c %s "$work/out.txt")
# Each depth frame of the stand-in scene prints its top-face plane once.
measured=$(tail -c +$((start + 1)) "$work/out.txt" | head -c $((end - start)) |
  grep -c '^last_ransac_equation')
# The second v takes effect on the program's next key poll, so frames can
# still arrive for a moment: wait for the folder to settle, then judge one
# listing, in which no side file may be left.
listing=""
for _ in $(seq 1 20); do
  sleep 0.25
  now=$(find "$work/depth" -type f -printf '%f %s\n' 2>/dev/null | sort)
  [ -n "$now" ] && [ "$now" = "$listing" ] && break
  listing=$now
done
saved=$(printf '%s\n' "$listing" | grep -c . || true)
named=$(printf '%s\n' "$listing" | grep -Ec '^2_640x480-depth_[0-9]+(_[0-9]+)?\.raw 614400$' || true)
[ "$measured" -ge 10 ] || fail "only $measured depth frames measured while saving"
[ "$named" -eq "$saved" ] || fail "$((saved - named)) of $saved depth files misnamed or not whole"
slack=$((measured / 5 > 5 ? measured / 5 : 5))
[ $((saved - measured)) -le "$slack" ] && [ $((measured - saved)) -le "$slack" ] ||
  fail "$saved depth files for $measured depth frames measured while saving"
grep -q 'save_raw_frame failed' "$work/err.txt" && fail "a save failed"

end_with_two_esc

head -n 1 "$work/out.txt" | grep -qx "QuorvaleSDK Test Demo" || fail "no banner"
grep -q '^SDKVersion:' "$work/out.txt" || fail "no version line"
grep -q '^SN0:' "$work/out.txt" || fail "no serial number line"
grep -q '^read_instinsics: ' "$work/out.txt" || fail "no intrinsics line"
grep -Eq '^x:[0-9]+ y:[0-9]+$' "$work/out.txt" || fail "no clicked-point line"
[ "$(tail -n 1 "$work/out.txt")" = "StopStreaming Success" ] || fail "last line is not StopStreaming Success"
echo "rangebench ran, showed depth_1, saved $saved depth files for $measured frames and ended with exit code 0"
