#!/bin/sh
# The judge against icons drawn by hand: each tool shrinks the large drawing of an icon-theme
# icon to 16x16 (4 and 2 colours) and 22x22 (2 colours), and is compared with the small icon
# that the theme's designers drew by hand.
# Usage: bench/fit/hand_drawn.sh [BUILD_DIR]   (default: build-bench at the repository root)
# Results: BUILD_DIR/bench-fit/hand-drawn/out (hand-drawn.md, hand-drawn-raw.tsv, galleries).
# The themes are Debian packages fetched (never installed) into BENCH_CACHE (default
# ~/.cache/palvex-bench/themes): BENCH_THEMES (default "tango-icon-theme gnome-icon-theme");
# to check that the results hold on other themes, name them with a cache and a BUILD_DIR of
# their own, e.g. BENCH_THEMES=mate-icon-theme BENCH_CACHE=/tmp/mate bench/fit/hand_drawn.sh
# build-mate. BENCH_LIMIT=N keeps N icons spread over the list;
# BENCH_DOWNSCALE=area judges --downscale area instead of the engine's default, detail.
# BENCH_TRIM=1 gives the engine the drawing with its empty margin cut, as --trim does (results
# then in BUILD_DIR/bench-fit/hand-drawn/out-trim).
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-$source_dir/build-bench}
cache=${BENCH_CACHE:-$HOME/.cache/palvex-bench/themes}
jobs=${BENCH_JOBS:-2}

# The peers and the SVG renderer are for the benchmark only, never linked into palvex.
"$source_dir/scripts/install-deps" imagemagick pngquant librsvg2-bin >/dev/null

# The themes: downloaded and unpacked once, outside the repository.
mkdir -p "$cache/root"
for package in ${BENCH_THEMES:-tango-icon-theme gnome-icon-theme}; do
  [ -f "$cache/root/.unpacked-$package" ] && continue
  (cd "$cache" && apt-get download "$package" >/dev/null)
  for deb in "$cache/${package}"_*.deb; do dpkg -x "$deb" "$cache/root"; done
  touch "$cache/root/.unpacked-$package"
done
themes=$cache/root/usr/share/icons

# A theme without large PNGs (Tango) has its large drawing as SVG: rendered once at 256 px.
rendered=$cache/rendered-256
if [ ! -f "$rendered/.done" ]; then
  for theme_dir in "$themes"/*/; do
    theme=$(basename "$theme_dir")
    [ -d "$theme_dir/scalable" ] || continue
    (cd "$theme_dir/scalable" && find . -name '*.svg' | LC_ALL=C sort) | while read -r svg; do
      out=$rendered/$theme/${svg%.svg}.png
      mkdir -p "$(dirname "$out")"
      rsvg-convert -w 256 -h 256 -o "$out" "$theme_dir/scalable/$svg" 2>/dev/null || rm -f "$out"
    done
  done
  touch "$rendered/.done"
fi

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DPALVEX_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j2 --target bench_fit_hand_drawn >/dev/null

base=$build_dir/bench-fit/hand-drawn
work=$base/work
rm -rf "$work/source" "$work/hand"
results=$base/out
[ "${BENCH_TRIM:-}" = 1 ] && results=$base/out-trim
mkdir -p "$work" "$results"
"$build_dir/bench/fit/bench_fit_hand_drawn" prepare "$themes" "$rendered" "$work"

# The peers, on the source flattened on white and shrunk by ImageMagick's -resize, as a user
# would shrink it: resized files and peers' outputs are redone on every run (a few minutes).
convert_dir() {  # convert_dir OUT_DIR OPTIONS... : mogrify every listed file into OUT_DIR
  out=$1
  shift
  mkdir -p "$out"
  xargs -P "$jobs" -n 100 /usr/bin/mogrify -path "$out" "$@"
}
for side in 16 22; do
  column=$([ "$side" = 16 ] && echo 6 || echo 7)
  rm -rf "$work/resized/$side"
  tail -n +2 "$work/pairs.tsv" | awk -F'\t' -v c="$column" -v w="$work" '$c != "-" { print w "/source/" $1 ".png" }' \
    | convert_dir "$work/resized/$side" -resize "${side}x${side}!"
  for colors in 4 2; do
    [ "$side" = 22 ] && [ "$colors" = 4 ] && continue
    peers=$work/peers
    rm -rf "$peers/im-$side-$colors" "$peers/imlab-$side-$colors" "$peers/pq-$side-$colors" "$peers/pqfs-$side-$colors"
    find "$work/resized/$side" -name '*.png' | LC_ALL=C sort | convert_dir "$peers/im-$side-$colors" +dither -colors "$colors"
    find "$work/resized/$side" -name '*.png' | LC_ALL=C sort | convert_dir "$peers/imlab-$side-$colors" -quantize Lab +dither -colors "$colors"
    for peer in pq pqfs; do
      made=$peers/$peer-$side-$colors
      mkdir -p "$made/in"
      cp "$work/resized/$side"/*.png "$made/in/"
      option=$([ "$peer" = pq ] && echo --nofs || echo "")
      # pngquant writes beside its input; a file it could not make stays missing.
      find "$made/in" -name '*.png' | xargs -P "$jobs" -n 100 \
        /usr/bin/pngquant "$colors" $option --force --ext -out.png -- 2>/dev/null || true
      for out in "$made/in"/*-out.png; do
        [ -e "$out" ] && mv "$out" "$made/$(basename "$out" -out.png).png"
      done
      rm -rf "$made/in"
    done
  done
done

"$build_dir/bench/fit/bench_fit_hand_drawn" judge "$work" "$results"
