# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for morvane-cli: commands, options, remote key names, and
# the ports `morvane-cli ports` lists (their Com names and devices).

_morvane_cli_ports() {
  morvane-cli ports 2>/dev/null | awk -F'\t' '{ if ($1 != "-") print $1; print $2 }'
}

_morvane_cli() {
  local cur prev command="" word i
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  local commands="ports connect read verify upgrade info key"
  for ((i = 1; i < COMP_CWORD; i++)); do
    word="${COMP_WORDS[i]}"
    case " $commands " in *" $word "*) command="$word"; break ;; esac
  done

  case "$prev" in
    -p|--port)
      mapfile -t COMPREPLY < <(compgen -W "$(_morvane_cli_ports)" -- "$cur")
      return ;;
    --backup)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return ;;
    --delay)
      return ;;
  esac

  local options="-q --quiet --json -h --help"
  case "$command" in
    "")
      mapfile -t COMPREPLY < <(compgen -W "$commands $options --version" -- "$cur")
      return ;;
    connect) options+=" -p --port" ;;
    read) options+=" -p --port -f --force" ;;
    verify) options+=" -p --port" ;;
    upgrade) options+=" -p --port --backup -f --force --ignore-size" ;;
    key) options+=" -p --port --delay --list" ;;
  esac
  if [[ "$cur" == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  elif [[ "$command" == key ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(morvane-cli key --list 2>/dev/null | cut -f1)" -- "${cur^^}")
  elif [[ "$command" != ports ]]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}

complete -o filenames -F _morvane_cli morvane-cli
