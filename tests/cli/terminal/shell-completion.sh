#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The completion of morvane-cli, asked as bash, zsh and fish ask it: commands,
# a command's options, key names from `key --list`, ports from `ports`, and
# bench's job after its "--".
# Usage: shell-completion.sh COMPLETIONS_DIR DIRECTORY_OF_MORVANE_CLI
set -uo pipefail
completions="$1"
here="$(cd "$(dirname "$0")" && pwd)"
source "$completions/morvane-cli.bash"
export PATH="$2:$PATH"
export MORVANE_COM1=/dev/morvane-completion-test
failures=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# complete WORD... : the words bash would offer for the last word.
complete_words() {
  COMP_WORDS=(morvane-cli "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _morvane_cli
  printf '%s\n' "${COMPREPLY[@]}"
}
expect() {  # what, words offered, word that must be among them
  if ! grep -qxF -- "$3" <<<"$2"; then
    echo "FAIL: $1: no '$3' in: $(tr '\n' ' ' <<<"$2")"
    failures=$((failures + 1))
  fi
}

# A PC with a USB adapter that has a by-id name: `ports` as morvane-cli prints
# it there, everything else from the real program.
mkdir -p "$work/adapter"
cat >"$work/adapter/morvane-cli" <<STUB
#!/bin/sh
if [ "\$1" = ports ]; then
  printf 'COM1\t/dev/ttyUSB0\tFT232R USB UART\tfree\n'
  printf '\tserial number A1B2C3\t/dev/serial/by-id/usb-Bench_Serial_A1B2C3-if00-port0\n'
  exit 0
fi
exec "$2/morvane-cli" "\$@"
STUB
chmod +x "$work/adapter/morvane-cli"
by_id=/dev/serial/by-id/usb-Bench_Serial_A1B2C3-if00-port0
# The ports -p offers on that PC: the Com name and the devices, each whole.
expect_ports() {  # shell, words offered
  expect "$1: -p's Com name" "$2" COM1
  expect "$1: -p's device" "$2" /dev/ttyUSB0
  expect "$1: -p's by-id device" "$2" "$by_id"
  if grep -qx -- 'ttyUSB0\|usb-Bench_Serial_A1B2C3-if00-port0' <<<"$2"; then
    echo "FAIL: $1: -p offers a device's last part alone: $(tr '\n' ' ' <<<"$2")"; failures=$((failures + 1))
  fi
}
# After bench's "--": the job's commands, and its command's options but -p and --wait.
expect_job() {  # shell, words after "-- ", words after "-- upgrade new.bin --"
  local command
  for command in connect identify read verify upgrade key; do expect "$1: bench's job $command" "$2" "$command"; done
  if grep -vqx -e connect -e identify -e read -e verify -e upgrade -e key <<<"$2"; then
    echo "FAIL: $1: bench's job offers more than commands: $(tr '\n' ' ' <<<"$2")"; failures=$((failures + 1))
  fi
  expect "$1: bench's job's --backup" "$3" --backup
  expect "$1: bench's job's --verify" "$3" --verify
  if grep -qx -e --port -e --wait -e --count <<<"$3"; then
    echo "FAIL: $1: bench's job offers $(tr '\n' ' ' <<<"$3")"; failures=$((failures + 1))
  fi
}

# fish answers "WORD<TAB>description".
fish_words() { fish -c "source '$completions/morvane-cli.fish'; complete -C '$1'" | cut -f1; }
if command -v fish >/dev/null; then
  expect_job fish "$(fish_words 'morvane-cli bench -p COM1 -- ')" "$(fish_words 'morvane-cli bench -p COM1 -- upgrade new.bin --')"
  expect_ports fish "$(PATH="$work/adapter:$PATH" fish_words 'morvane-cli read x.bin -p ')"
  expect "fish: commands" "$(fish_words 'morvane-cli up')" upgrade
  expect "fish: upgrade's options" "$(fish_words 'morvane-cli upgrade x --b')" --backup
  expect "fish: --version" "$(fish_words 'morvane-cli --v')" --version
  expect "fish: key names" "$(fish_words 'morvane-cli key CH_')" CH_UP
  expect "fish: ports" "$(fish_words 'morvane-cli read x -p CO')" COM1
  expect "fish: identify" "$(fish_words 'morvane-cli iden')" identify
  expect "fish: identify's port" "$(fish_words 'morvane-cli identify -p CO')" COM1
else
  echo "FAIL: no fish"; failures=$((failures + 1))
fi
# zsh as on Tab in an interactive shell.
zsh_words() { zsh "$here/zsh-complete.zsh" "$completions" "$1"; }
if command -v zsh >/dev/null; then
  expect "zsh: commands" "$(zsh_words 'morvane-cli up')" upgrade
  expect "zsh: upgrade's options" "$(zsh_words 'morvane-cli upgrade x --b')" --backup
  expect "zsh: key names" "$(zsh_words 'morvane-cli key CH_')" CH_UP
  expect "zsh: bench's --count" "$(zsh_words 'morvane-cli bench --co')" --count
  expect_job zsh "$(zsh_words 'morvane-cli bench -p COM1 -- ')" "$(zsh_words 'morvane-cli bench -p COM1 -- upgrade new.bin --')"
  expect_ports zsh "$(PATH="$work/adapter:$PATH" zsh_words 'morvane-cli read x.bin -p ')"
else
  echo "FAIL: no zsh"; failures=$((failures + 1))
fi

expect "commands" "$(complete_words up)" upgrade
expect "global options" "$(complete_words --j)" --json
expect "--version" "$(complete_words --v)" --version
expect "upgrade's --ignore-size" "$(complete_words upgrade new.bin --ig)" --ignore-size
expect "upgrade's options" "$(complete_words upgrade new.bin --b)" --backup
expect "key's options" "$(complete_words key --l)" --list
expect "key names" "$(complete_words key -p COM1 ch_u)" CH_UP
expect "identify" "$(complete_words iden)" identify
expect "identify's options" "$(complete_words identify --p)" --port
expect "history's identify" "$(complete_words history --operation ide)" identify
expect "bench" "$(complete_words ben)" bench
expect "bench's --count" "$(complete_words bench --co)" --count
expect "--wait" "$(complete_words read x.bin --wa)" --wait
expect_job bash "$(complete_words bench -p COM1 -- '')" "$(complete_words bench -p COM1 -- upgrade new.bin --)"
expect "bench's job's command" "$(complete_words bench -p COM1 -- up)" upgrade
expect_ports bash "$(PATH="$work/adapter:$PATH" complete_words read x.bin -p '')"
# -o filenames would list /dev/ttyUSB0 as "ttyUSB0" beside the Com names.
if complete -p morvane-cli | grep -q -- '-o filenames'; then
  echo "FAIL: bash lists every word as a file name: $(complete -p morvane-cli)"; failures=$((failures + 1))
fi
expect "ports by Com name" "$(complete_words read x.bin -p CO)" COM1
expect "ports by device" "$(complete_words read x.bin -p /dev/morvane-comp)" /dev/morvane-completion-test

if ((failures > 0)); then echo "0 passed, $failures failed"; exit 1; fi
echo "1 passed, 0 failed"
