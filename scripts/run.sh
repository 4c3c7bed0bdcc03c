#!/usr/bin/env bash
# Installs what is missing, builds, and runs rangebench on the simulated camera.
# With a display it is interactive. Without one it runs under Xvfb for a few
# seconds, saves a screenshot of each window into demo/, sends ESC twice and
# prints what the program wrote to the console.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

install_missing_packages
configure_and_build "$REPO_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$REPO_ROOT/build/rangebench"
fi

ensure_display
export QT_QPA_PLATFORM=xcb
demo="$REPO_ROOT/demo"
mkdir -p "$demo"
log="$demo/console.txt"
cd "$demo"
"$REPO_ROOT/build/rangebench" >"$log" 2>&1 &
pid=$!

# Let it open its windows and stream for a while.
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
  sleep 0.1
done
sleep "${RANGEBENCH_DEMO_SECONDS:-5}"

windows=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true)
for w in $windows; do
  name=$(xdotool getwindowname "$w" 2>/dev/null | tr -c 'A-Za-z0-9_\n' '_')
  [ -n "$name" ] || continue
  import -window "$w" "$demo/$name.png" 2>/dev/null && echo "screenshot: demo/$name.png"
done

# ESC ends the main loop; the second ESC ends the program.
first=$(echo "$windows" | head -n 1)
for _ in 1 2; do
  if [ -n "$first" ]; then
    xdotool windowactivate --sync "$first" >/dev/null 2>&1 || true
    xdotool key --window "$first" Escape >/dev/null 2>&1 || true
  fi
  sleep 1
done

status=0
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "rangebench did not end after two ESC; stopping it"
  kill "$pid" 2>/dev/null || true
  status=1
fi
wait "$pid" || status=$?
echo "---- console output (demo/console.txt) ----"
head -n 60 "$log"
echo "---- rangebench exited with $status ----"
exit "$status"
