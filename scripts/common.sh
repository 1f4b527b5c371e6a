# Shared by the scripts: install what is missing, configure and build a tree.
# Usage: build_tree DIR BUILD-TYPE [cmake options...]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)

# QUVA_JOBS caps the parallel jobs when several trees build on one machine.
jobs() { echo "${QUVA_JOBS:-$(nproc 2>/dev/null || echo 4)}"; }

build_tree() {
  local dir=$1 type=$2
  shift 2
  "$here/setup"
  if [ ! -f "$root/$dir/build.ninja" ]; then
    cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  fi
  cmake --build "$root/$dir" -j "$(jobs)"
}
