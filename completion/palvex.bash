# Bash completion for palvex.
#
# Follows how palvex reads its command line: options and command words up to the command
# word, and past "s" or "i" too; after the command word an optional "-o <output>", then the
# input. It needs nothing but bash itself.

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

_palvex() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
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
