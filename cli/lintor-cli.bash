# bash completion for lintor-cli: its commands and options, the serial ports
# from `lintor-cli ports --names` where a PORT goes, files elsewhere.
# Plain bash: bash-completion's helpers are used by nobody here.

_lintor_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=""
  [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}
  local options="-q --quiet -v --verbose --log --keep-log --send-as-is --version -h --help"

  if [ "$prev" = "--log" ]; then
    COMPREPLY=($(compgen -f -- "$cur"))
    return
  fi
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$options --names" -- "$cur"))
    return
  fi

  # The operands so far, past the options and --log's PATH.
  local operands=() i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [ "$word" = "--log" ]; then
      ((i++))
    elif [[ "$word" != -* ]]; then
      operands+=("$word")
    fi
  done

  local program=${COMP_WORDS[0]}
  case ${#operands[@]} in
    0)
      local ports
      ports=$("$program" ports --names 2>/dev/null)
      COMPREPLY=($(compgen -W "check ports $ports" -- "$cur"))
      ;;
    1)
      if [ "${operands[0]}" = "ports" ]; then
        COMPREPLY=()
      else
        # The image: .mot files and folders to walk into.
        COMPREPLY=($(compgen -f -X '!*.[mM][oO][tT]' -- "$cur") $(compgen -d -- "$cur"))
      fi
      ;;
    *) COMPREPLY=() ;;
  esac
}
complete -o filenames -F _lintor_cli lintor-cli
