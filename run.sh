#!/usr/bin/env bash
# Installs what is missing, builds the release build of the server and starts it without
# windows in a fresh session folder under build/release/sessions (options go to the server).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_BUILD_TESTS=OFF
cmake --build build/release
mkdir -p build/release/sessions
session_dir="$(mktemp -d "$PWD/build/release/sessions/XXXXXX")"
cd "$session_dir"
exec ../../varnex "$@"
