#!/bin/sh
# Large inputs to `palvex fit`: time and peak memory of images at and near the pixel bound
# that cost a few kilobytes, and of a photo-sized RGBA image. fit reduces such images to its
# working size while it reads them; this shows what that costs.
# Usage: bench/fit/large.sh [BUILD_DIR]   (default: build-bench at the repository root)
# Needs /usr/bin/time (Debian's package "time"). The inputs (about 40 MB, made once, in
# BUILD_DIR/bench-fit-large) take a minute or two to write.
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-$source_dir/build-bench}

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DPALVEX_BUILD_BENCH=ON -DPALVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j2 --target palvex bench_fit_make_large_inputs >/dev/null

inputs=$build_dir/bench-fit-large
mkdir -p "$inputs"
# The inputs depend only on the generator's source: make them again when it changes.
stamp=$(cksum < "$source_dir/bench/fit/make_large_inputs.cpp")
if [ ! -f "$inputs/stamp" ] || [ "$(cat "$inputs/stamp")" != "$stamp" ]; then
  echo "Making the large inputs..."
  "$build_dir/bench/fit/bench_fit_make_large_inputs" "$inputs"
  echo "$stamp" > "$inputs/stamp"
fi

echo "Machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p'); load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| input | file size | wall s | user s | system s | peak MiB | exit |"
echo "|---|---|---|---|---|---|---|"
for name in zeros-8192-1bit zeros-16384-1bit zeros-16384-1bit-interlaced zeros-16384-rgba16 \
            zeros-16384-rgba16-interlaced photo-5000x4981-rgba; do
  file=$inputs/$name.png
  figures=$(/usr/bin/time -f '%e %U %S %M %x' "$build_dir/palvex" fit -q -o /dev/null "$file" \
              2>&1 >/dev/null | tail -n 1)
  set -- $figures
  echo "| $name.png | $(wc -c < "$file") | $1 | $2 | $3 | $(( $4 / 1024 )) | $5 |"
done
