#!/usr/bin/python3
"""xmas-demo end to end on a private Xvfb screen: one scenario per run.

usage: e2e_demo.py <scenario> <xmas-demo> <x11_close_request> <background.jpg>
scenarios: window, close, cancel, fullscreen, escape-unfocused, escape-tap-unfocused, small-screen,
           own-question-click, own-question-key, no-display
"""
import faulthandler
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_session import TITLE, XvfbSession  # noqa: E402

import numpy  # noqa: E402
from PIL import Image  # noqa: E402

SCREEN_W, SCREEN_H = 1024, 768
FIGURE = (200, 300, 600, 580)  # x0, y0, x1, y1 inside the 800 x 600 picture
# Seconds to wait for what must happen; only a run that hangs gets that far, however busy the machine.
PATIENCE = 20


def check(condition, message):
    if not condition:
        raise SystemExit("FAILED: " + message)
    print("ok:", message, flush=True)


def compare_with_background(shot_path, background_path):
    """Returns (mean difference outside the figure, share of strongly changed pixels inside it)."""
    shot = numpy.asarray(Image.open(shot_path).convert("RGB"), dtype=numpy.int32)
    background = numpy.asarray(Image.open(background_path).convert("RGB"), dtype=numpy.int32)
    check(shot.shape == background.shape, f"the picture is 800x600 (got {shot.shape[1]}x{shot.shape[0]})")
    diff = numpy.abs(shot - background).max(axis=2)
    x0, y0, x1, y1 = FIGURE
    outside = numpy.ones(diff.shape, bool)
    outside[y0:y1, x0:x1] = False
    return diff[outside].mean(), (diff[y0:y1, x0:x1] > 60).mean()


def check_scene_shown(session, window, background, shot):
    """Takes pictures of the window until they show the scene (background, translucent snow and the
    figure), for at most PATIENCE: the first frames come once the pictures are loaded, which takes
    longer on a busy machine. Then checks the last picture."""
    started = time.monotonic()
    while True:
        session.screenshot(shot, window)
        outside, figure = compare_with_background(shot, background)
        if (0.3 < outside < 15 and figure > 0.05) or time.monotonic() - started > PATIENCE:
            break
        time.sleep(0.2)
    check(0.3 < outside < 15, f"background with translucent snow over it (mean difference {outside:.2f})")
    check(figure > 0.05, f"the figure is drawn ({figure:.1%} of its area differs)")


def end_with_escape(session, window):
    # The window going away marks the end of the frame loop. How soon depends on how busy the machine is,
    # so the limit is only there to end a run that hangs; the time taken is shown, not judged.
    session.key("Escape", window)
    started = time.monotonic()
    while any(w["id"] == window["id"] for w in session.windows()) and time.monotonic() - started < PATIENCE:
        time.sleep(0.02)
    took = time.monotonic() - started
    check(took < PATIENCE, f"Escape closes the demo ({took:.2f} s)")
    code = session.wait_exit(PATIENCE)
    check(code == 0, f"and it ends with exit code 0 (got {code})")


def scenario_window(session, args, tmp):
    box = session.wait_question()
    check(box is not None, "the question box appears")
    session.answer(box, "no")
    window = session.wait_scene()
    check(window is not None, "a window opens after No")
    check((window["width"], window["height"]) == (800, 600), f"its client area is 800x600 ({window})")
    check((window["x"], window["y"]) == ((SCREEN_W - 800) // 2, (SCREEN_H - 600) // 2), "centred on the screen")
    check_scene_shown(session, window, args.background, os.path.join(tmp, "window.png"))
    end_with_escape(session, window)


def scenario_close(session, args, tmp):
    session.answer(session.wait_question(), "no")
    window = session.wait_scene()
    check(window is not None, "a window opens after No")
    time.sleep(0.3)
    subprocess.run([args.close_request, window["id"]], env=session.env, check=True, timeout=20)
    code = session.wait_exit(PATIENCE)
    check(code == 0, f"the close box ends the demo with exit code 0 (got {code})")


def focus_elsewhere(session):
    """Focus on the root with the pointer outside the window: key events go to no window of the demo."""
    root = session.run(["xwininfo", "-root"], capture_output=True, text=True).stdout
    root_id = root.split("Window id: ")[1].split()[0]
    session.run(["xdotool", "mousemove", "5", "5"])
    session.run(["xdotool", "windowfocus", str(int(root_id, 16))])
    time.sleep(0.3)
    check(session.demo.poll() is None, "still running with the keyboard focus elsewhere")


def scenario_escape_unfocused(session, args, tmp):
    session.answer(session.wait_question(), "no")
    window = session.wait_scene()
    check(window is not None, "a window opens after No")
    focus_elsewhere(session)
    # Held for a few frames: the global key map shows it although the window never gets the key.
    session.run(["xdotool", "keydown", "Escape"])
    time.sleep(0.2)
    session.run(["xdotool", "keyup", "Escape"])
    code = session.wait_exit(PATIENCE)
    check(code == 0, f"Escape without the focus ends the demo with exit code 0 (got {code})")


def scenario_escape_tap_unfocused(session, args, tmp):
    session.answer(session.wait_question(), "no")
    window = session.wait_scene()
    check(window is not None, "a window opens after No")
    focus_elsewhere(session)
    # Down and up again at once, well within one frame: only the press since the last query shows it.
    session.run(["xdotool", "key", "--delay", "0", "Escape"])
    code = session.wait_exit(PATIENCE)
    check(code == 0, f"a short Escape tap without the focus ends the demo with exit code 0 (got {code})")


def own_question(session, args):
    """Starts the demo anew and returns its question window, which on this server must be its own."""
    session.start_demo(args.demo)
    box = session.wait_question()
    check(box is not None, "the question appears although the system dialog cannot be shown")
    return box


def check_outcome(session, choice, how):
    # The pictures load after the window opens; Escape is timed from the first frames on.
    if choice == "yes":
        window = session.wait_window(lambda w: w["width"] >= SCREEN_W and w["height"] >= SCREEN_H)
        check(window is not None, f"Yes {how} covers the whole screen")
        time.sleep(1.0)
        end_with_escape(session, window)
    elif choice == "no":
        window = session.wait_scene()
        check(window is not None and (window["width"], window["height"]) == (800, 600),
              f"No {how} opens the 800x600 window ({window})")
        time.sleep(1.0)
        end_with_escape(session, window)
    else:
        code = session.wait_exit(PATIENCE)
        check(code == 0, f"Cancel {how} ends the demo with exit code 0 (got {code})")
        check(session.wait_scene(timeout=0.2) is None, "and no window was left open")
    session.stop_demo()
    errors = [line for line in session.demo_errors().splitlines() if "xmas-demo" in line]
    check(not errors, f"nothing went wrong on the way ({errors})")


def scenario_own_question_click(session, args, tmp):
    for choice in ("yes", "no", "cancel"):
        session.answer(own_question(session, args), choice)
        check_outcome(session, choice, "clicked")


def scenario_own_question_key(session, args, tmp):
    for choice, keys in (("yes", ["Return"]), ("no", ["Tab", "Return"]), ("cancel", ["Escape"])):
        box = own_question(session, args)
        session.run(["xdotool", "windowfocus", "--sync", str(int(box["id"], 16))])
        session.run(["xdotool", "key", *keys])
        check_outcome(session, choice, "by " + "+".join(keys))
    box = own_question(session, args)
    subprocess.run([args.close_request, box["id"]], env=session.env, check=True, timeout=20)
    check_outcome(session, "cancel", "by closing the question")


def scenario_small_screen(session, args, tmp):
    session.answer(session.wait_question(), "no")
    # The demo makes its window hidden at 800x600, then cuts and places it before it shows it; the
    # window list names hidden windows too, so the test waits for the window's place on the screen.
    window = session.wait_window(lambda w: w["name"] == TITLE and w["width"] >= 600)
    check(window is not None, "a window opens after No")
    placed = session.wait_window(lambda w: w["id"] == window["id"] and
                                 (w["x"], w["y"], w["width"], w["height"]) == (0, 0, 640, 480))
    shown = [w for w in session.windows() if w["id"] == window["id"]]
    check(placed is not None, f"on a 640x480 screen it is cut to the screen at the top-left corner ({shown})")
    end_with_escape(session, window)


def scenario_cancel(session, args, tmp):
    session.answer(session.wait_question(), "cancel")
    code = session.wait_exit(PATIENCE)
    check(code == 0, f"Cancel ends the demo with exit code 0 (got {code})")
    check(session.wait_scene(timeout=0.2) is None, "and no window was left open")


def scenario_fullscreen(session, args, tmp):
    session.answer(session.wait_question(), "yes")
    window = session.wait_window(lambda w: w["width"] >= SCREEN_W and w["height"] >= SCREEN_H)
    check(window is not None, "Yes covers the whole screen")
    check((window["x"], window["y"]) == (0, 0), f"from its top-left corner ({window})")
    # The first frames come once the pictures are loaded: pictures until the scene shows.
    shot = os.path.join(tmp, "fullscreen.png")
    started = time.monotonic()
    while True:
        session.screenshot(shot)
        pixels = numpy.asarray(Image.open(shot).convert("RGB"), dtype=numpy.int32)
        if pixels[SCREEN_H // 2, SCREEN_W // 2].sum() > 60 or time.monotonic() - started > PATIENCE:
            break
        time.sleep(0.2)
    check(pixels[SCREEN_H // 2, SCREEN_W // 2].sum() > 60, "the scene is shown, not a black screen")
    subprocess.run([args.close_request, window["id"]], env=session.env, check=True, timeout=20)
    check(session.wait_exit(0.7) is None, "a close request does not end the full screen")
    end_with_escape(session, window)


def scenario_no_display(args):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    done = subprocess.run([args.demo], env=env, capture_output=True, text=True, timeout=20)
    check(done.returncode != 0, f"without a display the exit status is non-zero ({done.returncode})")
    lines = done.stderr.strip().splitlines()
    check(len(lines) == 1 and "no display" in lines[0], f"one clear line says so: {done.stderr.strip()!r}")


class Args:
    def __init__(self, argv):
        self.scenario, self.demo, self.close_request, self.background = argv[1:5]


def stop_and_show_errors(session):
    """Stops the demo and prints what it wrote to stderr, but for ALSA's own complaints of a machine
    without a sound card."""
    session.stop_demo()
    errors = "\n".join(line for line in session.demo_errors().splitlines() if "ALSA lib" not in line)
    if errors:
        print("demo's error output:", errors, flush=True)


def main():
    # Shows where a run got stuck, well before the test's own time limit.
    faulthandler.dump_traceback_later(100, exit=True)
    args = Args(sys.argv)
    if args.scenario == "no-display":
        scenario_no_display(args)
        return
    scenarios = {"window": scenario_window, "close": scenario_close, "cancel": scenario_cancel,
                 "fullscreen": scenario_fullscreen, "escape-unfocused": scenario_escape_unfocused,
                 "escape-tap-unfocused": scenario_escape_tap_unfocused, "small-screen": scenario_small_screen,
                 "own-question-click": scenario_own_question_click,
                 "own-question-key": scenario_own_question_key}
    size = (640, 480) if args.scenario == "small-screen" else (SCREEN_W, SCREEN_H)
    without_fonts = args.scenario.startswith("own-question")
    # Without core fonts SDL cannot draw its X11 dialog, so the demo must ask in a window of its own.
    # Screenshots in a folder of this run's own: other runs, of this or another checkout, go on beside it.
    with tempfile.TemporaryDirectory(prefix="xmas-e2e-") as tmp, \
            XvfbSession(*size, server_args=("-fp", "built-ins") if without_fonts else ()) as session:
        if not without_fonts:
            session.start_demo(args.demo)
        try:
            scenarios[args.scenario](session, args, tmp)
        finally:
            if session.demo is not None:
                stop_and_show_errors(session)


if __name__ == "__main__":
    main()
