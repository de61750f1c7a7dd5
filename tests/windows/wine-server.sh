#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Keeps one Wine server running for a whole ctest run of the Windows tests:
# a program started while the last one's server was exiting would fail with
# "wine client error: recvmsg: Connection reset by peer".
# Usage: wine-server.sh start|stop WINE_RUN PREFIX
set -eu
action=$1 wine_run=$2 prefix=$3
wineserver="$(dirname "${MORVANE_WINE64:-/usr/lib/wine/wine64}")/wineserver"
case "$action" in
  start)
    # Made first: making a prefix waits for its server to exit.
    "$wine_run" "$prefix" cmd /c exit >/dev/null
    # Persistent: it stays when its last program ends, until stopped.
    WINEPREFIX=$prefix "$wineserver" -p
    ;;
  stop)
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
    WINEPREFIX=$prefix "$wineserver" --wait 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop WINE_RUN PREFIX" >&2
    exit 2
    ;;
esac
