#!/usr/bin/env bash
# Makes the outputs kept in examples/ again with the built programs and compares them with
# the committed ones, so that the examples and the pages that quote them (README.md,
# doc/fit.md) show what palvex really does.
#
#   tests/check_examples.sh PALVEX SIDE_BY_SIDE [--update]
#
# --update writes the outputs into examples/ instead of comparing them.
set -euo pipefail
# Absolute, since the fit examples run in a folder of their own.
palvex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
side_by_side=$2
root=$(cd "$(dirname "$0")/.." && pwd)
examples=$root/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work
[ "${3:-}" = --update ] && out=$examples

icons=(heart_rgb tick_palette)
for icon in "${icons[@]}"; do
  "$palvex" p2d -o "$out/$icon.dec" "$examples/$icon.png" >/dev/null
  "$palvex" p2h -o "$out/$icon.hex" "$examples/$icon.png" >/dev/null
  "$palvex" p2c -o "$out/$icon.cmd" "$examples/$icon.png" >/dev/null
  "$palvex" d2p -o "$out/${icon}_roundtrip.png" "$out/$icon.dec" >/dev/null
  "$palvex" h2p -o "$work/${icon}_from_hex.png" "$out/$icon.hex" >/dev/null
done
"$root/scripts/render-example" "$out/heart_side_by_side.png" "$side_by_side"
# The RGBA smiley through fit, run as README.md and doc/fit.md show it, since they quote its
# report (standard error, kept too), which names the input and output as given.
mkdir -p "$work/run/examples"
cp "$examples/smiley_rgba.png" "$work/run/examples/"
(
  cd "$work/run"
  "$palvex" fit -o smiley_rgba.cmd --preview smiley_preview.png examples/smiley_rgba.png \
    2>smiley_rgba_report.txt
  "$palvex" fit -q --format hex -o smiley_rgba.hex examples/smiley_rgba.png
  "$palvex" fit -q --format png -o smiley_rgba_fitted.png examples/smiley_rgba.png
)
smiley=(smiley_rgba.cmd smiley_rgba.hex smiley_rgba_fitted.png smiley_preview.png
  smiley_rgba_report.txt)
if [ "$out" = "$examples" ]; then
  for file in "${smiley[@]}"; do cp "$work/run/$file" "$examples/"; done
  exit 0
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
same() {  # expected actual
  cmp -s "$1" "$2" || fail "$(basename "$1") differs from what palvex makes now"
}
# The six fields after CMDS are the local date and time of writing.
without_date() {
  sed -E 's/^"CMDS",("-?[0-9]+",){6}/"CMDS",/' "$1"
}

for icon in "${icons[@]}"; do
  same "$examples/$icon.dec" "$out/$icon.dec"
  same "$examples/$icon.hex" "$out/$icon.hex"
  same "$examples/${icon}_roundtrip.png" "$out/${icon}_roundtrip.png"
  cmp -s "$out/${icon}_roundtrip.png" "$work/${icon}_from_hex.png" ||
    fail "$icon: h2p and d2p make different PNG files"
  [ "$(without_date "$examples/$icon.cmd")" = "$(without_date "$out/$icon.cmd")" ] ||
    fail "$icon.cmd differs from what palvex makes now (dates aside)"
  [ "$(without_date "$out/$icon.cmd")" != "$(cat "$out/$icon.cmd")" ] ||
    fail "$icon.cmd: no date fields after CMDS"
done
same "$examples/heart_side_by_side.png" "$out/heart_side_by_side.png"
for file in "${smiley[@]}"; do
  [ "$file" = smiley_rgba.cmd ] || same "$examples/$file" "$work/run/$file"
done
[ "$(without_date "$examples/smiley_rgba.cmd")" = "$(without_date "$work/run/smiley_rgba.cmd")" ] ||
  fail "smiley_rgba.cmd differs from what palvex makes now (dates aside)"
# The fitted PNG holds what the text holds: p2h makes the same bytes of it.
"$palvex" p2h -o "$work/smiley_rgba_fitted.hex" "$work/run/smiley_rgba_fitted.png" >/dev/null
same "$work/run/smiley_rgba.hex" "$work/smiley_rgba_fitted.hex"

# The README quotes the heart's texts (the decimal one without its final space).
grep -qxF "$(sed 's/ $//' "$examples/heart_rgb.dec")" "$root/README.md" ||
  fail "README.md does not show examples/heart_rgb.dec"
grep -qxF "$(cat "$examples/heart_rgb.hex")" "$root/README.md" ||
  fail "README.md does not show examples/heart_rgb.hex"
# ... and the smiley's hexadecimal text and the report of fitting it, line by line.
grep -qxF "$(cat "$examples/smiley_rgba.hex")" "$root/README.md" ||
  fail "README.md does not show examples/smiley_rgba.hex"
for page in README.md doc/fit.md; do
  while IFS= read -r line; do
    grep -qxF "$line" "$root/$page" || fail "$page does not show the fit report line: $line"
  done <"$examples/smiley_rgba_report.txt"
done

if [ "$failures" -ne 0 ]; then
  echo "If the change is intended: tests/check_examples.sh $palvex $side_by_side --update"
  exit 1
fi
echo "examples/ matches what palvex makes"
