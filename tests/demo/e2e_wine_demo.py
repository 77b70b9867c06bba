#!/usr/bin/python3
"""The Windows xmas-demo.exe end to end under Wine on a private Xvfb screen: one scenario per run.

usage: e2e_wine_demo.py <scenario> <wine-run> <xmas-demo.exe> <background.jpg>
scenarios: window, cancel
The Wine prefix is the caller's (WINEPREFIX); boot it first, its first start takes long.
"""
import faulthandler
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_demo  # noqa: E402
from e2e_demo import SCREEN_H, SCREEN_W, check, end_with_escape  # noqa: E402
from xvfb_session import XvfbSession  # noqa: E402

# Wine starts its helper processes with each program: give every step far more time than it needs, so
# that only a hang runs out of it.
PATIENCE = 90
e2e_demo.PATIENCE = PATIENCE


def start_demo(session, args, tmp):
    # The demo's sound goes to a file instead of a sound card this machine does not have.
    asound = os.path.join(tmp, "asound.conf")
    with open(asound, "w") as conf:
        conf.write('pcm.!default { type file; slave { pcm { type null } } file "%s"; format "raw" }\n'
                   % os.path.join(tmp, "played.raw"))
    env = dict(session.env, ALSA_CONFIG_PATH=asound)
    # A process group of its own, as the session's own start does; Wine's loader becomes the program.
    session.demo = subprocess.Popen([args.wine_run, args.demo], env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, start_new_session=True)


def question(session):
    box = session.wait_question(PATIENCE)
    check(box is not None, "Wine's message box asks the question")
    return box


def scenario_window(session, args, tmp):
    session.answer(question(session), "no", timeout=PATIENCE)
    window = session.wait_scene(PATIENCE)
    check(window is not None, "a window opens after No")
    # Wine maps the whole window first and shrinks it to the client area once it has set it up.
    settled = session.wait_window(lambda w: w["id"] == window["id"] and (w["width"], w["height"]) == (800, 600),
                                  PATIENCE)
    check(settled is not None,
          f"its client area is 800x600 ({[w for w in session.windows() if w['id'] == window['id']]})")
    window = settled
    # Without a window manager Wine maps the client area alone, where it lies inside the centred window:
    # centred across, and below the centre by less than the caption.
    check(window["x"] == (SCREEN_W - 800) // 2, f"centred across the screen ({window})")
    top = (SCREEN_H - 600) // 2
    check(top < window["y"] < top + 40, f"centred with its caption above the client area ({window})")
    e2e_demo.check_scene_shown(session, window, args.background, os.path.join(tmp, "window.png"))
    end_with_escape(session, window)
    played = os.path.join(tmp, "played.raw")
    sound = open(played, "rb").read() if os.path.exists(played) else b""
    check(sound.strip(b"\0"), f"the music reached the sound device ({len(sound)} bytes)")


def scenario_cancel(session, args, tmp):
    session.answer(question(session), "cancel", timeout=PATIENCE)
    code = session.wait_exit(PATIENCE)
    check(code == 0, f"Cancel ends the demo with exit code 0 (got {code})")
    check(session.wait_scene(timeout=0.2) is None, "and no window was left open")


class Args:
    def __init__(self, argv):
        self.scenario, self.wine_run, self.demo, self.background = argv[1:5]


def main():
    # Shows where a run got stuck; a caller's time limit (SIGTERM) still closes Xvfb and the demo.
    faulthandler.dump_traceback_later(5 * PATIENCE)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAILED: stopped from outside (a hang?)"))
    args = Args(sys.argv)
    scenarios = {"window": scenario_window, "cancel": scenario_cancel}
    with tempfile.TemporaryDirectory(prefix="xmas-e2e-wine-") as tmp, \
            XvfbSession(SCREEN_W, SCREEN_H) as session:
        start_demo(session, args, tmp)
        try:
            scenarios[args.scenario](session, args, tmp)
        finally:
            e2e_demo.stop_and_show_errors(session)


if __name__ == "__main__":
    main()
