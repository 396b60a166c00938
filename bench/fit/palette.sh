#!/bin/sh
# The benchmark of fitting to given colours: `palvex fit --palette` beside ImageMagick's -remap
# on the icon themes' icons and on icons drawn here, and `--shared-palette` beside fitting each
# icon alone. See bench/fit/README.md ("Given colours").
# Usage: bench/fit/palette.sh [BUILD_DIR [bound [RESTARTS [EVERY]]]]
#   (BUILD_DIR default: build-bench at the repository root; `bound`: the shared part alone,
#   beside the best shared palette an offline search finds, into shared-bound.md)
# Results go to BUILD_DIR/bench-fit/out (palette-table.md, palette-raw.tsv); ImageMagick's
# outputs are kept in BUILD_DIR/bench-fit/work, so a rerun redoes only palvex.
# BENCH_SLOW_EVERY (default 8): the sample of the dithered -remap; MOGRIFY its program.
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-$source_dir/build-bench}
if [ $# -gt 0 ]; then shift; fi

# The peer is for the benchmark only: installed when missing, never linked into palvex.
"$source_dir/scripts/install-deps" imagemagick >/dev/null

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DPALVEX_BUILD_BENCH=ON -DPALVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j2 --target bench_fit_palette bench_fit_make_icons >/dev/null

base=$build_dir/bench-fit
mkdir -p "$base/drawn" "$base/work" "$base/out"
"$build_dir/bench/fit/bench_fit_make_icons" "$base/drawn" >/dev/null

# The icons bench/fit/run.sh takes: every PNG of the icon themes, then ours.
{ find /usr/share/icons -name '*.png' 2>/dev/null | LC_ALL=C sort; \
  find "$base/drawn" -name 'drawn-*.png' | LC_ALL=C sort; } > "$base/icons.txt"

# ImageMagick's own program, not whatever else answers to the name on PATH.
export MOGRIFY="${MOGRIFY:-/usr/bin/mogrify}"
"$build_dir/bench/fit/bench_fit_palette" "$base/icons.txt" "$base/work" "$base/out" "$@"
