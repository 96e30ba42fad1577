#!/usr/bin/env bash
# Installs what is missing and builds the release build of the server.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_BUILD_TESTS=OFF
cmake --build build/release
if [ -x build/release/varnex ]; then
  exec build/release/varnex "$@"
else
  echo "The server program is not built yet; the libraries were built in build/release."
fi
