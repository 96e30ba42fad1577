#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer and UBSan) and runs every
# test, then builds the test programs of the threaded code with ThreadSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh

# A warning in the program's own sources fails the build (VX_WERROR).
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_BUILD_TESTS=ON \
      -DVX_WERROR=ON
cmake --build build/test
# Every test runs once: one that fails, or hangs and is ended at its bound, fails the run, and
# CTest names it at the end.
(cd build/test && ctest --output-on-failure --timeout 900 -j "$(nproc)")

# The test folders are chosen by VX_TSAN_TESTS in CMakeLists.txt; each program runs whole.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_TSAN=ON -DVX_BUILD_TESTS=ON
cmake --build build/tsan --target vx_tsan_tests
(cd build/tsan && ctest --output-on-failure --timeout 900 -j "$(nproc)")
