#!/usr/bin/env python3
"""The installed Windows programs of one build (win32 or win64), on this Linux machine:
  Files      - PE32 i386 or PE32+ x86-64, the demo in the GUI subsystem, xmplay in the console one,
               imports only from DLLs that Windows ships, the libraries and headers beside them;
  Renders    - xmplay.exe --render under Wine byte for byte as the Linux xmplay renders;
  Utf8Names  - xmplay.exe reads, writes and names files whose names are beyond the old code pages;
  WaveOut    - a song played through waveOut reaches an ALSA file device byte for byte as rendered;
  Demo       - xmas-demo.exe end to end on a private Xvfb (tests/demo/e2e_wine_demo.py).
Wine's prefix (WINEPREFIX) and, where the kernel lacks IA-32 emulation, qemu-i386 are set up by
scripts/test-windows, which runs these through CTest. Each check prints a line starting with
"test-windows:"; XMAS_TEST_REPORT names a file that gets those lines as well, XMAS_LINUX_BUILD another
Linux build than the one configured.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None

ALLOWED_DLLS = re.compile(
    r"^(kernel32|user32|gdi32|winmm|msvcrt|advapi32|shell32|ole32|ws2_32|dwmapi)\.dll$", re.IGNORECASE)
# (objdump's file format, the optional header's magic) of each target.
PE_FORMATS = {"win32": ("pei-i386", "010b"), "win64": ("pei-x86-64", "020b")}
# Every file the install leaves, with the subsystem of the programs (None: not a program to check as PE).
INSTALLED = [
    ("xmas-demo.exe", "Windows GUI"),
    ("xmplay.exe", "Windows CUI"),
    ("xmplayer.dll", ""),
    ("lib/libxmplayer.a", None),
    ("lib/libxmplayer.dll.a", None),
    ("include/xmplayer.h", None),
    ("include/xmplayer_render.h", None),
]
WAV_HEADER = 44
ONE_SECOND = 48000 * 4  # bytes of 48 kHz 16-bit stereo
# The device's looping buffer, for saying what it played where it differs.
WAVE_OUT_LOOP = 65536


def report(line):
    line = f"test-windows: {ARGS.target} {line}"
    print(line, flush=True)
    path = os.environ.get("XMAS_TEST_REPORT")
    if path:
        with open(path, "a") as f:
            f.write(line + "\n")


def wine(*args, **kwargs):
    return subprocess.run([ARGS.wine_run, *args], **kwargs)


def program(name):
    return os.path.join(ARGS.installed, name)


def end_wine():
    """Ends the prefix's Wine server with whatever it still runs."""
    try:
        subprocess.run(["wineserver", "-k"], timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except (OSError, subprocess.TimeoutExpired):
        pass


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Work:
    """A private directory under the build's test work, and the Linux xmplay's renders of the seed modules
    and the demo's music there (a module the Linux xmplay refuses is left out: refused alike, as the
    player's tests show)."""

    def __init__(self, test):
        os.makedirs(ARGS.work, exist_ok=True)
        self.dir = tempfile.mkdtemp(prefix=f"{type(test).__name__}-", dir=ARGS.work)
        test.addCleanup(shutil.rmtree, self.dir, True)
        self.test = test

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def render_on_linux(self):
        xmplay = os.path.join(ARGS.linux_build, "tools", "xmplay", "xmplay")
        seeds = os.path.join(ARGS.linux_build, "fuzz", "make_seed_corpus")
        for tool in (xmplay, seeds):
            self.test.assertTrue(os.access(tool, os.X_OK), f"no {tool} in the Linux build {ARGS.linux_build}")
        modules = self.path("modules")
        os.makedirs(modules)
        subprocess.run([seeds, modules], check=True, stdout=subprocess.DEVNULL)
        shutil.copy(os.path.join(ARGS.source, "demo", "assets", "music.xm"), os.path.join(modules, "demo-music.xm"))
        rendered = []
        for module in sorted(os.listdir(modules)):
            if not module.endswith(".xm"):
                continue
            name = module[:-3]
            done = subprocess.run([xmplay, "--render", self.linux_wav(name), os.path.join(modules, module)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if done.returncode == 0:
                rendered.append(name)
        self.test.assertTrue(rendered, "the Linux xmplay rendered no module")
        return rendered

    def linux_wav(self, name):
        return self.path(f"{name}.linux.wav")


class Files(unittest.TestCase):
    def test_installed_files(self):
        pe_format, magic = PE_FORMATS[ARGS.target]
        for name, subsystem in INSTALLED:
            with self.subTest(name):
                path = program(name)
                self.assertTrue(os.path.isfile(path), f"{ARGS.target}/{name} is missing")
                if subsystem is None:
                    continue
                dump = subprocess.run([ARGS.objdump, "-p", path], check=True, capture_output=True,
                                      text=True).stdout
                self.assertRegex(dump, rf"file format {pe_format}\n", f"{name} is not {pe_format}")
                self.assertRegex(dump, rf"(?m)^Magic\s+{magic}", f"{name} has not the magic {magic}")
                if subsystem:
                    self.assertRegex(dump, rf"(?m)^Subsystem\s+.*\({subsystem}\)",
                                     f"{name} is not in the {subsystem} subsystem")
                dlls = re.findall(r"(?m)^\s*DLL Name: (\S+)", dump)
                self.assertTrue(dlls, f"{name} imports no DLL at all: not the objdump output expected")
                for dll in dlls:
                    self.assertRegex(dll, ALLOWED_DLLS, f"{name} imports {dll}, which Windows does not ship")
        report("files checked")


class Renders(unittest.TestCase):
    def test_renders_as_the_linux_xmplay(self):
        work = Work(self)
        rendered = work.render_on_linux()
        compared = 0
        for name in rendered:
            with self.subTest(name):
                done = wine(program("xmplay.exe"), "--render", "-", f"modules/{name}.xm", cwd=work.dir,
                            capture_output=True)
                self.assertEqual(done.returncode, 0, f"xmplay.exe could not render {name}")
                compared += 1
                self.assertTrue(done.stdout == read(work.linux_wav(name)), f"xmplay.exe renders {name} differently")
        self.assertGreater(compared, 0, "no module rendered")
        report(f"xmplay.exe --render compared on {compared} modules")


class Utf8Names(unittest.TestCase):
    # xmplay.exe's manifest makes UTF-8 its ANSI code page (Windows 10 1903 on, and Wine), so names beyond
    # the old code pages reach it whole.
    NAME = "śnieg-雪"

    def test_reads_writes_and_names_utf8_file_names(self):
        work = Work(self)
        demo = os.path.join(ARGS.source, "demo", "assets", "music.xm")
        subprocess.run([os.path.join(ARGS.linux_build, "tools", "xmplay", "xmplay"), "--render",
                        work.linux_wav("demo-music"), demo], check=True, stdout=subprocess.DEVNULL)
        shutil.copy(demo, work.path(f"{self.NAME}.xm"))
        done = wine(program("xmplay.exe"), "--render", f"{self.NAME}.wav", f"{self.NAME}.xm", cwd=work.dir,
                    capture_output=True)
        self.assertEqual(done.returncode, 0, f"xmplay.exe cannot render {self.NAME}.xm to {self.NAME}.wav")
        self.assertTrue(read(work.path(f"{self.NAME}.wav")) == read(work.linux_wav("demo-music")),
                        f"xmplay.exe renders {self.NAME}.xm differently")
        missing = f"brak-{self.NAME}.xm"
        done = wine(program("xmplay.exe"), "--render", "-", missing, cwd=work.dir, capture_output=True)
        errors = done.stderr.decode("utf-8", "replace")
        self.assertIn(missing, errors, f"xmplay.exe names a missing file wrongly: {errors}")
        report("xmplay.exe reads and writes UTF-8 file names")


def leading_silence(frames):
    start = 0
    while frames[start:start + 4] == b"\0\0\0\0":
        start += 4
    return start


def compare_played(played, song):
    """None when the device got every byte of the song, the last block too, then only silence (it may take
    some silence of its own before the song); otherwise what it got instead."""
    lead = leading_silence(played) - leading_silence(song)
    heard = played[max(lead, 0):]
    expected = song + bytes(max(len(heard) - len(song), 0))
    first = next((i for i in range(0, min(len(heard), len(expected)), 4)
                  if heard[i:i + 4] != expected[i:i + 4]), None)
    if lead >= 0 and len(heard) >= len(song) and first is None:
        return None
    same = min(len(heard) if first is None else first, len(song))
    what = ""
    if first is not None:
        got = heard[first:first + 256]
        if got.count(0) == len(got):
            what = "silence"
        elif first >= WAVE_OUT_LOOP and got == expected[first - WAVE_OUT_LOOP:first - WAVE_OUT_LOOP + len(got)]:
            # Bytes one loop older than those due: the device read the loop ahead of the position it reported.
            what = "the bytes one loop earlier (the device read ahead of the position it reported)"
        else:
            what = "other bytes"
        what = f"; from byte {first} on: {what}"
    return (f"the device got {same} of the song's {len(song)} bytes as rendered "
            f"({len(played)} bytes in all, {max(lead, 0)} of silence before{what})")


class ComparePlayed(unittest.TestCase):
    """The comparison itself, on made-up captures."""
    SONG = b"\0\0\0\0" + bytes(range(1, 250)) * 600
    SONG = SONG[:len(SONG) - len(SONG) % 4]

    def test_cases(self):
        song = self.SONG
        loop_ahead = song[:WAVE_OUT_LOOP] + song[:len(song) - WAVE_OUT_LOOP]
        cases = [
            ("exact", song, None),
            ("silence before and after", bytes(400) + song + bytes(800), None),
            ("last block missing", song[:-4000], f"got {len(song) - 4000} of the song's {len(song)} bytes"),
            ("noise after the song", song + b"\1\0\0\0", "other bytes"),
            ("silence in the middle", song[:80000] + bytes(4000) + song[84000:], "silence"),
            ("read a loop ahead", loop_ahead, "one loop earlier"),
            ("song's own silence cut", song[4:], "from byte 0 on: other bytes"),
        ]
        for name, played, expected in cases:
            with self.subTest(name):
                found = compare_played(played, song)
                if expected is None:
                    self.assertIsNone(found)
                else:
                    self.assertIsNotNone(found)
                    self.assertIn(expected, found)


class WaveOut(unittest.TestCase):
    def test_plays_the_song_through_wave_out_as_rendered(self):
        work = Work(self)
        rendered = work.render_on_linux()
        # The shortest song of more than a second.
        sizes = sorted((os.path.getsize(work.linux_wav(name)), name) for name in rendered)
        songs = [name for size, name in sizes if size > WAV_HEADER + ONE_SECOND]
        self.assertTrue(songs, "no rendered song is longer than a second")
        song = songs[0]
        played = work.path("played.raw")
        asound = work.path("asound.conf")
        with open(asound, "w") as conf:
            conf.write(f'pcm.!default {{ type file; slave {{ pcm {{ type null }} }} file "{played}"; format "raw" }}\n')
        env = dict(os.environ, ALSA_CONFIG_PATH=asound)
        # The limit only catches a hang: the song plays in real time.
        done = wine(program("xmplay.exe"), work.path("modules", f"{song}.xm"), env=env, stdin=subprocess.DEVNULL,
                    capture_output=True, timeout=300)
        log = (done.stdout + done.stderr).decode("utf-8", "replace").splitlines()
        self.assertEqual(done.returncode, 0, f"xmplay.exe could not play through waveOut: {log[-3:]}")
        self.assertTrue(os.path.exists(played), "the ALSA device got nothing")
        problem = compare_played(read(played), read(work.linux_wav(song))[WAV_HEADER:])
        self.assertIsNone(problem, f"waveOut did not play the song {song} whole: {problem}")
        report(f"xmplay.exe played {song} through waveOut, every byte as rendered")


class Demo(unittest.TestCase):
    """On a private Xvfb: Wine's message box answered by clicks, the window, a screenshot of the scene,
    Escape; and Cancel. Before each run and after it the prefix's Wine server is ended with whatever it
    still runs, so that no helper started without a display (or left by a stopped run) serves the next;
    CTest runs these alone for that reason."""

    def run_scenario(self, scenario):
        end_wine()
        self.addCleanup(end_wine)
        started = time.monotonic()
        # Debian's Python: the one with the packages the end-to-end run needs (numpy, PIL).
        done = subprocess.run(["/usr/bin/python3", os.path.join(ARGS.source, "tests", "demo", "e2e_wine_demo.py"),
                               scenario, ARGS.wine_run, program("xmas-demo.exe"),
                               os.path.join(ARGS.source, "demo", "assets", "background.jpg")], timeout=600)
        self.assertEqual(done.returncode, 0, f"the demo under Wine, scenario {scenario}")
        report(f"the demo under Wine, scenario {scenario}, in {int((time.monotonic() - started) * 1000)} ms")

    def test_window(self):
        self.run_scenario("window")

    def test_cancel(self):
        self.run_scenario("cancel")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", required=True, choices=sorted(PE_FORMATS))
    parser.add_argument("--installed", required=True, help="the build's install prefix")
    parser.add_argument("--linux-build", required=True, help="the Linux build with xmplay and make_seed_corpus")
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    # scripts/test-windows names another Linux build than the one configured.
    ARGS.linux_build = os.environ.get("XMAS_LINUX_BUILD") or ARGS.linux_build
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
