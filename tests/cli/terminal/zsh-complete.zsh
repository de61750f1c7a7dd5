#!/usr/bin/env zsh
# SPDX-License-Identifier: GPL-3.0-or-later
# The words zsh's own completion offers at the end of LINE, one a line, as an
# interactive zsh on a pseudo-terminal is asked on Tab: every word that reaches
# compadd and matches what is typed is printed.
# Usage: zsh-complete.zsh COMPLETIONS_DIR LINE
zmodload zsh/zpty || exit 2
completions=$1 line=$2
zpty z zsh -f -i
zpty -w z "PS1='' PROMPT_EOL_MARK=''; fpath=(${(q)completions} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a hits; builtin compadd -O hits "$@"
  (( $#hits )) && print -rl -- ${hits/#/<hit>} >/dev/tty
  builtin compadd "$@"
}'

# Keys typed before the line editor starts may be dropped: the line goes once
# the shell shows its prompt after the last command.
local out
zpty -w z 'PS1="ready""> "; print "READY""-NOW"'
zpty -r z out '*READY-NOW*ready> ' || exit 2
# Keys are read in order: once the mark is printed, the Tab's completion is done.
zpty -w z "$line"$'\t\C-u''print "ALL""-DONE"'
zpty -r z out $'*ALL-DONE\r*' || exit 2
zpty -d z
print -rl -- ${${(M)${(f)out//$'\r'/}:#*<hit>*}##*<hit>}
