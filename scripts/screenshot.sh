#!/usr/bin/env bash
# Takes a picture of the server's main window: runs varnex under a virtual X server (Xvfb) with
# the example treatment examples/public-goods.txt open, in a session folder of its own, answers
# the message that the treatment cannot start without its subjects, shows the toolbar and the
# status bar (View), and writes docs/main-window.png. Installs what it needs (scripts/install-deps.sh --screenshot) and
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
# A channel of its own, so that a server already running on this computer is not in the way;
# settings of its own, so that the window's size and place saved by an earlier run (the main
# window keeps them) do not move it off the picture.
(cd "$session" && DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$session/config" \
   "$varnex" /channel 57 \
   /TREATMENT public-goods.txt > "$session/varnex.log" 2>&1) &
varnex_pid=$!

# Waits until the main window and the message of the start are mapped; the message is
# answered, then View shows both bars (the frame starts without them).
for _ in $(seq 300); do
  if [ "$(DISPLAY=":$display" xwininfo -root -tree 2>/dev/null | grep -c '"Varnex": ("varnex"')" -ge 2 ]; then
    break
  fi
  sleep 0.1
done
sleep 1
export DISPLAY=":$display"
xdotool key Return
sleep 1
frame="$(xwininfo -root -tree | grep '"Varnex": ("varnex"' | grep '900x640' | awk '{print $1}' | head -1)"
xdotool windowfocus "$frame"
sleep 0.5
# View > Status Bar (the last entry), then View > Toolbar (the one before it).
for ups in 1 2; do
  xdotool key alt+v
  sleep 1
  for _ in $(seq "$ups"); do xdotool key Up; sleep 0.3; done
  xdotool key Return
  sleep 1
done
mkdir -p "$(dirname "$output")"
xwd -id "$frame" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$output"
echo "Wrote $output"
