#!/bin/sh
# Builds the libFuzzer targets and runs each for SECONDS from its corpus.
#
#   fuzz/run.sh SECONDS [TARGET...]     TARGET: png_path text_path arguments fit (default: all)
#
# Environment: PALVEX_FUZZ_BUILD (build directory, default build-fuzz in the repository),
# PALVEX_FUZZ_FLAGS (more libFuzzer flags). The corpus grows in $BUILD/corpus/TARGET, logs
# go to $BUILD/logs and any input that fails to $BUILD/findings/TARGET/. The exit status is
# not 0 when a target finds a crash, a sanitizer report, a leak, a timeout or an
# out-of-memory.
set -eu

if [ $# -lt 1 ]; then
  echo "usage: fuzz/run.sh SECONDS [png_path|text_path|arguments|fit ...]" >&2
  exit 2
fi
seconds=$1
shift
targets=${*:-png_path text_path arguments fit}

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${PALVEX_FUZZ_BUILD:-$source_dir/build-fuzz}

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$source_dir" -B "$build" -DPALVEX_FUZZ=ON \
  -DPALVEX_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

seeds_of() {
  case $1 in
    png_path) echo "$source_dir/tests/data/pngsuite $source_dir/tests/data/regressions/png" ;;
    text_path) echo "$source_dir/fuzz/seeds/text $source_dir/tests/data/regressions/text" ;;
    arguments) echo "$source_dir/fuzz/seeds/arguments" ;;
    fit) echo "$source_dir/fuzz/seeds/fit $source_dir/tests/data/pngsuite" \
           "$source_dir/tests/data/regressions/png" ;;
  esac
}
dict_of() {
  case $1 in
    png_path) echo png ;;
    text_path) echo text ;;
    arguments) echo arguments ;;
    fit) echo png ;;
  esac
}

status=0
for target in $targets; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus" "$findings" "$build/logs"
  seed_dirs=
  for dir in $(seeds_of "$target"); do
    [ -d "$dir" ] && seed_dirs="$seed_dirs $dir"
  done
  echo "== $target: $seconds s (log $log)"
  # -close_fd_mask=2: libpng prints its warnings and errors on standard error; libFuzzer
  # keeps its own output and the sanitizers' reports on a copy of it.
  # shellcheck disable=SC2086
  if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
       -close_fd_mask=2 -print_final_stats=1 -dict="$source_dir/fuzz/$(dict_of "$target").dict" \
       -artifact_prefix="$findings/" ${PALVEX_FUZZ_FLAGS:-} "$corpus" $seed_dirs >"$log" 2>&1
  then
    grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb' "$log" || true
  else
    status=1
    echo "!! $target failed; the input is in $findings/" >&2
    grep -E 'ERROR|SUMMARY|invariant' "$log" >&2 || tail -n 30 "$log" >&2
  fi
done
exit $status
