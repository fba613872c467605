#!/usr/bin/env bash
# The start command: installs what is missing (apt-get), builds a Release tree and starts
# the program in its base folder, outside the source tree, where rooms, tables and
# settings are kept. The first start makes that folder with the shipped click sounds (and
# tables, if any are shipped) in it; a file already there is never replaced
# (scripts/seed-base-folder.sh). The program makes its other folders itself.
#
#   ZELVO_HOME=DIR        the base folder (default: ~/Zelvo2)
#   ZELVO_SKIP_INSTALL=1  skip the package step
#   ZELVO_JOBS=N          build jobs (default: all cores)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/deps.sh"
build="$root/build-release"
configure=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVO_TESTS=OFF -DZELVO_BENCH=OFF)

# A second start with the same packages, the same commit and a tree this script configured
# last skips asking dpkg and CMake again: the build tool's own check (a few milliseconds)
# still rebuilds what changed and reconfigures when a CMakeLists.txt did.
stamp="$build/.start-stamp"
state="$(printf '%s\n' "${RUN_PACKAGES[*]}" "${configure[*]}" \
         "$(git -C "$root" rev-parse HEAD 2>/dev/null || echo no-commit)")"
if [[ -f "$stamp" && -f "$build/build.ninja" && "$(<"$stamp")" == "$state" &&
      ! "$build/CMakeCache.txt" -nt "$stamp" ]]; then
  ninja -C "$build" zelvo -j "${ZELVO_JOBS:-$(nproc)}"
else
  rm -f "$stamp"
  install_packages "${RUN_PACKAGES[@]}"
  cmake -S "$root" -B "$build" "${configure[@]}" >/dev/null
  cmake --build "$build" --target zelvo -j "${ZELVO_JOBS:-$(nproc)}"
  printf '%s\n' "$state" >"$stamp"
fi

home="${ZELVO_HOME:-$HOME/Zelvo2}"
bash "$root/scripts/seed-base-folder.sh" "$home"
home="$(cd "$home" && pwd)"
echo "== base folder: $home"
cd "$home"
exec "$build/app/zelvo" "$@"
