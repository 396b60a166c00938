#!/bin/sh
# `palvex fit` on a folder of 500 icons with one thread and with two: runs them alternately
# (ROUNDS pairs, default 5, the order swapped every other pair so that neither always runs
# second), checks that both write the same bytes, and reports the median of the per-pair
# ratios, the peak memory and the CPU time of each. The CPU time tells the work apart from the
# machine's load: when -j 2 takes no more of it than -j 1, two free cores halve the time.
# Usage: bench/fit/batch.sh [BUILD_DIR]   (default: build-bench at the repository root)
# The icons: the PNGs of the icon themes under /usr/share/icons of 16 to 32 pixels a side,
# the first 500 in path order, copied into one folder.
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-$source_dir/build-bench}
rounds=${ROUNDS:-5}
count=${ICONS:-500}

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" -j2 --target palvex >/dev/null
palvex=$build_dir/palvex

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/icons"
find /usr/share/icons -name '*.png' 2>/dev/null | LC_ALL=C sort | python3 -c '
import shutil, struct, sys
folder, wanted = sys.argv[1], int(sys.argv[2])
taken = 0
for line in sys.stdin:
    path = line.rstrip("\n")
    try:
        with open(path, "rb") as file:
            head = file.read(24)
    except OSError:
        continue
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        continue
    width, height = struct.unpack(">II", head[16:24])
    if 16 <= width <= 32 and 16 <= height <= 32:
        shutil.copyfile(path, f"{folder}/{taken:04d}.png")
        taken += 1
        if taken == wanted:
            break
print(taken)
' "$work/icons" "$count" > "$work/taken"
echo "icons: $(cat "$work/taken") PNGs of 16 to 32 px from /usr/share/icons"
echo "machine: $(nproc) cores, load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# One run: seconds, peak resident kilobytes and CPU seconds (user and system), on one line.
run() {
  jobs=$1
  rm -rf "$work/out$jobs"
  /usr/bin/time -f '%e %M %U %S' -o "$work/time" \
    "$palvex" fit -q --format hex -j "$jobs" -o "$work/out$jobs" "$work/icons" || true
  cat "$work/time"
}

: > "$work/pairs"
i=0
while [ "$i" -lt "$rounds" ]; do
  if [ $((i % 2)) -eq 0 ]; then
    one=$(run 1); two=$(run 2)
  else
    two=$(run 2); one=$(run 1)
  fi
  echo "$one $two" >> "$work/pairs"
  echo "pair $((i + 1)): -j 1 ${one%% *} s, -j 2 ${two%% *} s"
  i=$((i + 1))
done

if diff -r "$work/out1" "$work/out2" >/dev/null; then
  echo "outputs: identical ($(ls "$work/out1" | wc -l) files)"
else
  echo "outputs: DIFFER"
  exit 1
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$work/pairs" <<'PY'
import statistics, sys
pairs = [list(map(float, line.split())) for line in open(sys.argv[1])]
ratios = [p[0] / p[4] for p in pairs]
for name, at in (("-j 1", 0), ("-j 2", 4)):
    print(f"{name}: median {statistics.median(p[at] for p in pairs):.2f} s, "
          f"CPU {statistics.median(p[at + 2] + p[at + 3] for p in pairs):.2f} s, "
          f"peak {max(p[at + 1] for p in pairs) / 1024:.1f} MiB")
print(f"-j 2 is {statistics.median(ratios):.2f} x as fast as -j 1 (median of {len(ratios)} "
      f"pairs; range {min(ratios):.2f} to {max(ratios):.2f})")
PY
