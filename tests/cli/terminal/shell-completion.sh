#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The completion of morvane-cli, asked as bash and fish ask it: commands, a
# command's options, key names from `key --list`, ports from `ports`; zsh
# parses its file. Usage: shell-completion.sh COMPLETIONS_DIR DIRECTORY_OF_MORVANE_CLI
set -uo pipefail
completions="$1"
source "$completions/morvane-cli.bash"
export PATH="$2:$PATH"
export MORVANE_COM1=/dev/morvane-completion-test
failures=0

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

# fish answers "WORD<TAB>description".
fish_words() { fish -c "source '$completions/morvane-cli.fish'; complete -C '$1'" | cut -f1; }
if command -v fish >/dev/null; then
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
if command -v zsh >/dev/null; then
  zsh -n "$completions/_morvane-cli" || { echo "FAIL: zsh cannot parse _morvane-cli"; failures=$((failures + 1)); }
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
# After bench's "--": the job's commands, then that command's options, never -p.
expect "bench's job" "$(complete_words bench -p COM1 -- up)" upgrade
expect "bench's job's options" "$(complete_words bench -p COM1 -- upgrade new.bin --b)" --backup
job_options="$(complete_words bench -p COM1 -- upgrade new.bin --)"
if grep -qx -- '--port\|--count' <<<"$job_options"; then
  echo "FAIL: bench's job offers $(tr '\n' ' ' <<<"$job_options")"; failures=$((failures + 1))
fi
if [[ -n "$(complete_words bench -p COM1 -- '')" && -n "$(complete_words bench -p COM1 -- '' | grep -v -x -e connect -e identify -e read -e verify -e upgrade -e key)" ]]; then
  echo "FAIL: bench's job offers more than commands: $(complete_words bench -p COM1 -- '' | tr '\n' ' ')"
  failures=$((failures + 1))
fi
expect "ports by Com name" "$(complete_words read x.bin -p CO)" COM1
expect "ports by device" "$(complete_words read x.bin -p /dev/morvane-comp)" /dev/morvane-completion-test

if ((failures > 0)); then echo "0 passed, $failures failed"; exit 1; fi
echo "1 passed, 0 failed"
