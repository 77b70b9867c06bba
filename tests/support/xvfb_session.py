"""Drives xmas-demo on a private Xvfb screen: answers its question, presses keys, takes screenshots.

Used by ./run-demo when there is no display and by the end-to-end tests.
"""
import os
import re
import signal
import subprocess
import time

TITLE = "Merry Xmas - Code: Rulk aka Helmrik Gaspo"
BUTTONS = {"yes": 0, "no": 1, "cancel": 2}


class XvfbSession:
    def __init__(self, width=1024, height=768, server_args=()):
        """server_args: more Xvfb options, e.g. ("-fp", "built-ins") for a server without core fonts."""
        self.width, self.height = width, height
        read_end, write_end = os.pipe()
        # -displayfd makes Xvfb pick a free display number and report it once it accepts clients.
        # -noreset: otherwise the server starts over each time its last client leaves, which the short
        # xwininfo, xdotool and import calls here do all the time, and drops whatever client is connecting
        # at that moment: the demo's SDL_Init then fails with "x11 not available".
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", *server_args],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as report:
            number = report.readline().strip()
        if not number:
            self.server.kill()
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.demo = None
        self._errors = None

    def close(self):
        self.stop_demo()
        self.server.terminate()
        self.server.wait()

    def stop_demo(self):
        """Ends the demo and whatever it started (the question box runs in a child of its own)."""
        if self.demo is None or self.demo.poll() is not None:
            # Once reaped, its number may already belong to another process group (the numbers wrap
            # quickly on a busy machine): never signal it then.
            return
        try:
            os.killpg(self.demo.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.demo.wait()

    def demo_errors(self):
        """The demo's error output; call once it has ended or been stopped."""
        if self._errors is None:
            try:
                self._errors = self.demo.communicate(timeout=5)[1].decode(errors="replace").strip()
            except subprocess.TimeoutExpired:
                return "(error output not readable)"
        return self._errors

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def run(self, args, **kw):
        return subprocess.run(args, env=self.env, check=True, timeout=20, **kw)

    def start_demo(self, executable, env=None):
        # A process group of its own, so that stopping it also stops the question box's process.
        self.demo = subprocess.Popen([executable], env=env or self.env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, start_new_session=True)
        self._errors = None
        return self.demo

    def windows(self):
        """Top-level windows as dicts of id, name, width, height, x, y."""
        out = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, capture_output=True,
                             text=True, timeout=20).stdout
        found = []
        for m in re.finditer(r'^\s+(0x[0-9a-f]+) "(.*)":.*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', out, re.M):
            found.append(dict(id=m.group(1), name=m.group(2), width=int(m.group(3)), height=int(m.group(4)),
                              x=int(m.group(5)), y=int(m.group(6))))
        return found

    def wait_window(self, accept, timeout=20.0):
        """The first window for which accept(window) holds, or None after timeout."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for window in self.windows():
                if accept(window):
                    return window
            if self.demo is not None and self.demo.poll() is not None:
                return None
            time.sleep(0.05)
        return None

    def wait_question(self, timeout=20.0):
        return self.wait_window(lambda w: w["name"] == TITLE and w["width"] < 600, timeout)

    def wait_scene(self, timeout=20.0):
        return self.wait_window(lambda w: w["name"] == TITLE and w["width"] >= 800, timeout)

    def screenshot(self, path, window=None):
        self.run(["import", "-window", window["id"] if window else "root", path])

    def answer(self, box, choice, timeout=30.0):
        """Clicks Yes, No or Cancel in the question box, found in a picture of the box."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                button = self._find_button(box, BUTTONS[choice])
            except subprocess.CalledProcessError:
                if self._gone(box, 0):
                    return  # an earlier click was taken after all, only late
                # No picture of the box yet: listed before it is mapped, or caught between the steps in
                # which Wine maps, sizes and places it ("unable to read X window image"). Taken again
                # until it can be, within the answer's time.
                time.sleep(0.1)
                continue
            if button is None:
                time.sleep(0.1)  # mapped but not painted yet
                continue
            # Relative to where the box is now: it may have moved since it was first listed.
            self.run(["xdotool", "mousemove", "--window", str(int(box["id"], 16)), str(button[0]), str(button[1])])
            time.sleep(0.05)  # the box learns which button is under the pointer before the click
            self.run(["xdotool", "click", "1"])
            # A click the box was not ready for is made again; on a busy machine a taken one may need
            # seconds to show, and clicking again then would hit whatever is behind the box.
            if self._gone(box, 10.0):
                return
        raise RuntimeError("the question box could not be answered")

    def _gone(self, window, timeout):
        end = time.monotonic() + timeout
        while True:
            if not any(w["id"] == window["id"] for w in self.windows()):
                return True
            if time.monotonic() >= end:
                return False
            time.sleep(0.05)

    def _find_button(self, box, index):
        from PIL import Image  # only the drivers that click need it

        shot = "/tmp/xmas-question-%d.png" % os.getpid()
        self.screenshot(shot, box)
        image = Image.open(shot).convert("RGB")
        os.unlink(shot)
        w, h = image.size
        background = image.getpixel((1, 1))
        # The buttons are the lowest row holding exactly three long runs of non-background pixels.
        for y in range(h - 1, -1, -1):
            runs, start = [], None
            for x in range(w + 1):
                inside = x < w and image.getpixel((x, y)) != background
                if inside and start is None:
                    start = x
                elif not inside and start is not None:
                    if x - start >= 30:
                        runs.append((start, x))
                    start = None
            if len(runs) == 3:
                left, right = runs[index]
                return (left + right) // 2, y - 6
        return None

    def key(self, name, window=None):
        if window is not None:
            self.run(["xdotool", "windowfocus", "--sync", str(int(window["id"], 16))])
        self.run(["xdotool", "key", name])

    def wait_exit(self, timeout):
        try:
            return self.demo.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
