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

# The fuzz tree: the fuzz targets of tests/fuzz as libFuzzer programs (clang,
# with the address and undefined-behaviour sanitizers).
build_fuzz_tree() {
  build_tree build-fuzz RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DQUVA_FUZZ=ON -DQUVA_TESTS=OFF -DQUVA_BENCH=OFF
}

# Usage: run_fuzzer TARGET SECONDS [fresh]
# Runs one fuzz target, niced and as one job, on its corpus in
# build-fuzz/fuzz/TARGET (kept from run to run; with fresh, a corpus that
# starts empty, so that the run takes the time given) seeded from the files that
# tests/fuzz/TARGET.seeds names ("DIR PATTERN" lines), with
# tests/fuzz/TARGET.dict when there is one. A crash, a leak, a sanitizer
# report, a hang or too much memory fails it, and the input is left in
# build-fuzz/fuzz/TARGET/artifacts; saved under tests/fuzz/TARGET/ it
# replays as a test. Run as root, the fuzzer drops to nobody, so that no
# script it makes up can write outside the places anyone may.
run_fuzzer() {
  local target=$1 seconds=$2 fresh=${3:-}
  local program="$root/build-fuzz/bin/$target" work="$root/build-fuzz/fuzz/$target"
  local corpus="$work/corpus"
  if [ ! -x "$program" ]; then
    echo "fuzz: no fuzz target $target (build-fuzz/bin/fuzz_*)" >&2
    return 2
  fi
  [ -n "$fresh" ] && corpus="$work/fresh-corpus"
  rm -rf "$work/seeds" "$work/fresh-corpus"
  mkdir -p "$corpus" "$work/seeds" "$work/artifacts"
  local dir pattern file
  if [ -f "$root/tests/fuzz/$target.seeds" ]; then
    while read -r dir pattern; do
      [ -n "$dir" ] || continue
      while IFS= read -r -d '' file; do
        cp "$file" "$work/seeds/$(printf '%s' "${file#"$root/"}" | tr '/' '_')"
      done < <(find "$root/$dir" -type f -name "$pattern" -print0)
    done <"$root/tests/fuzz/$target.seeds"
  fi
  local options=(-max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=1024
                 -print_final_stats=1 -artifact_prefix="$work/artifacts/")
  [ -f "$root/tests/fuzz/$target.dict" ] && options+=(-dict="$root/tests/fuzz/$target.dict")
  local as=()
  if [ "$(id -u)" = 0 ]; then
    chown -R 65534:65534 "$work"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  echo "fuzz: $target for $seconds s (log: build-fuzz/fuzz/$target/log)"
  if ! "${as[@]}" nice "$program" "${options[@]}" "$corpus" "$work/seeds" >"$work/log" 2>&1; then
    tail -n 80 "$work/log"
    echo "fuzz: $target failed; the input is in build-fuzz/fuzz/$target/artifacts" >&2
    return 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$work/log" || true
}
