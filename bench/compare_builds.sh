#!/usr/bin/env bash
# Runs two palvex programs side by side on a corpus of PNGs and says whether everything a user
# sees is the same: for each PNG, the seven commands (s, i, p2d, p2h, p2c and back with d2p,
# h2p) and fit at three recipes (automatic, 16x16 with 4 colours, 23x23 with 2 colours, hex
# and PNG), view, and one icon set of the first 40 files at -j 1 and -j 2 with the report for
# programs: standard output, standard error, exit status and every file written, byte for
# byte. For a change that must leave behaviour as it is (a refactoring), before it lands.
#
#   bench/compare_builds.sh OLD_PALVEX NEW_PALVEX [CORPUS_FOLDER...]
#
# CORPUS_FOLDER defaults to tests/data/pngsuite and /usr/share/icons. LIMIT=N keeps every
# k-th file so that about N are compared (default: all).
# The command file's date and time fields and a set's elapsed time are the only bytes allowed
# to differ (two runs a second apart write different times); they are blanked before comparing.
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,13p' "$0"; exit 2; }
old=$(realpath "$1") new=$(realpath "$2")
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "$root/tests/data/pngsuite" /usr/share/icons
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find "$@" -name '*.png' -type f | sort >"$work/all"
total=$(wc -l <"$work/all")
every=1
[ -n "${LIMIT:-}" ] && [ "$LIMIT" -lt "$total" ] && every=$(( (total + LIMIT - 1) / LIMIT ))
awk -v every="$every" '(NR - 1) % every == 0' "$work/all" >"$work/files"
echo "comparing $(wc -l <"$work/files") of $total PNGs"

# One run of every command line for one file, into OUT/: each command's stdout, stderr,
# status and output files. The same relative paths for both programs.
cat >"$work/one.sh" <<'ONE'
#!/usr/bin/env bash
palvex=$1 input=$2 out=$3
mkdir -p "$out"
cd "$out"
cp "$input" in.png
run() {  # NAME ARGS...: runs palvex ARGS, keeping what it printed and its status
  local name=$1
  shift
  "$palvex" "$@" >"$name.out" 2>"$name.err" </dev/null
  echo $? >"$name.status"
}
run s s in.png
run i i in.png
run p2d p2d -o p2d.txt in.png
run p2h p2h -o p2h.txt in.png
run p2c p2c -o p2c.txt in.png
[ -f p2d.txt ] && run d2p d2p -o d2p.png p2d.txt
[ -f p2h.txt ] && run h2p h2p -o h2p.png p2h.txt
run fit-auto fit --format hex -o fit-auto.hex in.png
run fit-16-4 fit --size 16x16 --colors 4 --format png -o fit-16-4.png --preview fit-16-4.pv.png in.png
run fit-23-2 fit --size 23x23 --colors 2 --format dec -o fit-23-2.dec in.png
run fit-report fit --format cmd -o - in.png
run view view in.png
[ -f p2h.txt ] && run view-hex view p2h.txt
# The command file's date and time fields ("CMDS" then six two-digit fields) change by the
# second; blank them.
for file in p2c.txt fit-report.out; do
  [ -f "$file" ] && sed -i -E 's/("CMDS",)("[0-9]{2}",){6}/\1DATE,/' "$file"
done
rm -f in.png
ONE
chmod +x "$work/one.sh"

# Each program over every file, the two programs at once.
run_side() {  # SIDE PALVEX
  local n=0 file
  while IFS= read -r file; do
    n=$((n + 1))
    "$work/one.sh" "$2" "$file" "$work/$1/$n"
  done <"$work/files"
}
run_side old "$old" &
run_side new "$new"
wait
n=$(wc -l <"$work/files")

# One icon set: the first 40 files, at -j 1 and -j 2, with the summary and the JSON report.
head -n 40 "$work/files" >"$work/set"
for side in old new; do
  palvex=$old
  [ $side = new ] && palvex=$new
  mkdir -p "$work/$side/set-in"
  i=0
  while IFS= read -r file; do
    i=$((i + 1))
    cp "$file" "$work/$side/set-in/$(printf %03d "$i").png"
  done <"$work/set"
  for jobs in 1 2; do
    status=0
    (cd "$work/$side" && "$palvex" fit -j $jobs --format hex -o "set-out-$jobs" \
      --json "set-$jobs.json" set-in >"set-$jobs.out" 2>"set-$jobs.err" </dev/null) ||
      status=$?
    echo $status >"$work/$side/set-$jobs.status"
    # The summary's closing line says how long the set took.
    sed -i -E 's/ in [0-9.]+ s$/ in TIME s/' "$work/$side/set-$jobs.err" "$work/$side/set-$jobs.out"
  done
done

if diff -r "$work/old" "$work/new" >"$work/diff"; then
  echo "identical: $n files x 14 command lines and 2 icon sets, every output, message and status"
else
  echo "DIFFERENT:"
  head -n 40 "$work/diff"
  exit 1
fi
