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
folders="app|audio|bench|chords|compose|desktop|engine|fuzz|listener|metronome|modifier|platform|player|tables|tests|tools"

if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "== no compile_commands.json in $build: configuring and building it"
  cmake -S . -B "$build" -G Ninja >/dev/null
  # Generated sources (moc) must exist before clang-tidy can parse the files using them.
  cmake --build "$build" -j "${ZELVO_JOBS:-$(nproc)}"
fi

# A batched target's database entry is the batch file in the build tree, which includes the
# folder's sources: those entries count as the folder's.
build_dir="$(cd "$build" && pwd)"
filter="${2:-^($root|$build_dir)/($folders)/}"

runner="$(command -v run-clang-tidy || command -v run-clang-tidy-14)"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# The compile database may come from g++: clang-tidy skips the options it does not know.
"$runner" -p "$build" -quiet -j "${ZELVO_JOBS:-$(nproc)}" \
  -extra-arg=-Wno-unknown-warning-option "$filter" >"$log" 2>/dev/null || true
# run-clang-tidy colours what it prints; a header parsed from several files reports its
# findings once each time. A batch file includes its sources by design, so
# bugprone-suspicious-include there says nothing about them.
findings="$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '(warning|error):' |
  grep -vE '/Unity/unity_[0-9]+_cxx\.cxx:.*\[bugprone-suspicious-include\]' | sort -u || true)"
[[ -n "$findings" ]] && echo "$findings"
count="$(grep -c . <<<"$findings" || true)"
if [[ "$count" != 0 ]]; then
  echo "== clang-tidy: $count findings"
  exit 1
fi
echo "== clang-tidy: clean"
