#!/usr/bin/env bash
# Installs what is missing, builds the release build of the server and starts it without
# windows in a fresh session folder under build/release/sessions, with the example treatment
# examples/public-goods.txt open (options go to the server and come after these).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_BUILD_TESTS=OFF
cmake --build build/release
mkdir -p build/release/sessions
session_dir="$(mktemp -d "$PWD/build/release/sessions/XXXXXX")"
examples="$PWD/examples"
cd "$session_dir"
exec ../../varnex /treatmentdir "$examples" /treatment public-goods.txt "$@"
