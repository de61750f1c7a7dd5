#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a virtual X display of its own with a light window
# manager: Wine maps, activates and focuses its windows promptly only under
# one. Usage: on_desktop.sh COMMAND [ARGS...]
set -eu
if [ "${MORVANE_ON_DESKTOP:-}" != 1 ]; then
  export MORVANE_ON_DESKTOP=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true' EXIT
# The window manager is up once it has claimed the root window (10 s at most).
i=0
while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  i=$((i + 1))
  if [ "$i" -gt 100 ]; then
    echo "on_desktop.sh: openbox did not start" >&2
    exit 1
  fi
  sleep 0.1
done
status=0
"$@" || status=$?
exit "$status"
