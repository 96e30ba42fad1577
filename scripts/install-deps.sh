#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any is missing, and
# generates the decimal-comma locale de_DE.UTF-8 that the tests of locale-independent numbers
# run under, when it is missing. With --fuzz also clang and its libFuzzer runtime, for the fuzz
# build (option VX_FUZZ). With --screenshot also the virtual X server and the tools that
# scripts/screenshot.sh uses to take a picture of the windows. With --bench also the Lua 5.4
# interpreter that CompiledEvaluatorBench runs the same program in (the benchmarks only).
set -euo pipefail

# Qt 6 Widgets for the windows (qt6-base-dev), and fonts for them: the offscreen platform that
# the widget tests run on draws text with fontconfig's fonts. The fonts of a Debian desktop are
# installed together (with fonts-noto-mono the system's fixed font is not of fixed pitch), so
# that the tests always meet the fonts a lab machine has. gdb writes the stacks of a test that
# hangs (scripts/stacks-on-timeout.sh). clang-format checks the sources' layout (scripts/format.sh).
# lld links the programs (CMakeLists.txt, VX_LLD).
packages=(cmake ninja-build g++ lld pkg-config libgtest-dev libgmock-dev libbenchmark-dev bison
          locales qt6-base-dev fonts-dejavu-core fonts-noto-mono fonts-liberation gdb
          clang-format)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-dev)
fi
if [ "${1:-}" = "--screenshot" ]; then
  packages+=(xvfb xauth x11-apps netpbm xdotool)
fi
if [ "${1:-}" = "--bench" ]; then
  packages+=(lua5.4)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# `locale -a` lists de_DE.UTF-8 as "de_DE.utf8". The locale is listed in /etc/locale.gen (so a
# later locale-gen, e.g. by an update of the locales package, keeps it) and generated.
if ! locale -a 2>/dev/null | grep -qx 'de_DE\.utf8'; then
  echo "Generating the locale de_DE.UTF-8"
  if ! grep -qx 'de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen > /dev/null
  fi
  $SUDO locale-gen
fi
