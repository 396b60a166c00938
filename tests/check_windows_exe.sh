#!/usr/bin/env bash
# Checks the Windows build of palvex from the Linux side:
#   - palvex.exe imports no DLL but Windows' own (libpng, zlib and the C++ runtime are in it);
#   - run through EMULATOR (Wine), it makes the outputs kept in examples/ byte for byte, the
#     command files' dates aside, and prints what Linux prints, with "\r\n" line ends;
#   - on a console it shows non-ASCII paths as they are.
#
#   tests/check_windows_exe.sh PALVEX_EXE OBJDUMP EMULATOR...
set -euo pipefail
exe=$1
objdump=$2
shift 2
emulator=("$@")
root=$(cd "$(dirname "$0")/.." && pwd)
examples=$root/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The DLLs that come with every Windows: the system's C runtime and its core libraries.
mapfile -t dlls < <("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ ${#dlls[@]} -gt 0 ] || fail "objdump lists no imported DLL in $exe"
for dll in "${dlls[@]}"; do
  case ${dll,,} in
  kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | api-ms-win-*.dll) ;;
  *) fail "palvex.exe needs $dll, which Windows does not bring" ;;
  esac
done
echo "palvex.exe imports: ${dlls[*]}"

if [ ${#emulator[@]} -eq 0 ]; then
  echo "no emulator given: the examples are not run"
  exit $((failures > 0))
fi
# Relative paths only: the emulated program cannot take the Linux paths as they stand.
cp "$examples"/heart_rgb.png "$examples"/tick_palette.png "$work/"
cp "$exe" "$work/palvex.exe"
cd "$work"
without_date() { sed -E 's/^"CMDS",("-?[0-9]+",){6}/"CMDS",/' "$1"; }
for icon in heart_rgb tick_palette; do
  for step in "p2d $icon.dec $icon.png" "p2h $icon.hex $icon.png" "p2c $icon.cmd $icon.png" \
              "d2p ${icon}_roundtrip.png $icon.dec"; do
    read -r command output input <<<"$step"
    printed=$("${emulator[@]}" ./palvex.exe "$command" -o "$output" "$input" | od -An -c | tr -s ' ')
    expected=$(printf 'Convert %s -> %s\r\n' "$input" "$output" | od -An -c | tr -s ' ')
    [ "$printed" = "$expected" ] || fail "$command $input printed: $printed"
  done
  cmp -s "$examples/$icon.dec" "$icon.dec" || fail "$icon.dec differs from examples/"
  cmp -s "$examples/$icon.hex" "$icon.hex" || fail "$icon.hex differs from examples/"
  cmp -s "$examples/${icon}_roundtrip.png" "${icon}_roundtrip.png" ||
    fail "${icon}_roundtrip.png differs from examples/"
  [ "$(without_date "$examples/$icon.cmd")" = "$(without_date "$icon.cmd")" ] ||
    fail "$icon.cmd differs from examples/ (dates aside)"
done
echo "palvex.exe makes examples/ byte for byte"

# On a console palvex writes UTF-16 text to the console itself. Wine gives a program a
# console only when it runs on a terminal; script(1) provides one, and Wine's console shows
# the text on it in UTF-8. Bytes written to the console as they are would show in its code
# page instead. (Wine's console shows a character beyond U+FFFF as two U+FFFD: a limit of
# the console cells, not of what palvex writes.)
if command -v script >/dev/null; then
  icon=$'\xe5\x9b\xbe\xe6\xa0\x87.png'      # 图标.png
  missing=$'\xc3\xa9t\xc3\xa9-\xe6\x97\xa0.png'  # été-无.png
  cp heart_rgb.png "$icon"
  printf -v command '%q ' "${emulator[@]}" ./palvex.exe p2h -o out.hex "$icon"
  printf -v second '%q ' "${emulator[@]}" ./palvex.exe s "$missing"
  shown=$(LANG=C.UTF-8 script -qec "$command; $second" /dev/null </dev/null | tr -d '\r' || true)
  for line in "Convert $icon -> out.hex" "Error... File $missing cannot be opened" \
              "Failed to read $missing"; do
    [[ $shown == *"$line"* ]] || fail "the console does not show '$line': $shown"
  done
  cmp -s out.hex "$examples/heart_rgb.hex" || fail "p2h from $icon differs from examples/"
  [ "$failures" -eq 0 ] && echo "the console shows non-ASCII paths as they are"
else
  echo "script(1) is missing: the console is not checked"
fi
[ "$failures" -eq 0 ] || exit 1
