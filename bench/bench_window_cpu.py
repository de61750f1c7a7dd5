#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The bench window's own CPU against the terminal program's bench doing the
same work: N receivers paced at the real line speed (no --fast), each read
once into a backup folder ("backup only"), first by `morvane-cli bench`,
then by the bench window on Xvfb under openbox.

The CLI's CPU is its whole process's (wait4). The window's is what its
process spent from the press of Start until every backup file was complete
(from /proc/PID/stat), so the toolkit's start-up is not counted; the window
runs without the accessibility bridge, and its set-up comes from its own
settings file, so nothing but Start is pressed.

Usage: bench_window_cpu.py --cli CLI --receiver RECEIVER --window COMMAND...
       [--ports N] [--work DIR]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop_run import Desktop, dies_with_this_run, wait_for  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
READ_LIMIT = 300.0  # a 256-block read takes about 95 s at the line speed


def process_cpu(pid):
    """User and system time of a running process so far, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


class Receivers:
    def __init__(self, program, work, count):
        self.links = [os.path.join(work, "s%d" % i) for i in range(1, count + 1)]
        self.processes = [subprocess.Popen([program, "--variant", "0", "--link", link], stdout=subprocess.DEVNULL,
                                           preexec_fn=dies_with_this_run) for link in self.links]
        wait_for(lambda: all(os.path.exists(link) for link in self.links), "the receivers' links")

    def close(self):
        for process in self.processes:
            process.terminate()
        for process in self.processes:
            process.wait(5)


def complete_files(folder, count, size):
    names = [n for n in os.listdir(folder) if n.endswith(".bin")]
    return len(names) == count and all(os.path.getsize(os.path.join(folder, n)) == size for n in names)


def cli_run(args, work):
    folder = os.path.join(work, "cli")
    os.makedirs(folder)
    receivers = Receivers(args.receiver, work, args.ports)
    try:
        argv = [args.cli, "--quiet", "bench", "--count", "1", "--no-record"]
        for link in receivers.links:
            argv += ["-p", link]
        argv += ["--", "read", folder + "/"]
        started = time.monotonic()
        process = subprocess.Popen(argv, preexec_fn=dies_with_this_run)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.monotonic() - started
        if status != 0:
            raise RuntimeError("morvane-cli bench ended with status %d" % status)
    finally:
        receivers.close()
    return wall, usage.ru_utime + usage.ru_stime, folder


def window_run(args, work, size):
    folder = os.path.join(work, "window")
    os.makedirs(folder)
    config = os.path.join(work, "config")
    receivers = Receivers(args.receiver, work, args.ports)
    desktop = Desktop(work)
    program = None
    try:
        env = dict(desktop.env, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="0", XDG_CONFIG_HOME=config,
                   MORVANE_RECORD="")
        for i, link in enumerate(receivers.links, 1):
            env["MORVANE_COM%d" % i] = link
        os.makedirs(os.path.join(config, "morvane"), exist_ok=True)
        with open(os.path.join(config, "morvane", "bench.conf"), "w") as conf:
            conf.write(args.settings.replace("{folder}", folder).replace(
                "{ports}", "".join("port=COM%d\n" % i for i in range(1, args.ports + 1))))
        program = subprocess.Popen(args.window, env=env, cwd=work, preexec_fn=dies_with_this_run)
        window = wait_for(lambda: desktop.xdo("search", "--onlyvisible", "--name", "^Service bench$").split()[:1],
                          "the bench window", 30)[0]
        desktop.xdo("windowactivate", "--sync", window)
        before = process_cpu(program.pid)
        started = time.monotonic()
        desktop.key("alt+s")
        wait_for(lambda: complete_files(folder, args.ports, size), "every backup file complete", READ_LIMIT)
        wall = time.monotonic() - started
        cpu = process_cpu(program.pid) - before
    finally:
        if program is not None and program.poll() is None:
            program.terminate()
            program.wait(10)
        desktop.close()
        receivers.close()
    return wall, cpu, folder


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--receiver", required=True)
    parser.add_argument("--ports", type=int, default=4)
    parser.add_argument("--work")
    # The window's settings file, {folder} and {ports} filled in: the job
    # "backup only" into the folder, every port ticked.
    parser.add_argument("--settings")
    parser.add_argument("--window", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="morvane-bench-window-")
    try:
        for part in ("cli-run", "window-run"):
            os.makedirs(os.path.join(work, part))
        cli_wall, cli_cpu, cli_folder = cli_run(args, os.path.join(work, "cli-run"))
        size = os.path.getsize(os.path.join(cli_folder, sorted(os.listdir(cli_folder))[0]))
        runs = [("morvane-cli bench", cli_wall, cli_cpu)]
        if args.window:
            win_wall, win_cpu, _ = window_run(args, os.path.join(work, "window-run"), size)
            runs.append(("bench window", win_wall, win_cpu))
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    print("%d receivers at the line speed, each read once (%d bytes a file)" % (args.ports, size))
    print("%-22s %8s %10s %12s" % ("", "wall s", "CPU s", "% of a core"))
    for name, wall, cpu in runs:
        print("%-22s %8.1f %10.2f %12.2f" % (name, wall, cpu, 100 * cpu / wall))
    if len(runs) == 2:
        extra = 100 * (runs[1][2] / runs[1][1] - cli_cpu / cli_wall)
        print("the window beyond the CLI: %.2f %% of a core (aim: under 1 %%)" % extra)
    return 0


if __name__ == "__main__":
    sys.exit(main())
