#!/usr/bin/env bash
# Formats the C++ sources of src/, tests/, bench/ and fuzz/ with the project's .clang-format.
# With --check it changes nothing and fails, naming the files, when a file is not formatted; the
# test run calls it so (test Format.Clean).
# The style's output differs between major versions of clang-format, so both run with the version
# the code is formatted with (14, the clang-format of Debian 12, which scripts/install-deps.sh
# installs); with any other version the check is skipped (exit 77) and formatting refused.
# MessageTexts.cpp is generated from MessageTexts.utf8 and left as the generator writes it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
want=14
cf=""
for c in "clang-format-$want" clang-format; do
  if command -v "$c" > /dev/null 2>&1 && "$c" --version | grep -q "version $want\."; then
    cf="$c"
    break
  fi
done
if [ -z "$cf" ]; then
  echo "clang-format $want is not installed: the sources are not checked"
  exit 77
fi
cd "$root"
mapfile -t files < <(find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) \
                       ! -name MessageTexts.cpp | sort)
if [ "${1:-}" = "--check" ]; then
  if ! out="$("$cf" --dry-run --Werror "${files[@]}" 2>&1)"; then
    echo "Not formatted (run scripts/format.sh):"
    printf '%s\n' "$out" | grep -o '^[^:]*\.\(cpp\|h\):' | tr -d : | sort -u | sed 's/^/  /'
    exit 1
  fi
  echo "${#files[@]} files formatted"
else
  "$cf" -i "${files[@]}"
fi
