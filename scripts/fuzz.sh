#!/usr/bin/env bash
# Runs every libFuzzer target for a while (clang, AddressSanitizer + UBSan) in build-fuzz.
# Each target tries inputs up to its own -max_len, above the largest file its reader takes
# (fuzz/FuzzMaxLen.h), seeded with whole files from fuzz/corpus/<name>/.
# New inputs go to build-fuzz/corpus/<name>/; copy the ones worth keeping into
# fuzz/corpus/<name>/ (small, real files first). Crashes land in build-fuzz/.
#
#   bash scripts/fuzz.sh [seconds per target, default 60] [target name, e.g. tbl]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
only="${2:-}"

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELVO_FUZZ=ON -DZELVO_TESTS=OFF -DZELVO_BENCH=OFF -DZELVO_GUI=OFF \
  "-DZELVO_SANITIZE=address;undefined" >/dev/null
cmake --build build-fuzz -j "${ZELVO_JOBS:-$(nproc)}" --target fuzzers

for exe in build-fuzz/fuzz/fuzz_*; do
  [[ -x "$exe" && -f "$exe" ]] || continue
  name="$(basename "$exe")"
  name="${name#fuzz_}"
  [[ -z "$only" || "$only" == "$name" ]] || continue
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  seeds=()
  [[ -d "fuzz/corpus/$name" ]] && seeds=("fuzz/corpus/$name")
  echo "== fuzzing $name for $seconds s"
  (cd build-fuzz && "../$exe" -max_total_time="$seconds" -print_final_stats=1 \
     "corpus/$name" "${seeds[@]/#/../}")
done
