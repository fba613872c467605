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
install_packages "${RUN_PACKAGES[@]}"

cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DZELVO_TESTS=OFF -DZELVO_BENCH=OFF >/dev/null
cmake --build "$root/build-release" --target zelvo -j "${ZELVO_JOBS:-$(nproc)}"

home="${ZELVO_HOME:-$HOME/Zelvo2}"
bash "$root/scripts/seed-base-folder.sh" "$home"
home="$(cd "$home" && pwd)"
echo "== base folder: $home"
cd "$home"
exec "$root/build-release/app/zelvo" "$@"
