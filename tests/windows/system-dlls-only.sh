#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a Windows program imports a DLL that Windows itself does not
# provide (the compiler's runtime, for one): such a program would need that DLL
# beside it. Wine's builtin DLLs stand for what Windows provides.
# Usage: system-dlls-only.sh OBJDUMP WINE_DLL_FOLDER PROGRAM.exe...
set -euo pipefail
objdump=$1
system=$2
shift 2
status=0
for program in "$@"; do
  while read -r dll; do
    if [[ ! -e "$system/${dll,,}" ]]; then
      echo "$program needs $dll, which Windows does not provide" >&2
      status=1
    fi
  done < <("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
exit "$status"
