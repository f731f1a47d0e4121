#!/usr/bin/env bash
# The real program on a virtual X display, in a temporary home with Chinese chosen. Two scenarios:
#
#   single-instance    1. the first launch paints its first frame (the program's LUMARC_FIRST_FRAME seam
#                         reports it);
#                      2. a second launch is refused within seconds: its message on the standard error, its
#                         message box shown, a non-zero status;
#                      3. the first launch is still running, and the data root it made is private to the user.
#   blocked-data-root  a file stands where the data root belongs: the launch is refused with a message and a
#                      non-zero status, and the file is left as it was.
#
# Usage: real-program.sh <path of the lumarc program> <scenario>
set -euo pipefail

program=$1
scenario=$2
if [ -z "${LUMARC_UNDER_XVFB:-}" ]; then
  export LUMARC_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

scratch=$(mktemp -d)
first=""
cleanup() {
  if [ -n "$first" ] && kill -0 "$first" 2>/dev/null; then
    kill "$first"
    wait "$first" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  for log in "$scratch"/*.out "$scratch"/*.err; do
    [ -f "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
  done
  exit 1
}

home=$scratch/home
mkdir -p "$home/.config/Lumarc"
printf '[General]\napp.language=zh-Hans\n' > "$home/.config/Lumarc/Lumarc.ini"
export HOME=$home LUMARC_HOME=$home CODEX_HOME=$home/.codex CLAUDE_CONFIG_DIR=$home/.claude \
  XDG_CONFIG_HOME=$home/.config QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR

painted="lumarc: first frame painted"
refusal="鸾匣已在运行，请使用已经打开的窗口。"

# Runs a launch that must be refused: the message box shows (and closes itself through the seam), something is
# said on the standard error, and the status is neither 0 nor the time limit's.
refused_launch() {
  local name=$1
  status=0
  LUMARC_FIRST_FRAME=close timeout 20 "$program" > "$scratch/$name.out" 2> "$scratch/$name.err" || status=$?
  [ "$status" -ne 0 ] || fail "the $name launch was not refused (status 0)"
  [ "$status" -ne 124 ] || fail "the $name launch did not end within 20 s"
  grep -qF "$painted" "$scratch/$name.out" || fail "the $name launch showed no message box"
  grep -q . "$scratch/$name.err" || fail "the $name launch said nothing on the standard error"
}

if [ "$scenario" = blocked-data-root ]; then
  printf 'not a folder\n' > "$home/.ombrel"
  refused_launch blocked
  grep -qF "鸾匣无法使用数据文件夹 $home/.ombrel" "$scratch/blocked.err" || fail "the refusal did not name the data folder"
  [ "$(cat "$home/.ombrel")" = "not a folder" ] || fail "the file in the data root's place was changed"
  echo "launch refused with status $status; the file in the data root's place is unchanged"
  exit 0
fi
[ "$scenario" = single-instance ] || fail "unknown scenario $scenario"

LUMARC_FIRST_FRAME=report "$program" > "$scratch/first.out" 2> "$scratch/first.err" &
first=$!
for _ in $(seq 1 300); do
  grep -qF "$painted" "$scratch/first.out" && break
  kill -0 "$first" 2>/dev/null || fail "the first launch ended before painting"
  sleep 0.1
done
grep -qF "$painted" "$scratch/first.out" || fail "the first launch painted no frame within 30 s"

refused_launch second
grep -qF "$refusal" "$scratch/second.err" || fail "the second launch did not say why it was refused"

kill -0 "$first" 2>/dev/null || fail "the first launch ended when the second was refused"
mode=$(stat -c %a "$home/.ombrel")
[ "$mode" = "700" ] || fail "the data root has mode $mode, not 700"
echo "first launch running and painted; second launch refused with status $status"
