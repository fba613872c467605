#!/usr/bin/env bash
# Makes the value tables the repository ships: tools/make_tables writes them into
# Tables/, and the same files go to Tables/OriginalTablesProtected/, from where a user
# restores a table that went missing. It also draws the real-time control buttons' glyphs
# into Accessories/RemoteBitMapRotSchwarz2.bmp (tables/gui/tools/MakeRemoteBitmap.cpp).
# scripts/seed-base-folder.sh copies Tables/ and Accessories/ into the user's base folder.
# Run after changing a table list in tools/make_tables.cpp or the glyphs.
#
#   bash scripts/make-tables.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target make_tables make_remote_bitmap >/dev/null
"$build/tools/make_tables" "$root/Tables"
mkdir -p "$root/Tables/OriginalTablesProtected"
cp "$root"/Tables/*.tbl "$root/Tables/OriginalTablesProtected/"
"$build/tables/gui/make_remote_bitmap" "$root/Accessories"
