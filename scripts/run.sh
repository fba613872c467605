#!/usr/bin/env bash
# The start command: installs what is missing (apt-get), builds a Release tree and
# starts the program in the current directory, which is its base folder.
#
#   ZELVO_SKIP_INSTALL=1  skip the package step
#   ZELVO_JOBS=N          build jobs (default: all cores)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/deps.sh"
install_packages "${RUN_PACKAGES[@]}"

cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DZELVO_TESTS=OFF -DZELVO_BENCH=OFF >/dev/null
cmake --build "$root/build-release" --target zelvo -j "${ZELVO_JOBS:-$(nproc)}"
exec "$root/build-release/app/zelvo" "$@"
