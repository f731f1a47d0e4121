#!/usr/bin/env bash
# The real program on a virtual X display, in a temporary home with Chinese chosen:
#   1. the first launch paints its first frame (the program's LUMARC_FIRST_FRAME seam reports it);
#   2. a second launch is refused within seconds: its message on the standard error, its message box shown,
#      a non-zero status;
#   3. the first launch is still running, and the data root it made is private to the user.
# Usage: single-instance.sh <path of the lumarc program>
set -euo pipefail

program=$1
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

LUMARC_FIRST_FRAME=report "$program" > "$scratch/first.out" 2> "$scratch/first.err" &
first=$!
for _ in $(seq 1 300); do
  grep -qF "$painted" "$scratch/first.out" && break
  kill -0 "$first" 2>/dev/null || fail "the first launch ended before painting"
  sleep 0.1
done
grep -qF "$painted" "$scratch/first.out" || fail "the first launch painted no frame within 30 s"

status=0
LUMARC_FIRST_FRAME=close timeout 20 "$program" > "$scratch/second.out" 2> "$scratch/second.err" || status=$?
[ "$status" -ne 0 ] || fail "the second launch was not refused (status 0)"
[ "$status" -ne 124 ] || fail "the second launch did not end within 20 s"
grep -qF "$refusal" "$scratch/second.err" || fail "the second launch did not say why it was refused"
grep -qF "$painted" "$scratch/second.out" || fail "the second launch showed no message box"

kill -0 "$first" 2>/dev/null || fail "the first launch ended when the second was refused"
mode=$(stat -c %a "$home/.ombrel")
[ "$mode" = "700" ] || fail "the data root has mode $mode, not 700"
echo "first launch running and painted; second launch refused with status $status"
