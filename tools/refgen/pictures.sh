#!/usr/bin/env bash
# Rewrites the references of tests/pictures from their gprobe scripts, with
# the test fonts. Look at each picture before committing it.
#
#   tools/refgen/pictures.sh [NAME...]   (default: every NAME.gprobe)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
gprobe=${GPROBE:-$root/build/bin/gprobe}
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for script in "$root"/tests/pictures/*.gprobe; do names+=("$(basename "$script" .gprobe)"); done
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export FONTCONFIG_FILE=$root/tests/pictures/fonts.conf
export QT_QPA_PLATFORM=offscreen
export XDG_CACHE_HOME=$tmp/cache
cd "$tmp"
fixtures=${QUVA_FIXTURES:-$root/build/tests/fixtures}
for name in "${names[@]}"; do
  # The script's "# env: NAME=VALUE" lines, as tools/imgdiff takes them.
  (
    while IFS= read -r assignment; do
      [ -n "$assignment" ] && export "${assignment//@FIXTURES@/$fixtures}"
    done < <(sed -n 's/^# env: *//p' "$root/tests/pictures/$name.gprobe")
    "$gprobe" "$root/tests/pictures/$name.gprobe" >/dev/null
  )
  cp "$name.png" "$root/tests/pictures/$name.png"
  echo "wrote tests/pictures/$name.png"
done
