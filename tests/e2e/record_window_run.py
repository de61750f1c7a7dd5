#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The record window on a real X server (Xvfb) under a window manager
(openbox), read through the accessibility bus: it opens a large service
record, shows its newest lines first, and filters it as the terminal
program's history does with the same values.

Usage: record_window_run.py --program MORVANE --cli
       MORVANE_CLI --record FILE --work FOLDER [--memory-limit-mb MB]
Exits 0 when every check passed, 1 otherwise; prints one line per failed check and the time the
first rows took to show. Every wait is for the window or its rows, with a
time limit.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_run import Accessibility, Desktop, dies_with_this_run, wait_for  # noqa: E402

LIMIT = 10.0
WINDOW = "Service record"
TABLE = "Service record lines"
# Two lines near the end of the generated record have both.
FILTER = {"port": "COM3", "label": "job 146856"}


def find_all(a11y, root, predicate, depth=16):
    """The nodes under root that satisfy predicate; a table's cells are not
    walked (the table asks its row source for each one, and a large record
    has millions)."""
    found = []
    tables = (a11y.pyatspi.ROLE_TABLE, a11y.pyatspi.ROLE_TREE_TABLE, a11y.pyatspi.ROLE_TREE,
              a11y.pyatspi.ROLE_LIST)

    def walk(node, level):
        if node is None or level > depth:
            return
        try:
            if predicate(node):
                found.append(node)
            if node.getRole() in tables:
                return
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i), level + 1)
        except Exception:  # a node that went away while walked
            pass
    walk(root, 0)
    return found


class Run:
    def __init__(self, args):
        self.args = args
        self.failures = []
        self.program = None

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
            print("FAILED:", what, flush=True)
        return ok

    def launch(self, desktop):
        env = dict(desktop.env, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("MORVANE_RECORD", None)
        command = [self.args.program, "--record=" + self.args.record]
        started = time.monotonic()
        self.program = subprocess.Popen(command, env=env, cwd=self.args.work, preexec_fn=dies_with_this_run)
        name = os.path.basename(command[0])

        def app(accessibility):
            def find():
                root = accessibility.pyatspi.Registry.getDesktop(0)
                for i in range(root.childCount):
                    child = root.getChildAtIndex(i)
                    if child is not None and child.name == name:
                        return child
                return None
            return wait_for(find, "program on the accessibility bus")
        Accessibility.app = app
        return started

    def rows(self, table, limit=20):
        """The cells of the table's first rows, as text."""
        t = table.queryTable()
        shown = []
        for r in range(min(t.nRows, limit)):
            shown.append([(t.getAccessibleAt(r, c).name or "") for c in range(t.nColumns)])
        return shown

    def expected(self):
        """What history answers for the same filter, in the record's order."""
        argv = [self.args.cli, "history", "--record", self.args.record, "--json"]
        for field, value in FILTER.items():
            argv += ["--" + field, value]
        done = subprocess.run(argv, capture_output=True, text=True)
        self.check(done.returncode == 0, "history %s: %s" % (FILTER, done.stderr))
        lines = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
        lines = [line for line in lines if "operation" in line and "port" in line]
        return lines

    def run(self):
        if os.path.isdir(self.args.work):
            shutil.rmtree(self.args.work)
        os.makedirs(self.args.work)
        desktop = Desktop(self.args.work)
        try:
            started = self.launch(desktop)
            a11y = Accessibility()
            window = a11y.window(WINDOW)
            p = a11y.pyatspi
            table = wait_for(lambda: (find_all(a11y, window, lambda n: n.name == TABLE) or [None])[0],
                             "the table " + TABLE)
            wait_for(lambda: table.queryTable().nRows > 0, "the first rows", 30)
            first_screen = time.monotonic() - started
            print("first rows shown %.2f s after the start (the program's start and the accessibility bus included)"
                  % first_screen, flush=True)
            first = self.rows(table, 1)[0]
            self.check("COM4" in first or "COM3" in first, "the first row is not one of the newest lines: %s" % first)

            for field, value in FILTER.items():
                edit = wait_for(lambda field=field: (find_all(
                    a11y, window, lambda n: n.getRole() == p.ROLE_TEXT and (n.name or "").lower() == field)
                    or [None])[0], "the %s field" % field)
                x, y = a11y.centre(edit)
                desktop.xdo("mousemove", str(x), str(y), "click", "1")
                wait_for(lambda edit=edit: a11y.is_focused(edit), "the %s field focused" % field)
                desktop.key("ctrl+a", "BackSpace")
                desktop.xdo("type", "--delay", "5", value)
                wait_for(lambda edit=edit, value=value: edit.queryText().getText(0, -1) == value,
                         "the %s field holds %s" % (field, value))
            desktop.key("alt+s")  # Search
            want = self.expected()
            self.check(len(want) == 2, "history finds %d lines for %s, the fixture has 2" % (len(want), FILTER))

            def filtered():
                shown = self.rows(table)
                return shown if len(shown) == len(want) and all("COM3" in row for row in shown) else None
            try:
                shown = wait_for(filtered, "the filtered rows", 30)
            except TimeoutError:
                self.check(False, "rows after the filter: %s" % self.rows(table))
                shown = []
            # history lists the record's order, the window the newest first.
            for row, line in zip(shown, reversed(want)):
                self.check(line["time"][:19] in row, "row %s lacks the time %s of history's line" % (row, line["time"]))
                for key in ("operation", "port", "label"):
                    self.check(str(line[key]) in row, "row %s lacks %s %r of history's line" % (row, key, line[key]))
                self.check(str(line.get("variant")) in row, "row %s lacks variant %s" % (row, line.get("variant")))
            with open("/proc/%d/status" % self.program.pid) as status:
                peak = re.search(r"VmHWM:\s+(\d+) kB", status.read())
            print("the window's peak memory: %s kB (the record is %d MB)"
                  % (peak.group(1) if peak else "?", os.path.getsize(self.args.record) >> 20), flush=True)
            # The record is read as history does: never held whole. A
            # sanitizer's build keeps its own shadow of every byte: no bound there.
            if self.args.memory_limit_mb > 0:
                self.check(peak is not None and int(peak.group(1)) < self.args.memory_limit_mb * 1024,
                           "the window's peak memory %s kB, over %d MB"
                           % (peak.group(1) if peak else "unknown", self.args.memory_limit_mb))
            desktop.key("Escape")
            try:
                self.program.wait(LIMIT)
            except subprocess.TimeoutExpired:
                self.check(False, "the record window still open after Esc")
        finally:
            if self.program is not None and self.program.poll() is None:
                self.program.terminate()
                self.program.wait(5)
            desktop.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--work", required=True)
    # The window's peak memory must stay under this; 0: not checked.
    parser.add_argument("--memory-limit-mb", type=int, default=50)
    args = parser.parse_args()
    run = Run(args)
    try:
        run.run()
    except TimeoutError as error:
        run.check(False, "no %s" % error)
    print("%d failed checks" % len(run.failures))
    return 1 if run.failures else 0


if __name__ == "__main__":
    sys.exit(main())
