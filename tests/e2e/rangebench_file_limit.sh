#!/usr/bin/env bash
# rangebench_file_limit.sh PATH_TO_RANGEBENCH
# Under a file-size limit smaller than one frame, key v makes every save fail
# with EFBIG: rangebench reports each dropped frame as "File too large",
# streams on, leaves no file behind and ends with exit code 0.
set -u
exe="$1"
source "$(dirname "$0")/rangebench_session.sh"
enter_work_dir

# The limit (100 blocks of 1024 bytes; a 640x480 frame takes 600) holds for
# rangebench alone: its output reaches the files through pipes, written by
# processes without the limit.
mkfifo out.fifo err.fifo
cat out.fifo >out.txt &
out_reader=$!
cat err.fifo >err.txt &
err_reader=$!
(ulimit -f 100 && exec "$exe") >out.fifo 2>err.fifo &
pid=$!

fail() {
  echo "FAIL: $*"
  echo "---- stdout"; head -n 20 out.txt
  echo "---- stderr"; head -n 20 err.txt
  kill "$pid" 2>/dev/null
  exit 1
}

wait_for_window depth_1
sleep 1

xdotool key --window "$win" v
sleep 2
xdotool key --window "$win" v
sleep 1
kill -0 "$pid" 2>/dev/null || fail "rangebench ended while saving under the limit"
# Streaming goes on: the box is still measured after the failures.
before=$(grep -c '^last_ransac_equation' out.txt)
sleep 1
after=$(grep -c '^last_ransac_equation' out.txt)
[ "$after" -gt "$before" ] || fail "no depth frame measured after the failed saves"

end_with_two_esc
wait "$out_reader" "$err_reader"

# Every report names a depth file and the reason; the counts add up to the
# frames of a good part of the two seconds (the stand-in delivers 30 per
# second).
line='^save_raw_frame failed: '"$work"'/depth/2_640x480-depth_[0-9]+(_[0-9]+)?\.raw: File too large'
reports=$(grep -c '^save_raw_frame failed' err.txt)
[ "$reports" -ge 1 ] || fail "no save failure reported"
matching=$(grep -Ec "$line( \([0-9]+ frames dropped since the last report\))?\$" err.txt)
[ "$matching" -eq "$reports" ] || fail "$((reports - matching)) reports of another form"
dropped=$(awk -F'[()]' '{ n = 1; if (NF > 1) { split($2, words, " "); n = words[1] } s += n }
  END { print s + 0 }' err.txt)
[ "$dropped" -ge 10 ] || fail "only $dropped dropped frames reported"
left=$(find "$work/depth" -type f | wc -l)
[ "$left" -eq 0 ] || fail "$left files left in depth/"
echo "rangebench reported $dropped frames dropped under the file-size limit in $reports lines and ended with exit code 0"
