#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Waits until a running program shows a text, read through the desktop's
accessibility bus (AT-SPI), so a test sees what is on screen, not a log.
Usage: wait_for_text.py PROGRAM TEXT [SECONDS]; exit 0 when it is shown."""

import sys
import time

import pyatspi


def shows(node, text, depth=0):
    if node is None or depth > 16:
        return False
    try:
        if node.name == text:
            return True
        return any(shows(node.getChildAtIndex(i), text, depth + 1) for i in range(node.childCount))
    except Exception:  # a window that closes while it is walked
        return False


def main():
    program, text = sys.argv[1], sys.argv[2]
    deadline = time.monotonic() + (float(sys.argv[3]) if len(sys.argv) > 3 else 30)
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == program and shows(app, text):
                return 0
        time.sleep(0.2)
    print(f"wait_for_text: {program} does not show {text!r}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
