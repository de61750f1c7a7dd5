# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for morvane-cli: commands, options, remote key names, and
# the ports `morvane-cli ports` lists (their Com names, devices and by-id names).

_morvane_cli_ports() {
  # Com names, then devices and a USB adapter's by-id link (its second line
  # ends in it) as full paths: a device never looks like a Com name.
  morvane-cli ports 2>/dev/null | awk -F'\t' '$1 == "" { if ($3 != "-") print $3; next }
    { if ($1 != "-") print $1; print $2 }'
}

# File names, shown as file names (only the last part of each in a list).
_morvane_cli_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

_morvane_cli() {
  local cur prev command="" word i
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  local commands="ports connect identify read verify upgrade info key history bench"
  # After bench's "--" comes its job: a command that talks to a receiver, with its options but no -p.
  local job=false
  for ((i = 1; i < COMP_CWORD; i++)); do
    word="${COMP_WORDS[i]}"
    if [[ "$command" == bench && "$word" == -- ]]; then
      job=true
      command=""
      commands="connect identify read verify upgrade key"
      continue
    fi
    [[ -n "$command" ]] && continue
    case " $commands " in *" $word "*) command="$word" ;; esac
  done

  case "$prev" in
    -p|--port)
      mapfile -t COMPREPLY < <(compgen -W "$(_morvane_cli_ports)" -- "$cur")
      return ;;
    --backup|--record|--file)
      _morvane_cli_files
      return ;;
    --operation)
      mapfile -t COMPREPLY < <(compgen -W "connect identify read verify backup upgrade key" -- "$cur")
      return ;;
    --delay|--label|--variant|--since|--until|--sha256|--count)
      return ;;
  esac

  local options="-q --quiet --json -h --help"
  local record="--record --no-record --label"
  case "$command" in
    "")
      if $job; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -W "$commands $options --version" -- "$cur")
      fi
      return ;;
    ports) options+=" --probe $record" ;;
    connect|identify) options+=" -p --port --wait $record" ;;
    read) options+=" -p --port -f --force --wait $record" ;;
    verify) options+=" -p --port --wait $record" ;;
    upgrade) options+=" -p --port --backup -f --force --ignore-size --verify --reboot-delay --wait $record" ;;
    info) options+=" $record" ;;
    key) options+=" -p --port --delay --list --wait $record" ;;
    bench) options+=" -p --port --count $record" ;;
    history) options+=" -p --port --label --variant --operation --failed --since --until --sha256 --file --check --record" ;;
  esac
  if $job; then
    options=" $options "
    for word in -p --port --wait; do options=${options// $word / }; done
  fi
  if [[ "$cur" == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  elif [[ "$command" == key ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(morvane-cli key --list 2>/dev/null | cut -f1)" -- "${cur^^}")
  elif [[ "$command" != ports ]]; then
    _morvane_cli_files
  fi
}

# No -o filenames here: it would list the ports' devices by their last part
# alone, beside the Com names; file names ask for it where they are completed.
complete -F _morvane_cli morvane-cli
