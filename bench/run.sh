#!/bin/sh
# Builds palvex and the benchmark in Release, makes the test images once, then measures.
# Usage: bench/run.sh [BUILD_DIR]   (default: build-bench beside this folder)
# BENCH_REPS and BENCH_SMALL_REPS set the number of rounds, BENCH_ONLY=TEXT limits the run to
# the cases whose name holds TEXT (see run_bench.cpp).
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build-bench}

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DPALVEX_BUILD_BENCH=ON -DPALVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j2 --target palvex bench_make_images bench_baseline bench_run \
  bench_empty bench_copy_file >/dev/null

images=$build_dir/bench-images
work=$build_dir/bench-work
mkdir -p "$images" "$work"
# The images depend only on the generator's source: make them again when it changes.
stamp=$(cksum < "$source_dir/bench/make_images.cpp")
if [ ! -f "$images/stamp" ] || [ "$(cat "$images/stamp")" != "$stamp" ]; then
  echo "Making the test images..."
  "$build_dir/bench/bench_make_images" "$images"
  echo "$stamp" > "$images/stamp"
fi

compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
echo "Machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p'), $("$compiler" --version | head -n 1)"
set -- "$build_dir/palvex" "$build_dir/bench/bench_baseline" "$build_dir/bench/bench_empty" \
  "$images" "$work"
"$build_dir/bench/bench_run" check "$@"
exec "$build_dir/bench/bench_run" measure "$@"
