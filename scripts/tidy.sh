#!/usr/bin/env bash
# clang-tidy (checks in .clang-tidy) over the project's own sources in a build's
# compile_commands.json. Exits non-zero when it has anything to say.
#
#   bash scripts/tidy.sh [build-dir] [source regex]
#   default: build-asan (the test command's tree), every source folder
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build-asan}"
filter="${2:-$root/(app|bench|desktop|engine|fuzz|platform|tables|tests)/}"

if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "== no compile_commands.json in $build: configuring and building it"
  cmake -S . -B "$build" -G Ninja >/dev/null
  # Generated sources (moc) must exist before clang-tidy can parse the files using them.
  cmake --build "$build" -j "${ZELVO_JOBS:-$(nproc)}"
fi

runner="$(command -v run-clang-tidy || command -v run-clang-tidy-14)"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# The compile database may come from g++: clang-tidy skips the options it does not know.
"$runner" -p "$build" -quiet -j "${ZELVO_JOBS:-$(nproc)}" \
  -extra-arg=-Wno-unknown-warning-option "$filter" >"$log" 2>/dev/null || true
grep -E '(warning|error):' "$log" | sort -u || true
count="$(grep -cE '(warning|error):' "$log" || true)"
if [[ "$count" != 0 ]]; then
  echo "== clang-tidy: $count findings"
  exit 1
fi
echo "== clang-tidy: clean"
