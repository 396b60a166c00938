#!/bin/sh
# The fitting benchmark: quality of `palvex fit` beside ImageMagick and pngquant on the icon
# themes' icons and on icons drawn here, then its speed beside ImageMagick.
# Usage: bench/fit/run.sh [BUILD_DIR]   (default: build-bench at the repository root)
# Results go to BUILD_DIR/bench-fit/out (fit-table.md, fit-speed.md, fit-raw.tsv); peers'
# outputs are cached in BUILD_DIR/bench-fit/work, so a rerun redoes only palvex.
# BENCH_JOBS (default 2), BENCH_LIMIT, BENCH_REPS: see fit_bench.cpp.
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-$source_dir/build-bench}

# The peers are for the benchmark only: installed when missing, never linked into palvex.
"$source_dir/scripts/install-deps" imagemagick pngquant >/dev/null

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DPALVEX_BUILD_BENCH=ON -DPALVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j2 --target palvex bench_fit bench_fit_make_icons >/dev/null

base=$build_dir/bench-fit
mkdir -p "$base/drawn" "$base/work" "$base/out"
"$build_dir/bench/fit/bench_fit_make_icons" "$base/drawn" >/dev/null

# Every PNG of the icon themes, then ours; bench_fit keeps the square RGBA ones of 16, 22, 24
# and 32 px, one per distinct content.
{ find /usr/share/icons -name '*.png' 2>/dev/null | LC_ALL=C sort; \
  find "$base/drawn" -name 'drawn-*.png' | LC_ALL=C sort; } > "$base/icons.txt"

# ImageMagick's own program, not whatever else answers to the name on PATH.
export CONVERT="${CONVERT:-/usr/bin/convert}" MOGRIFY="${MOGRIFY:-/usr/bin/mogrify}" \
  PNGQUANT="${PNGQUANT:-/usr/bin/pngquant}"
{
  echo "Machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p'); $("$CONVERT" -version | sed -n 's/^Version: //p' | cut -d' ' -f1-3); pngquant $("$PNGQUANT" --version | cut -d' ' -f1)"
  echo
} > "$base/out/machine.txt"
cat "$base/out/machine.txt"
"$build_dir/bench/fit/bench_fit" quality "$build_dir/palvex" "$base/icons.txt" "$base/work" "$base/out"
echo
"$build_dir/bench/fit/bench_fit" speed "$build_dir/palvex" "$base/drawn/speed-256.png" \
  "$base/drawn/speed-64.png" "$base/work" | tee "$base/out/fit-speed.md"
