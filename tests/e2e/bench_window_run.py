#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The bench window on a real X server (Xvfb) under a window manager
(openbox), serving four emulated receivers at once through an upgrade with a
backup and the verify after the restart, read through the accessibility bus.

  COM1  a unit upgraded, switched off and on: the next unit, upgraded too
  COM2  a unit that refuses block 20 of the upgrade, then a new unit
  COM3  a unit switched off in the middle of its backup's read, then on again
  COM4  a unit that reboots for longer than the bench awaits it: NEEDS
        ATTENTION, then it answers again

Each tile's state is followed while the run goes; at the end every backup
file is compared with the software the unit held, and the service record's
lines with what each unit came to.

Usage: bench_window_run.py --program MORVANE --receiver
       MORVANE_RECEIVER --cli MORVANE_CLI --work FOLDER
Exits 0 when every check passed, 1 otherwise; prints one line per failed
check. Every wait is for a window, a tile's state or an emulator event, with
a time limit.
"""

import argparse
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_run import Accessibility, Desktop, dies_with_this_run, wait_for  # noqa: E402

LIMIT = 10.0
WINDOW = "Service bench"
STATES = ("WAITING", "WORKING", "DO NOT REMOVE", "OK", "FAILED", "NEEDS ATTENTION")
TILE_STATE = re.compile(r"^(COM\d+): (%s)$" % "|".join(re.escape(s) for s in STATES))
PORTS = ("COM1", "COM2", "COM3", "COM4")
# The bench leaves a written unit alone for 20 s and then awaits its answer for
# 120 s: a unit rebooting for longer needs attention.
LONG_REBOOT_MS = 150000
UNIT_LIMIT = 120.0  # one unit's backup, upgrade, reboot and verify


def step(text):
    print(time.strftime("%H:%M:%S"), text, flush=True)


class Unit:
    """An emulated receiver on a slot's link; its event lines are collected
    with the time each came."""

    def __init__(self, program, link, *options):
        self.link = link
        self.process = subprocess.Popen([program, "--variant", "0", "--fast", "--link", link, *options],
                                        stdout=subprocess.PIPE, text=True, preexec_fn=dies_with_this_run)
        self.events = []
        self.lock = threading.Lock()
        threading.Thread(target=self._collect, daemon=True).start()
        wait_for(lambda: os.path.exists(link), "emulator link " + link)

    def _collect(self):
        for line in self.process.stdout:
            with self.lock:
                self.events.append((time.monotonic(), line.strip()))

    def mark(self):
        with self.lock:
            return len(self.events)

    def seen(self, text, since=0):
        with self.lock:
            return any(line.startswith(text) for _, line in self.events[since:])

    def wait_event(self, text, limit, since=0):
        wait_for(lambda: self.seen(text, since), "%s: event %s" % (self.link, text), limit)

    def off(self):
        self.process.send_signal(signal.SIGUSR1)

    def on(self):
        self.process.send_signal(signal.SIGUSR2)

    def wait_taken_for_gone(self, since):
        """The bench has looked for the switched-off unit for over two of its
        checks (about a second apart): it has taken it for gone."""
        def long_enough():
            with self.lock:
                times = [at for at, line in self.events[since:] if line.startswith("ignored") and line.endswith("off")]
            return len(times) >= 3 and times[-1] - times[0] >= 2.2
        wait_for(long_enough, "%s: checks of the bench while it was off" % self.link, 30)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Tiles:
    """Follows each tile's state over the accessibility bus; keeps each port's
    states in the order they were shown."""

    def __init__(self, a11y, window):
        self.a11y = a11y
        self.window = window
        self.history = {port: [] for port in PORTS}
        self.lock = threading.Lock()
        self.running = True
        self.thread = threading.Thread(target=self._follow, daemon=True)
        self.thread.start()

    def read(self):
        states = {}
        for node in self.a11y.find_all(self.window, lambda n: TILE_STATE.match(n.name or "") is not None, depth=16):
            port, state = TILE_STATE.match(node.name).groups()
            states[port] = state
        return states

    def _follow(self):
        while self.running:
            try:
                states = self.read()
            except Exception:  # the window went away while read
                states = {}
            with self.lock:
                for port, state in states.items():
                    shown = self.history.setdefault(port, [])
                    if not shown or shown[-1] != state:
                        shown.append(state)
            time.sleep(0.05)

    def states(self, port):
        with self.lock:
            return list(self.history.get(port, []))

    def now(self, port):
        shown = self.states(port)
        return shown[-1] if shown else None

    def wait(self, port, state, limit, after=0):
        """Waits until the port's tile has shown `state` as its state number
        `after` or later; gives the index where it was shown."""
        def found():
            shown = self.states(port)
            for i in range(after, len(shown)):
                if shown[i] == state:
                    return i + 1
            return None
        return wait_for(found, "%s shows %s" % (port, state), limit) - 1

    def stop(self):
        self.running = False
        self.thread.join(5)


class Run:
    def __init__(self, args):
        self.args = args
        self.failures = []
        self.work = args.work
        self.units = {}
        self.program = None
        self.desktop = None

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
            print("FAILED:", what, flush=True)
        return ok

    def software(self):
        """The software every new unit holds, read from one, and the image
        to upgrade to: the same signature, other blocks."""
        link = os.path.join(self.work, "source")
        unit = Unit(self.args.receiver, link)
        try:
            old = os.path.join(self.work, "old.bin")
            subprocess.run([self.args.cli, "--quiet", "read", old, "-p", link, "--no-record"], check=True)
        finally:
            unit.close()
        with open(old, "rb") as f:
            self.old = f.read()
        self.image = self.old[:13] + bytes([0x5A]) * (len(self.old) - 13)
        self.image_path = os.path.join(self.work, "image.bin")
        with open(self.image_path, "wb") as f:
            f.write(self.image)

    def launch(self):
        env = dict(self.desktop.env, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   MORVANE_RECORD=self.record)
        for i, port in enumerate(PORTS, 1):
            env["MORVANE_COM%d" % i] = os.path.join(self.work, port.lower())
        command = [self.args.program, "--bench"]
        self.program = subprocess.Popen(command, env=env, cwd=self.work, preexec_fn=dies_with_this_run)
        self.a11y = Accessibility()
        name = os.path.basename(command[0])
        original = Accessibility.app

        def app(accessibility):
            def find():
                desktop = accessibility.pyatspi.Registry.getDesktop(0)
                for i in range(desktop.childCount):
                    child = desktop.getChildAtIndex(i)
                    if child is not None and child.name == name:
                        return child
                return None
            return wait_for(find, "program on the accessibility bus")
        Accessibility.app = app
        self.restore_app = original
        self.window = self.a11y.window(WINDOW)

    def node(self, what, predicate, limit=LIMIT):
        nodes = wait_for(lambda: self.a11y.find_all(self.window, predicate, depth=16), what, limit)
        return nodes[0]

    def click(self, node):
        x, y = self.a11y.centre(node)
        self.desktop.xdo("mousemove", str(x), str(y), "click", "1")

    def set_text(self, name, text):
        """Types text into the edit of that accessible name, as a user would."""
        what = "the edit " + name
        role = self.a11y.pyatspi.ROLE_TEXT
        field = self.node(what, lambda n: n.getRole() == role and n.name == name)
        self.click(field)
        wait_for(lambda: self.a11y.is_focused(field), what + " focused")
        self.desktop.key("ctrl+a", "BackSpace")
        self.desktop.xdo("type", "--delay", "5", text)
        self.desktop.key("Tab")
        wait_for(lambda: field.queryText().getText(0, -1) == text, what + " holds " + text)

    def tick(self, what, predicate):
        box = self.node(what, predicate)
        if not box.getState().contains(self.a11y.pyatspi.STATE_CHECKED):
            self.click(box)
            wait_for(lambda: box.getState().contains(self.a11y.pyatspi.STATE_CHECKED), what + " ticked")
        return box

    def set_up(self):
        """The job, the image, the backup folder and the four ports, as a
        technician sets them, then Start."""
        p = self.a11y.pyatspi
        self.tick("the job upgrade with a backup", lambda n: n.getRole() == p.ROLE_RADIO_BUTTON and
                  "upgrade" in (n.name or "").lower() and "backup" in (n.name or "").lower())
        self.tick("verify after the restart", lambda n: n.getRole() == p.ROLE_CHECK_BOX and
                  "verify after" in (n.name or "").lower())
        self.set_text("Image file", self.image_path)
        self.set_text("Backup folder", self.backups)
        for port in PORTS:
            self.tick("the check box of " + port, lambda n, port=port: n.getRole() == p.ROLE_CHECK_BOX and
                      re.match(re.escape(port) + r"\b", n.name or "") is not None)
        start = self.node("Start", lambda n: n.getRole() == p.ROLE_PUSH_BUTTON and
                          (n.name or "").replace("&", "") == "Start")
        self.desktop.xdo("windowactivate", "--sync", self.desktop.xdo("search", "--onlyvisible", "--name",
                                                                       "^%s$" % WINDOW).split()[0])
        self.desktop.key("alt+s")
        self.tiles = Tiles(self.a11y, self.window)
        # Start's mnemonic started the bench: every tile comes up.
        wait_for(lambda: all(self.tiles.now(port) for port in PORTS), "a tile for every port")
        return start

    def text_of(self, name):
        """What a screen reader reads of the control besides its name: an
        edit's text, a label's description."""
        node = self.node(name, lambda n: n.name == name)
        try:
            return node.queryText().getText(0, -1)
        except NotImplementedError:
            return re.sub(r"</?qt>", "", node.description or "")

    def counts(self, port):
        numbers = [int(n) for n in re.findall(r"\d+", self.text_of(port + " units"))]
        return numbers[:3]

    def power_cycle(self, port, unit):
        """Switched off, taken for gone by the bench, switched on: the next unit."""
        mark = unit.mark()
        unit.off()
        unit.wait_taken_for_gone(mark)
        unit.on()

    def technicians(self):
        t = self.tiles
        com1, com2, com3, com4 = (self.units[p] for p in PORTS)
        # COM3: switched off in the middle of its backup's read.
        com3.wait_event("block-sent 31", UNIT_LIMIT)
        com3.off()
        step("COM3 switched off in the middle of its backup's read")
        failed3 = t.wait("COM3", "FAILED", UNIT_LIMIT)
        self.check(self.text_of("COM3 last result") != "", "COM3's last result is empty after the unit went off")
        com3.wait_taken_for_gone(com3.mark())
        com3.on()
        step("COM3 switched on: its next unit")

        # COM2: block 20 refused; the tile stays FAILED until a new unit starts.
        failed2 = t.wait("COM2", "FAILED", UNIT_LIMIT)
        step("COM2 failed: block 20 refused")
        com2.close()
        wait_for(lambda: not os.path.exists(com2.link), "COM2's link gone with its unit")
        self.units["COM2 second"] = com2 = Unit(self.args.receiver, com2.link, "--reboot-time", "2000", "--off")
        com2.wait_taken_for_gone(0)
        self.check(t.now("COM2") == "FAILED", "COM2 shows %s without a unit after a failed one" % t.now("COM2"))
        com2.on()
        step("COM2: a new unit")

        # COM1: the first unit upgraded and verified, then the next after a power cycle.
        ok1 = t.wait("COM1", "OK", UNIT_LIMIT)
        step("COM1 ok: switched off and on")
        self.power_cycle("COM1", com1)
        t.wait("COM1", "WORKING", LIMIT + 5, after=ok1 + 1)
        t.wait("COM1", "OK", UNIT_LIMIT, after=ok1 + 1)

        t.wait("COM2", "OK", UNIT_LIMIT, after=failed2 + 1)
        t.wait("COM3", "OK", UNIT_LIMIT, after=failed3 + 1)
        step("COM1, COM2 and COM3: their second units ok")

        # COM4: DO NOT REMOVE while it reboots, NEEDS ATTENTION past the bench's
        # wait, and out of it once the unit answers again.
        attention = t.wait("COM4", "NEEDS ATTENTION", LONG_REBOOT_MS / 1000 + 30)
        step("COM4 needs attention")
        com4.wait_event("rebooted", LONG_REBOOT_MS / 1000 + 30)
        step("COM4 back from its reboot")
        wait_for(lambda: len(t.states("COM4")) > attention + 1, "COM4 out of NEEDS ATTENTION once it answered",
                 LIMIT + 5)

        # Every unit served: each is switched off, and the bench is stopped.
        for port in ("COM1", "COM2", "COM3", "COM4"):
            unit = self.units["COM2 second"] if port == "COM2" else self.units[port]
            mark = unit.mark()
            unit.off()
            unit.wait_taken_for_gone(mark)

    def check_tiles(self):
        t = self.tiles
        for port in PORTS:
            print("%s showed: %s" % (port, " -> ".join(t.states(port))), flush=True)

        def in_order(port, expected):
            shown = t.states(port)
            at = 0
            for state in expected:
                while at < len(shown) and shown[at] != state:
                    at += 1
                if at == len(shown):
                    return self.check(False, "%s never showed %s in order %s: %s" % (port, state, expected, shown))
                at += 1
            return True
        # Each unit is there at the start: a tile may show WAITING for less
        # than the time between two looks, so the states from WORKING on.
        write = ["WORKING", "DO NOT REMOVE", "OK"]
        in_order("COM1", write + write)
        in_order("COM2", ["WORKING", "FAILED"] + write)
        in_order("COM3", ["WORKING", "FAILED"] + write)
        # Its verify heard nothing: once back, the unit is a failed one.
        in_order("COM4", ["WORKING", "DO NOT REMOVE", "NEEDS ATTENTION", "FAILED"])
        # A failed tile stays failed until the next unit starts on it.
        for port in ("COM2", "COM3"):
            shown = t.states(port)
            if "FAILED" in shown:
                after = shown[shown.index("FAILED") + 1:]
                self.check(after[:1] == ["WORKING"], "%s after FAILED showed %s before the next unit" % (port, after))
        for port, expected in (("COM1", [2, 2, 0]), ("COM2", [2, 1, 1]), ("COM3", [2, 1, 1]), ("COM4", [1, 0, 1])):
            got = self.counts(port)
            self.check(got == expected, "%s units: %r (%r over the accessibility bus), not done, ok, failed %r" %
                       (port, got, self.text_of(port + " units"), expected))
        for port in PORTS:
            self.check(self.text_of(port + " last result").strip() != "", port + "'s last result is empty")
        p = self.a11y.pyatspi
        for port in PORTS:
            self.check(self.a11y.named(self.window, port + " progress", p.ROLE_PROGRESS_BAR) is not None,
                       "no progress bar named " + port + " progress")
            self.check(self.a11y.named(self.window, port + " time left") is not None,
                       "no text named " + port + " time left")

    def check_backups(self):
        """Every unit's backup holds the software it had before its upgrade:
        a new unit the old software, the unit after COM1's power cycle the
        image its first unit took. The unit switched off mid-read has none,
        nor any part of one."""
        expected = {("com1", 1): self.old, ("com1", 2): self.image, ("com2", 1): self.old, ("com2", 2): self.old,
                    ("com3", 2): self.old, ("com4", 1): self.old}
        found = {}
        for path in sorted(glob.glob(os.path.join(self.backups, "*"))):
            name = os.path.basename(path)
            match = re.match(r"(com\d)\D*?(\d+)\b", name, re.I)
            if not self.check(match is not None, "a file in the backup folder that names no unit: " + name):
                continue
            key = (match.group(1).lower(), int(match.group(2)))
            self.check(key not in found, "two backups of %s unit %d: %s, %s" % (key[0], key[1], found.get(key), name))
            found[key] = name
            with open(path, "rb") as f:
                data = f.read()
            if key in expected:
                self.check(data == expected[key], "backup %s (%d bytes) is not the software %s unit %d held"
                           % (name, len(data), key[0], key[1]))
        self.check(set(found) == set(expected), "backups %s, expected one each for %s"
                   % (sorted(found.items()), sorted(expected)))

    def check_record(self):
        try:
            with open(self.record) as f:
                lines = [json.loads(line) for line in f if line.strip()]
        except (OSError, ValueError) as error:
            self.check(False, "the record %s: %s" % (self.record, error))
            return
        self.check(all(line.get("program") == "morvane" for line in lines),
                   "record lines of another program: %s" % sorted({line.get("program") for line in lines}))

        def of(port, operation, event):
            return [line for line in lines if line.get("port") == port and line.get("operation") == operation and
                    line.get("event") == event]
        for port, units in (("COM1", 2), ("COM2", 2), ("COM3", 2), ("COM4", 1)):
            self.check(len(of(port, "upgrade", "started")) == units,
                       "%s: %d upgrade starts in the record, not %d" % (port, len(of(port, "upgrade", "started")), units))
            self.check(len(of(port, "backup", "ended")) == units,
                       "%s: %d backup ends in the record, not %d" % (port, len(of(port, "backup", "ended")), units))
        results = {port: [line.get("result") for line in of(port, "upgrade", "ended")] for port in PORTS}
        for port, expected in (("COM1", ["ok", "ok"]), ("COM2", ["failed", "ok"]), ("COM3", ["failed", "ok"]),
                               ("COM4", ["failed"])):
            self.check(results[port] == expected, "%s: upgrade results %s in the record, not %s"
                       % (port, results[port], expected))
        backups3 = [line.get("result") for line in of("COM3", "backup", "ended")]
        self.check(backups3[:1] == ["failed"], "COM3: the backup read when it went off is %s in the record" % backups3)
        attention = [line for line in lines if line.get("port") == "COM4" and line.get("event") == "attention"]
        self.check(len(attention) == 1 and attention[0].get("result") == "needs attention",
                   "COM4: attention lines in the record: %s" % attention)
        chain = subprocess.run([self.args.cli, "history", "--record", self.record, "--check"],
                               capture_output=True, text=True)
        self.check(chain.returncode == 0, "the record's chain: %s%s" % (chain.stdout, chain.stderr))

    def stop_and_close(self):
        p = self.a11y.pyatspi
        self.desktop.key("alt+t")  # Stop: every slot waits for a unit, nothing is asked
        start = self.node("Start", lambda n: n.getRole() == p.ROLE_PUSH_BUTTON and
                          (n.name or "").replace("&", "") == "Start")
        wait_for(lambda: start.getState().contains(p.STATE_ENABLED), "Start enabled again after Stop", 30)
        self.tiles.stop()
        self.check_tiles()
        self.desktop.key("Escape")
        try:
            code = self.program.wait(LIMIT)
            self.check(code == 0, "program exit code %d" % code)
        except subprocess.TimeoutExpired:
            self.check(False, "the bench window still open after Esc with every slot stopped")

    def run(self):
        if os.path.isdir(self.work):
            shutil.rmtree(self.work)
        os.makedirs(self.work)
        self.backups = os.path.join(self.work, "backups")
        os.makedirs(self.backups)
        self.record = os.path.join(self.work, "record.jsonl")
        self.software()
        self.desktop = Desktop(self.work)
        try:
            links = {port: os.path.join(self.work, port.lower()) for port in PORTS}
            self.units["COM1"] = Unit(self.args.receiver, links["COM1"], "--reboot-time", "2000")
            self.units["COM2"] = Unit(self.args.receiver, links["COM2"], "--reboot-time", "2000",
                                      "--bad-reply", "--fault-reply", "20")
            self.units["COM3"] = Unit(self.args.receiver, links["COM3"], "--reboot-time", "2000")
            self.units["COM4"] = Unit(self.args.receiver, links["COM4"], "--reboot-time", str(LONG_REBOOT_MS))
            self.launch()
            self.set_up()
            try:
                self.technicians()
            except TimeoutError as error:
                self.check(False, "no %s" % error)
                for port in PORTS:
                    print("%s showed: %s" % (port, " -> ".join(self.tiles.states(port))), flush=True)
                return
            self.stop_and_close()
            self.check_backups()
            self.check_record()
        finally:
            if self.program is not None and self.program.poll() is None:
                self.program.terminate()
                try:
                    self.program.wait(5)
                except subprocess.TimeoutExpired:
                    self.program.kill()
            for unit in self.units.values():
                unit.close()
            self.desktop.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--receiver", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--work", required=True)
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
