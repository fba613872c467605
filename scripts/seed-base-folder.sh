#!/usr/bin/env bash
# Makes the program's base folder and copies into it what the repository ships for it:
# the click sounds in Accessories/, the example room in RoomsAndTracks/ and tables in
# Tables/, where there are any. A file the base folder already holds is never replaced, so
# the user's settings, sounds, rooms and tables stay as they are; a shipped file it lacks
# is copied again.
#
#   bash scripts/seed-base-folder.sh BASE_FOLDER
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
home="${1:?usage: seed-base-folder.sh BASE_FOLDER}"
mkdir -p "$home"
for shipped in Accessories RoomsAndTracks Tables; do
  [[ -d "$root/$shipped" ]] || continue
  mkdir -p "$home/$shipped"
  cp -R -n "$root/$shipped/." "$home/$shipped/"
done
