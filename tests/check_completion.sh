#!/usr/bin/env bash
# Drives the bash completion as bash would, with COMP_WORDS and COMP_CWORD set, in a folder
# of sample files, and compares what it offers with a table of expected completions.
#
#   tests/check_completion.sh COMPLETION_FILE
set -euo pipefail
completion=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir icons
touch heart.png LOGO.PNG 'my icon.png' notes.txt heart.dec icons/tick.png icons/tick.hex

# Prints the completions offered for a command line whose last word is under the cursor,
# sorted and joined by "|".
offered() {
  bash --norc --noprofile -c '
    source "$0"
    [[ $(complete -p palvex) == *"-F _palvex"* ]] || { echo "not registered"; exit; }
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _palvex palvex "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd "|"
  ' "$completion" "$@"
}

failures=0
check() {  # expected, then the words of the command line
  local expected=$1
  shift
  local actual
  actual=$(offered "$@")
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: $* -> [$actual], expected [$expected]"
    failures=$((failures + 1))
  fi
}

all_files='LOGO.PNG|heart.dec|heart.png|icons|my icon.png|notes.txt'
png_files='LOGO.PNG|heart.png|icons|my icon.png'

# Before the command word: command words, and options for a word that starts with "-".
check 'd2p|fit|h2p|i|p2c|p2d|p2h|s|view' palvex ''
check 'd2p|h2p|i|p2c|p2d|p2h|s' palvex -v ''
check 'p2c|p2d|p2h' palvex -v p
check '--help|--version|-v|-verbose' palvex -
check '-verbose' palvex -v -verb
# Nothing follows --help or --version, nor a sixth word.
check '' palvex --help ''
check '' palvex -v --version ''
check '' palvex -v -v -v -v -v ''
# The input: PNG files for commands that read a PNG, any file for those that read text.
check "$png_files" palvex p2d ''
check "$png_files" palvex -verbose i ''
check "$all_files" palvex h2p ''
check 'heart.dec|heart.png' palvex d2p he
check 'icons/tick.png' palvex p2c icons/
check 'icons/tick.hex|icons/tick.png' palvex d2p icons/t
# -o only directly after the command word; then any output path, then the input.
check '-o' palvex p2h -
check "$all_files" palvex p2h -o ''
check "$png_files" palvex p2h -o out.txt ''
check 'heart.dec' palvex d2p -o out.png heart.d
check "$png_files" palvex s -o unused.txt ''
# Past a conversion command nothing is an option, and nothing follows the input.
check '' palvex p2d --help ''
check '' palvex p2d heart.png ''
check '' palvex d2p -o out.png heart.dec ''
check "$all_files" palvex d2p -o i ''
# "s" and "i" do not end the scan: a later command word takes over.
check "$all_files" palvex s h2p ''

# "fit" only as the first word; then its options in any order, their values, a PNG input.
fit_options='--background|--budget|--colors|--dither|--downscale|--flip|--format|--help|--invert'
fit_options+='|--jobs|--json|--output|--palette|--preview|--quiet|--recursive|--rotate'
fit_options+='|--shared-palette|--show|--size|--trim|--version'
fit_options+='|-h|-j|-o|-q|-r'
check "$fit_options" palvex fit -
check "$png_files" palvex fit ''
check "$png_files" palvex fit --quiet --size 16x16 -o out.txt --colors 4 ''
# A batch: more inputs after an input, a folder for -o, any path for --json, no words for -j.
check "$png_files" palvex fit -r heart.png ''
check "$all_files" palvex fit --json ''
check '' palvex fit -j ''
check "$png_files" palvex fit -j 2 --json=r.json -o out ''
check '--shared-palette|--show|--size' palvex fit --colors 4 --s
# A flag takes no value: the input follows it.
check '--trim' palvex fit --tr
check "$png_files" palvex fit --trim ''
check 'c|cmd|dec|hex|png' palvex fit --format ''
check 'hex' palvex fit -q --format h
check 'diffusion|none' palvex fit --dither ''
check 'area|detail' palvex fit --downscale ''
check '0|180|270|90' palvex fit --rotate ''
check 'horizontal' palvex fit --invert --flip h
check '--flip=none' palvex fit --flip=n
check "$png_files" palvex fit --invert --rotate 90 --flip vertical ''
check 'auto' palvex fit --background a
check '--background=black|--background=blue' palvex fit --background=bl
check "$all_files" palvex fit -o ''
check 'heart.dec|heart.png' palvex fit --preview he
check '' palvex fit --budget ''
check '' palvex fit --size ''
# A palette is a PNG file's colours (a list of colours is typed out), before the input.
check "$png_files" palvex fit --palette ''
check "$png_files" palvex fit --palette '#000000,#ffffff' --shared-palette ''
check '--palette=heart.png' palvex fit --palette=he
# --opt=value as one word, and as the three words bash makes of it.
check '--format=dec' palvex fit --format=d
check '--output=heart.dec|--output=heart.png' palvex fit --output=he
check 'c|cmd|dec|hex|png' palvex fit --format = ''
check 'png' palvex fit --format = p
check "$png_files" palvex fit --format = png ''
# A value that looks like an option, "--" and a later "fit".
check "$png_files" palvex fit -o - ''
check "$png_files" palvex fit -- ''
check '' palvex fit -- --s
check '' palvex fit --help ''
check '' palvex p2h fit ''
check "$png_files" palvex s fit p2d ''

# "view" only as the first word; then its options, the PNG that -o writes, any file as input.
check '--help|--output|--scale|--version|-h|-o' palvex view -
check "$all_files" palvex view ''
check "$all_files" palvex view -o out.png --scale 4 ''
check "$png_files" palvex view -o ''
check '--output=heart.png' palvex view --output=heart
check '' palvex view --scale ''
check 'icons/tick.hex|icons/tick.png' palvex view -- icons/t
check '' palvex view --help ''
check '' palvex p2h view ''
check "$all_files" palvex s view d2p ''

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "completion offers what palvex accepts"
