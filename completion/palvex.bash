# Bash completion for palvex.
#
# Follows how palvex reads its command line: options and command words up to the command
# word, and past "s" or "i" too; after the command word an optional "-o <output>", then the
# input. "fit" and "view" are commands only as the first word, and then have parsers of their
# own, with their options in any order: see _palvex_fit and _palvex_view.
# It needs nothing but bash itself.

# Adds the files and folders that start with the current word; with "png", only PNG files
# (and folders, to walk into).
_palvex_files() {
  local kind=$1 name
  local -a names
  mapfile -t names < <(compgen -f -- "$cur")
  for name in "${names[@]}"; do
    if [[ -d $name || $kind != png || ${name,,} == *.png ]]; then
      COMPREPLY+=("$name")
    fi
  done
  # Quotes special characters and marks folders with a slash; only inside a completion.
  compopt -o filenames 2>/dev/null
  return 0
}

_palvex_words() {
  mapfile -t COMPREPLY < <(compgen -W "$1" -- "$cur")
}

# Values of fit's options that take a fixed set of words.
_palvex_fit_values() {
  case $1 in
    --format) echo 'cmd hex dec png c' ;;
    --dither) echo 'none diffusion' ;;
    --downscale) echo 'detail area' ;;
    --rotate) echo '0 90 180 270' ;;
    --flip) echo 'none horizontal vertical' ;;
    --background) echo 'auto white black grey gray red green blue yellow cyan magenta' ;;
  esac
}

# Reads the words before the cursor as fit's and view's own parsers do. Sets the caller's
# `options_end` once "--" has come, and `option` when the word under the cursor is the value of
# one of the options named in $1 (`prefix` then holds "--opt=" of an unsplit "--opt=value",
# which the completions keep in front, and `cur` the value alone). Fails after --help, -h or
# --version, which leave nothing to complete.
_palvex_scan_options() {
  local takes_value=" $1 " i word wants=''
  for ((i = 2; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $wants ]]; then
      # bash splits "--opt=value" at "=" into three words; the value comes after the "=".
      [[ $word == = ]] || wants=''
      continue
    fi
    if [[ $options_end ]]; then continue; fi
    case $word in
      --help | -h | --version) return 1 ;;
      --) options_end=yes ;;
      *) [[ $takes_value == *" $word "* ]] && wants=$word ;;
    esac
  done
  if [[ $wants ]]; then
    option=$wants
    [[ $cur == = ]] && cur=''
  elif [[ -z $options_end && $cur == --*=* ]]; then
    option=${cur%%=*}
    prefix=$option=
    cur=${cur#*=}
  fi
  return 0
}

# "palvex fit": options anywhere before "--", a value after those that take one (also as
# --opt=value), and PNG files or folders as the inputs.
_palvex_fit() {
  local option='' prefix='' options_end=''
  local takes_value='-o --output --format --budget --size --colors --background --dither'
  takes_value+=' --downscale --preview -j --jobs --json --palette --rotate --flip'
  _palvex_scan_options "$takes_value" || return 0
  if [[ $option ]]; then
    case $option in
      -o | --output | --preview | --json) _palvex_files any ;;
      --palette) _palvex_files png ;;  # or a list of #rrggbb colours, typed out
      --format | --dither | --downscale | --background | --rotate | --flip)
        _palvex_words "$(_palvex_fit_values "$option")" ;;
    esac
    ((${#COMPREPLY[@]})) && [[ $prefix ]] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
    return 0
  fi
  if [[ -z $options_end && $cur == -* ]]; then
    _palvex_words '--output --format --budget --size --colors --background --dither --downscale
      --preview --show --quiet --recursive --jobs --json --palette --shared-palette --trim
      --invert --rotate --flip --help --version -o -q -r -j -h'
  else
    _palvex_files png
  fi
  return 0
}

# "palvex view": its few options anywhere before "--", the PNG it writes after -o, and any
# file as the input (IM0 text of any kind or a PNG, told apart by content).
_palvex_view() {
  local option='' prefix='' options_end=''
  _palvex_scan_options '-o --output --scale' || return 0
  if [[ $option ]]; then
    [[ $option == --scale ]] || _palvex_files png
    ((${#COMPREPLY[@]})) && [[ $prefix ]] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
    return 0
  fi
  if [[ -z $options_end && $cur == -* ]]; then
    _palvex_words '--output --scale --help --version -o -h'
  else
    _palvex_files any
  fi
  return 0
}

_palvex() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  # "fit" as the first word hands every later word to fit's own parser.
  if ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[1]} == fit ]]; then
    _palvex_fit
    return 0
  fi
  if ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[1]} == view ]]; then
    _palvex_view
    return 0
  fi
  # palvex refuses more than five words after its name.
  ((COMP_CWORD <= 5)) || return 0

  local i command='' at=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --help | --version) return 0 ;;
      s | i) command=${COMP_WORDS[i]} at=$i ;;
      d2p | h2p | p2d | p2h | p2c)
        command=${COMP_WORDS[i]} at=$i
        break
        ;;
    esac
  done

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      _palvex_words '--help --version -verbose -v'
    elif ((COMP_CWORD == 1)); then
      _palvex_words 'fit view s i d2p h2p p2d p2h p2c'
    else
      _palvex_words 's i d2p h2p p2d p2h p2c'
    fi
    return 0
  fi

  local input=png
  [[ $command == d2p || $command == h2p ]] && input=any
  local after_o=''
  ((COMP_CWORD > at + 1)) && [[ ${COMP_WORDS[at + 1]} == -o ]] && after_o=yes
  case $((COMP_CWORD - at)) in
    1)
      if [[ $cur == -* ]]; then
        _palvex_words '-o'
      else
        _palvex_files "$input"
      fi
      ;;
    2) [[ $after_o ]] && _palvex_files any ;;
    3) [[ $after_o ]] && _palvex_files "$input" ;;
  esac
  return 0
}

complete -F _palvex palvex
