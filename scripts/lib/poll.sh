# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that wait for a window, a file or a log line.

# poll SECONDS COMMAND...: runs COMMAND (output discarded) every 0.1 s until it
# succeeds; returns 1 once SECONDS have passed without success.
poll() {
  local tries=$(($1 * 10))
  shift
  until "$@" >/dev/null 2>&1; do
    ((--tries > 0)) || return 1
    sleep 0.1
  done
}
