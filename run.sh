#!/usr/bin/env bash
# Installs what is missing, builds the release build of the server and starts a session without
# windows in a fresh session folder under build/release/sessions: the example launcher
# examples/launcher.txt starts at once and launches the example treatments for the clients that
# connect (options go to the server and come after these).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_BUILD_TESTS=OFF
cmake --build build/release
mkdir -p build/release/sessions
session_dir="$(mktemp -d "$PWD/build/release/sessions/XXXXXX")"
examples="$PWD/examples"
cd "$session_dir"
exec ../../varnex --headless /treatmentdir "$examples" /treatment launcher.txt "$@"
