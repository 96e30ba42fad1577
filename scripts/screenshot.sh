#!/usr/bin/env bash
# Takes a picture of the server's main window: runs varnex under a virtual X server (Xvfb) with
# the example treatment examples/public-goods.txt open, in a session folder of its own, and
# writes docs/main-window.png. Installs what it needs (scripts/install-deps.sh --screenshot) and
# builds the release program when it is missing (VARNEX=path takes another build's program).
#   scripts/screenshot.sh [output.png]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
output="${1:-$root/docs/main-window.png}"
bash "$root/scripts/install-deps.sh" --screenshot

varnex="${VARNEX:-$root/build/release/varnex}"
if [ ! -x "$varnex" ]; then
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DVX_BUILD_TESTS=OFF
  cmake --build "$root/build/release" -j 3 --target varnex
fi

session="$(mktemp -d)"
# The server goes with its display (a question of the quit path would wait on the display).
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "${varnex_pid:-}" ] && kill "$varnex_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$session"
}
trap cleanup EXIT

# A free display number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 900x640x24 -nolisten tcp &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done

cp "$root/examples/public-goods.txt" "$session/"
# A channel of its own, so that a server already running on this computer is not in the way.
(cd "$session" && DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$varnex" /channel 57 \
   /TREATMENT public-goods.txt > "$session/varnex.log" 2>&1) &
varnex_pid=$!

# Waits until the main window is mapped, then a moment for it to paint.
for _ in $(seq 100); do
  if DISPLAY=":$display" xwininfo -root -tree 2>/dev/null | grep -q '"Varnex"'; then
    break
  fi
  sleep 0.1
done
sleep 1
mkdir -p "$(dirname "$output")"
DISPLAY=":$display" xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$output"
echo "Wrote $output"
