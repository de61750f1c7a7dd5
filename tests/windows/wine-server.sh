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
    # Made first: making a prefix waits for its server to exit. The server
    # of that run (or of an interrupted one) goes before the lasting one starts.
    "$wine_run" "$prefix" cmd /c exit >/dev/null
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
    WINEPREFIX=$prefix "$wineserver" --wait 2>/dev/null || true
    # Persistent: it stays when its last program ends, until stopped.
    # Its output goes nowhere: ctest would otherwise wait for it to close.
    WINEPREFIX=$prefix "$wineserver" -p </dev/null >/dev/null 2>&1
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
