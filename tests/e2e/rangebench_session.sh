# Sourced by the end-to-end scripts that drive rangebench through its
# windows. They set $pid to the running program and define fail().

# enter_work_dir: makes a fresh folder $work, removed on exit, and enters it.
enter_work_dir() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work" || exit 1
}

# wait_for_window NAME: sets $win to the visible window NAME once it appears.
wait_for_window() {
  win=""
  for _ in $(seq 1 150); do
    win=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$win" ] && return
    kill -0 "$pid" 2>/dev/null || fail "rangebench ended before its window appeared"
    sleep 0.1
  done
  fail "no $1 window"
}

# end_with_two_esc: ends the program by ESC twice into $win and checks that it
# exits with code 0.
end_with_two_esc() {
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
  local status=$?
  [ "$status" -eq 0 ] || fail "exit code $status"
}
