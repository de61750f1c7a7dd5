#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the built program on a real X server (Xvfb) under a window manager
(openbox) against the receiver emulator, drives it with real key presses
(XTEST through xdotool) and reads it through the accessibility bus.

Usage: desktop_run.py MORVANE MORVANE_RECEIVER [--rounds N]
Exits 0 when every check passed; prints one line per failed check and, for
each dialog of the panel, in how many rounds the panel was active again.
Every wait is for a window, a focus or an emulator event, with a time limit.
"""

import argparse
import ctypes
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

LIMIT = 10.0  # seconds any one awaited event may take
PANEL = "Morvane 1.0"
# openbox's own configuration, named so that no rc.xml of the user running the tests takes part.
OPENBOX_RC = "/etc/xdg/openbox/rc.xml"
SHORT_IMAGE = "short.bin"  # in the working directory, where the file dialogs open


def dies_with_this_run():
    """Child setup: the child gets SIGTERM when this script ends, even when it
    is killed (a test timeout), so no X server or program outlives the run."""
    ctypes.CDLL(None, use_errno=True).prctl(1, 15)  # PR_SET_PDEATHSIG, SIGTERM


def wait_for(condition, what, limit=LIMIT):
    """Polls condition until it gives a true value or the limit passes."""
    end = time.monotonic() + limit
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise TimeoutError(what)
        time.sleep(0.02)


class Desktop:
    """Xvfb on a display of its own (-displayfd) with openbox managing it."""

    def __init__(self, workdir):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=dies_with_this_run)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.wm = None
        try:
            self.wm_log = os.path.join(workdir, "openbox.log")
            with open(self.wm_log, "w") as log:
                self.wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", OPENBOX_RC],
                                           env=self.env, cwd=workdir,
                                           stdout=log, stderr=subprocess.STDOUT, preexec_fn=dies_with_this_run)
            wait_for(lambda: self.wm.poll() is not None or
                     "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), "openbox")
            if self.wm.poll() is not None:
                with open(self.wm_log) as log:
                    raise RuntimeError("openbox ended: " + log.read())
        except BaseException:
            self.close()
            raise

    def run(self, *args):
        done = subprocess.run(args, env=self.env, capture_output=True, text=True)
        return done.stdout.strip()

    def xdo(self, *args):
        return self.run("xdotool", *args)

    def key(self, *keys):
        self.xdo("key", "--delay", "30", *keys)

    def active(self):
        text = self.xdo("getactivewindow")
        return int(text) if text.isdigit() else None

    def name(self, window):
        return self.xdo("getwindowname", str(window)) if window else ""

    def allowed_actions(self, window):
        """What the window manager lets the user do with the window."""
        return set(re.findall(r"_NET_WM_ACTION_[A-Z_]+", self.run("xprop", "-id", str(window),
                                                                  "_NET_WM_ALLOWED_ACTIONS")))

    def frame(self, window):
        """The window's width with its frame, and the height of its title bar."""
        extents = wait_for(lambda: re.findall(r"\d+", self.run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS")),
                           "frame extents")
        left, right, top = (int(value) for value in extents[:3])
        width = int(re.search(r"Geometry: (\d+)x", self.xdo("getwindowgeometry", str(window))).group(1))
        return left + width + right, top

    def geometry(self, window):
        """The window's position and size on the screen: x, y, width, height."""
        text = self.xdo("getwindowgeometry", str(window))
        x, y = (int(v) for v in re.search(r"Position: (-?\d+),(-?\d+)", text).groups())
        width, height = (int(v) for v in re.search(r"Geometry: (\d+)x(\d+)", text).groups())
        return x, y, width, height

    def dpi(self):
        return float(re.search(r"resolution:\s+(\d+)x", self.run("xdpyinfo")).group(1))

    def close(self):
        for process in (self.wm, self.xvfb):
            if process is None:
                continue
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


def title_font():
    """The font openbox draws the active window's title in, as Pango names it."""
    with open(OPENBOX_RC) as rc:
        text = rc.read()
    block = re.search(r'<font place="ActiveWindow">(.*?)</font>', text, re.S).group(1)
    field = {name: re.search(r"<%s>(.*?)</%s>" % (name, name), block).group(1) for name in ("name", "size", "weight")}
    return "%s %s %s" % (field["name"], "Bold" if field["weight"] == "bold" else "", field["size"])


def text_width(text, font, dpi):
    """Width in pixels of text in a Pango font at the display's resolution:
    what openbox, which draws its titles with Pango, needs for it."""
    pango = ctypes.CDLL("libpango-1.0.so.0")
    pangocairo = ctypes.CDLL("libpangocairo-1.0.so.0")
    for function in (pangocairo.pango_cairo_font_map_new, pango.pango_font_map_create_context,
                     pango.pango_layout_new, pango.pango_font_description_from_string):
        function.restype = ctypes.c_void_p
    font_map = ctypes.c_void_p(pangocairo.pango_cairo_font_map_new())
    pangocairo.pango_cairo_font_map_set_resolution(font_map, ctypes.c_double(dpi))
    layout = ctypes.c_void_p(pango.pango_layout_new(ctypes.c_void_p(pango.pango_font_map_create_context(font_map))))
    description = ctypes.c_void_p(pango.pango_font_description_from_string(font.encode()))
    pango.pango_layout_set_font_description(layout, description)
    pango.pango_layout_set_text(layout, text.encode(), -1)
    width, height = ctypes.c_int(), ctypes.c_int()
    pango.pango_layout_get_pixel_size(layout, ctypes.byref(width), ctypes.byref(height))
    return width.value


class Receiver:
    """The emulator on a pseudo-terminal; its event lines are collected."""

    def __init__(self, program, link):
        self.process = subprocess.Popen([program, "--variant", "0", "--fast", "--link", link],
                                        stdout=subprocess.PIPE, text=True, preexec_fn=dies_with_this_run)
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self._collect, daemon=True).start()
        wait_for(lambda: os.path.exists(link), "emulator link")

    def _collect(self):
        for line in self.process.stdout:
            with self.lock:
                self.lines.append(line.strip())

    def mark(self):
        with self.lock:
            return len(self.lines)

    def keys_since(self, mark):
        with self.lock:
            return [line for line in self.lines[mark:] if line.startswith("key ")]

    def keys_until(self, mark, marker):
        """The keys received since mark, up to and including the marker key,
        which is sent last: the line keeps the order, so nothing sent before
        it can still be on its way."""
        keys = wait_for(lambda: marker in self.keys_since(mark) and self.keys_since(mark), marker)
        return keys[:keys.index(marker) + 1]

    def close(self):
        self.process.terminate()
        self.process.wait(5)


class Accessibility:
    """The program's accessibility tree on the session's AT-SPI bus."""

    def __init__(self):
        import pyatspi  # needs the session bus of this run
        self.pyatspi = pyatspi

    def app(self):
        def find():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name == "morvane":
                    return child
            return None
        return wait_for(find, "program on the accessibility bus")

    def find_all(self, root, predicate, depth=12):
        found = []

        def walk(node, level):
            if node is None or level > depth:
                return
            try:
                if predicate(node):
                    found.append(node)
                for i in range(node.childCount):
                    walk(node.getChildAtIndex(i), level + 1)
            except Exception:  # a node that went away while walked
                pass
        walk(root, 0)
        return found

    def window(self, title, active=False):
        """A shown window with that title; the active one when several have it."""
        def find():
            app = self.app()
            for i in range(app.childCount):
                window = app.getChildAtIndex(i)
                if window is None or window.name != title:
                    continue
                state = window.getState()
                if state.contains(self.pyatspi.STATE_SHOWING) and \
                        (not active or state.contains(self.pyatspi.STATE_ACTIVE)):
                    return window
            return None
        return wait_for(find, "accessible window " + title)

    def named(self, root, name, role=None):
        nodes = self.find_all(root, lambda n: n.name == name and (role is None or n.getRole() == role))
        return nodes[0] if nodes else None

    def role_names(self, root, names):
        return {name: self.named(root, name).getRoleName() for name in names}

    def is_focused(self, node):
        return node is not None and node.getState().contains(self.pyatspi.STATE_FOCUSED)

    def centre(self, node):
        extents = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return extents.x + extents.width // 2, extents.y + extents.height // 2


class Run:
    def __init__(self, args, workdir):
        self.failures = []
        self.desktop = Desktop(workdir)
        self.receiver = None
        self.program = None
        try:
            link = os.path.join(workdir, "com1")
            self.receiver = Receiver(args.receiver, link)
            env = dict(self.desktop.env, MORVANE_COM1=link, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
            self.program = subprocess.Popen([args.program], env=env, cwd=workdir, preexec_fn=dies_with_this_run)
            self.a11y = Accessibility()
            self.panel = int(wait_for(lambda: self.desktop.xdo(
                "search", "--onlyvisible", "--name", "^%s$" % re.escape(PANEL)).split()[:1], "panel window")[0])
            wait_for(lambda: self.desktop.active() == self.panel, "panel active at start")
            self.title_font = title_font()
        except Exception:
            self.close()
            raise

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
            print("FAILED:", what, flush=True)
        return ok

    def wait_active(self, title, other_than_panel=False):
        def ready():
            window = self.desktop.active()
            if window is None or (other_than_panel and window == self.panel):
                return None
            return window if self.desktop.name(window) == title else None
        return wait_for(ready, "active window " + title)

    def panel_focus(self):
        panel = self.a11y.window(PANEL, active=True)
        return [n.name for n in self.a11y.find_all(panel, self.a11y.is_focused)
                if n.getRole() == self.a11y.pyatspi.ROLE_PUSH_BUTTON]

    def panel_back(self, focus_before):
        """The panel is active again with the focus on the control that had it."""
        try:
            wait_for(lambda: self.desktop.active() == self.panel, "panel active")
        except TimeoutError:
            # As a user would: click the panel, so the later rounds still count.
            self.desktop.xdo("windowactivate", "--sync", str(self.panel))
            return False
        try:
            wait_for(lambda: self.panel_focus() == focus_before, "focus back")
        except TimeoutError:
            print("focus on", self.panel_focus(), "not", focus_before, flush=True)
            return False
        return True

    def fixed_size(self, window, title, minimise):
        """A window of fixed size is neither resized nor maximised; it can be
        closed, and minimised where its template has a minimise box."""
        actions = wait_for(lambda: self.desktop.allowed_actions(window), "allowed actions of " + title)
        offered = {a for a in actions if "MAXIMIZE" in a or "RESIZE" in a}
        self.check(not offered, "%s offers %s" % (title, sorted(offered)))
        self.check("_NET_WM_ACTION_CLOSE" in actions, "%s cannot be closed: %s" % (title, sorted(actions)))
        if minimise:
            self.check("_NET_WM_ACTION_MINIMIZE" in actions, "%s cannot be minimised: %s" % (title, sorted(actions)))

    def message_box(self, text, first):
        """The active message box shows text; the first time, it is also looked
        at as a window: fixed, and wide enough for its caption in the title
        font beside the title bar's buttons."""
        window = self.wait_active(PANEL, other_than_panel=True)
        box = self.a11y.window(PANEL, active=True)
        self.check(self.a11y.find_all(box, lambda n: n.name == text) != [], text + " shown")
        # Over the window that owns it, as a user looks for it: its centre on the panel.
        bx, by, bw, bh = self.desktop.geometry(window)
        px, py, pw, ph = self.desktop.geometry(self.panel)
        centre = (bx + bw // 2, by + bh // 2)
        self.check(px <= centre[0] <= px + pw and py <= centre[1] <= py + ph,
                   "message box %s at %d,%d (%dx%d), away from the panel at %d,%d (%dx%d)"
                   % (text, bx, by, bw, bh, px, py, pw, ph))
        if not first:
            return
        self.fixed_size(window, "message box " + text, minimise=False)
        width, title_bar = self.desktop.frame(window)
        caption = text_width(PANEL, self.title_font, self.desktop.dpi())
        # openbox's buttons are about as wide as the title bar is high: the
        # window icon, minimise, maximise and close at most.
        needed = caption + 4 * title_bar
        self.check(width >= needed, "message box %s is %d px wide with its frame, its caption needs %d (%d for the "
                   "text in %s)" % (text, width, needed, caption, self.title_font))

    def radio_roles(self, title):
        window = self.a11y.window(title, active=True)
        roles = self.a11y.role_names(window, ["Com 1", "Com 2", "Com 3", "Com 4"])
        self.check(set(roles.values()) == {"radio button"}, "radio role in %s: %s" % (title, roles))

    def file_filter(self, title):
        window = self.a11y.window(title)
        combos = self.a11y.find_all(window, lambda n: n.getRole() == self.a11y.pyatspi.ROLE_COMBO_BOX and
                                    "*.bin" in (n.name or ""))
        names = [c.name for c in combos]
        self.check(names == ["rom image file(*.bin)"], "file type in %s: %s" % (title, names))

    # The dialogs of the panel, each opened with its Alt mnemonic and ended as a user would.

    def setup_comm(self, first):
        focus = wait_for(self.panel_focus, "a focused button on the panel")
        self.desktop.key("alt+s")
        setup = self.wait_active("Communication Setup")
        if first:
            self.radio_roles("Communication Setup")
            self.fixed_size(setup, "Communication Setup", minimise=False)
            self.fixed_size(self.panel, "the panel", minimise=True)
        self.desktop.key("Return")  # OK: the connection check, then "connect ok!"
        self.message_box("connect ok!", first)
        self.desktop.key("Return")
        return self.panel_back(focus)

    def about(self, first):
        focus = wait_for(self.panel_focus, "a focused button on the panel")
        # With the focus on a button the bare mnemonic letter does as Alt+letter.
        self.desktop.key("alt+a" if first else "a")
        about = self.wait_active("About " + PANEL)
        if first:
            self.fixed_size(about, "About", minimise=False)
        self.desktop.key("Return")
        return self.panel_back(focus)

    def read_software(self, first):
        focus = wait_for(self.panel_focus, "a focused button on the panel")
        self.desktop.key("alt+r")
        self.wait_active("save as rom(*.bin) file")
        if first:
            self.file_filter("save as rom(*.bin) file")
        self.desktop.key("Escape")  # the read dialog ends from its initialisation
        return self.panel_back(focus)

    def upgrade_software(self, first):
        focus = wait_for(self.panel_focus, "a focused button on the panel")
        self.desktop.key("alt+u")
        self.wait_active("open rom(*.bin) file")
        if first:
            self.file_filter("open rom(*.bin) file")
        # A file too short to be an image: the upgrade dialog ends from its
        # initialisation, after the loader's message.
        self.desktop.key("ctrl+a")
        self.desktop.xdo("type", "--delay", "30", SHORT_IMAGE)
        self.desktop.key("Return")
        self.message_box("file size error！", first)
        self.desktop.key("Return")
        return self.panel_back(focus)

    def keyboard_control(self, first):
        focus = wait_for(self.panel_focus, "a focused button on the panel")
        self.desktop.key("alt+k")
        keypad = self.wait_active(PANEL, other_than_panel=True)
        if first:
            self.fixed_size(keypad, "the keypad", minimise=True)
            self.keypad_keys()
        self.desktop.key("alt+F4")  # the window manager's close
        wait_for(lambda: self.desktop.active() != keypad, "keypad closed")
        return self.panel_back(focus)

    def keypad_keys(self):
        self.radio_roles(PANEL)
        window = self.a11y.window(PANEL, active=True)
        field = wait_for(lambda: self.a11y.find_all(
            window, lambda n: n.getRole() == self.a11y.pyatspi.ROLE_TEXT and
            self.a11y.is_focused(n)), "capture field focused")
        self.check(bool(field), "capture field has the focus")
        mark = self.receiver.mark()
        self.desktop.key("shift+5", "Down")
        keys = self.receiver.keys_until(mark, "key CH_DOWN")
        self.check(keys == ["key 5", "key CH_DOWN"], "Shift+5 sends 5: %s" % keys)
        mark = self.receiver.mark()
        self.desktop.key("alt+Up", "alt+5", "Down")
        keys = self.receiver.keys_until(mark, "key CH_DOWN")
        self.check(keys == ["key CH_DOWN"], "Alt+Up and Alt+5 send nothing: %s" % keys)
        mute = self.a11y.named(window, "MUTE", self.a11y.pyatspi.ROLE_PUSH_BUTTON)
        menu = self.a11y.named(window, "MENU", self.a11y.pyatspi.ROLE_PUSH_BUTTON)
        mark = self.receiver.mark()
        self.click(mute)
        wait_for(lambda: self.a11y.is_focused(mute), "MUTE focused by the click")
        self.desktop.key("Return")
        self.click(menu)
        keys = self.receiver.keys_until(mark, "key MENU")
        self.check(keys == ["key MUTE", "key MUTE", "key MENU"], "Enter on the focused MUTE sends MUTE again: %s" % keys)
        wait_for(lambda: self.a11y.is_focused(menu), "MENU focused by the click")
        mark = self.receiver.mark()
        self.desktop.key("7")
        self.click(mute)
        keys = self.receiver.keys_until(mark, "key MUTE")
        self.check(keys == ["key 7", "key MUTE"], "7 on a focused key button sends 7: %s" % keys)

    def click(self, node):
        x, y = self.a11y.centre(node)
        self.desktop.xdo("mousemove", str(x), str(y), "click", "1")

    def close(self):
        if self.program is not None and self.program.poll() is None:
            self.program.terminate()
            try:
                self.program.wait(5)
            except subprocess.TimeoutExpired:
                self.program.kill()
        if self.receiver is not None:
            self.receiver.close()
        self.desktop.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("receiver")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    dialogs = ["setup_comm", "about", "read_software", "upgrade_software", "keyboard_control"]
    with tempfile.TemporaryDirectory(prefix="morvane-e2e-") as workdir:
        with open(os.path.join(workdir, SHORT_IMAGE), "wb") as short:
            short.write(bytes(100))
        run = Run(args, workdir)
        try:
            back = {name: 0 for name in dialogs}
            for round_number in range(args.rounds):
                for name in dialogs:
                    try:
                        ok = getattr(run, name)(round_number == 0)
                    except TimeoutError as error:
                        ok = run.check(False, "%s round %d: no %s" % (name, round_number + 1, error))
                        break  # the program is in an unknown state; later steps would only fail again
                    back[name] += 1 if ok else 0
                    run.check(ok, "%s round %d: panel not active with its focus back" % (name, round_number + 1))
                else:
                    continue
                break
            for name in dialogs:
                print("%-17s panel active again with its focus in %d of %d rounds" % (name, back[name], args.rounds))
            run.desktop.key("Escape")  # the panel closes and the program ends
            try:
                code = run.program.wait(LIMIT)
                run.check(code == 0, "program exit code %d" % code)
            except subprocess.TimeoutExpired:
                run.check(False, "program still running after Esc on the panel")
        finally:
            run.close()
    print("%d failed checks" % len(run.failures))
    return 1 if run.failures else 0


if __name__ == "__main__":
    sys.exit(main())
