#!/usr/bin/env python3
"""xmplay as whole processes: usage errors, bad files and their messages,
--render against the library's offline render, WAV header, lengths, FLAC,
--info as text and JSON, playing without a terminal, and the keys through a
pseudo-terminal (SDL's dummy audio driver)."""
import argparse
import fcntl
import json
import os
import pty
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

ARGS = None
SONGS = None  # directory of the written modules and reference renders

TUNE_FIRST_PLAY = 92160  # frames; see tests/support/xmplay_songs.h
TUNE_LATER_PLAY = 46080
ENDLESS_PASS = 46080


def run(*args, env_extra=None, stdin=subprocess.DEVNULL):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    env.update(env_extra or {})
    return subprocess.run([ARGS.xmplay, *args], stdin=stdin, capture_output=True, env=env, timeout=60)


def song(name):
    return os.path.join(SONGS, name)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Usage(unittest.TestCase):
    def test_bad_usage_exits_2_with_the_problem(self):
        tune = song("tune.xm")
        cases = [
            ([], "no module given"),
            (["--bogus", tune], "unknown option '--bogus'"),
            (["--volume", "26", tune], "--volume needs a step 0..25, not '26'"),
            (["--volume=-1", tune], "--volume needs a step 0..25, not '-1'"),
            (["--render"], "--render needs an output file"),
            (["--render", "o.wav", "--seconds", "0", tune], "--seconds needs a number of seconds above 0, not '0'"),
            (["--render", "o.wav", "--seconds", "1e9", tune], "is too long"),
            (["--seconds", "2", tune], "--seconds applies to --render only"),
            (["--raw", tune], "--raw applies to --render only"),
            (["--force", tune], "--force applies to --render only"),
            (["--render", "o.wav", "--loop", tune], "--render needs a count with --loop"),
            (["--render", "o.wav", "--loop", "2", "--seconds", "1", tune], "cannot be combined"),
            (["--info", "--render", "o.wav", tune], "cannot be combined"),
            (["--render", "o.wav", tune, tune], "--render with several modules needs an output folder"),
            (["--render", "-", tune, tune], "--render with several modules needs an output folder"),
            (["--render", "o.wav", "--loop", "abc", tune], "--loop needs a count"),
            (["--render", "o.wav", "--loop", "-2", tune], "--loop needs a count"),
            (["--render", "o.wav", "--loop=abc", tune], "--loop needs a count"),
            (["--render", "o.wav", "--loop", "0", tune], "--loop needs a count"),
            (["--info", "--start-order", "2", tune], "--start-order 2 is beyond the song"),
            (["--rate", "7999", tune], "--rate needs frames per second 8000..192000, not '7999'"),
            (["--rate=192001", tune], "--rate needs frames per second 8000..192000, not '192001'"),
            (["--rate", "44.1k", tune], "--rate needs frames per second"),
            (["--render", "o.wav", "--seconds", "22000", "--rate", "96000", tune], "is too long (at most 11184)"),
            (["--mute", "0", tune], "--mute needs channel numbers 1..64 separated by commas, not '0'"),
            (["--mute", "1,,2", tune], "--mute needs channel numbers"),
            (["--solo=65", tune], "--solo needs channel numbers"),
            (["--info", "--mute", "1", tune], "--rate, --mute and --solo do not apply to --info"),
            (["--json", tune], "--json applies to --info only"),
            (["--format", "flac", tune], "--format applies to --render only"),
            (["--render", "o.wav", "--format", "ogg", tune], "--format needs wav, flac or raw, not 'ogg'"),
            (["--render", "o.flac", "--raw", "--format", "flac", tune], "--raw and --format cannot be combined"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr.decode())
                self.assertEqual(r.stdout, b"")

    def test_help_and_version(self):
        r = run("--help")
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertIn(b"Usage: xmplay", r.stdout)
        self.assertIn(b"-f, --force", r.stdout)
        r = run("--version")
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout.decode(), r"^xmplay \d+\.\d+\.\d+ \(player library \d+\.\d+\.\d+\)\n$")

    def test_standard_output_that_takes_nothing_is_reported(self):
        full = open("/dev/full", "wb")
        for args in (["--help"], ["--version"], ["--info", song("tune.xm")]):
            for out, reason in ((full, "No space left on device"), (None, "Bad file descriptor")):
                with self.subTest(args=args, reason=reason):
                    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
                    if out is None:  # standard output closed
                        r = subprocess.run([ARGS.xmplay, *args], stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                           env=env, timeout=60, preexec_fn=lambda: os.close(1))
                    else:
                        r = subprocess.run([ARGS.xmplay, *args], stdin=subprocess.DEVNULL, stdout=out,
                                           stderr=subprocess.PIPE, env=env, timeout=60)
                    self.assertEqual((r.returncode, r.stderr.decode()),
                                     (1, "xmplay: standard output: cannot write: %s\n" % reason))
        full.close()


NOT_A_MODULE = 'not an XM or MOD module (no "Extended Module: " at its start, no MOD signature)'


class BadFiles(unittest.TestCase):
    def test_each_kind_gets_one_line_with_the_file_and_the_reason(self):
        os.makedirs(song("no_modules"), exist_ok=True)
        cases = [
            ("missing.xm", "cannot open: No such file or directory"),
            ("no_modules", "is a folder without .xm or .mod files"),
            ("empty.xm", "not an XM or MOD module (it is empty)"),
            ("text.xm", NOT_A_MODULE),
            ("no_channels.xm", "channel count 0 (must be 1..64)"),
            ("no_orders.xm", "song length 0 (must be 1..256)"),
            ("many_samples.xm", "instrument 1: 17 samples (must be at most 16)"),
            ("cut_short.xm", "cut short inside the module header"),
        ]
        for name, reason in cases:
            for mode in (["--info"], ["--render", os.path.join(SONGS, "out.wav")], []):
                with self.subTest(file=name, mode=mode):
                    r = run(*mode, song(name))
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr.decode(), "xmplay: %s: %s\n" % (song(name), reason))
                    self.assertFalse(os.path.exists(os.path.join(SONGS, "out.wav")))

    def test_endless_and_huge_inputs_are_refused_at_once(self):
        huge = song("huge.xm")
        with open(huge, "wb") as f:
            f.write(b"Extended Module: ")
            f.truncate(5 << 30)  # sparse: nothing is written
        try:
            cases = [
                ("/dev/zero", NOT_A_MODULE),
                (huge, "too large for a module (at most 4 GiB - 1 bytes)"),
            ]
            for path, reason in cases:
                with self.subTest(path=path):
                    r = run("--info", path)
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr.decode(), "xmplay: %s: %s\n" % (path, reason))
        finally:
            os.remove(huge)

    def test_a_song_that_jumps_back_renders_by_passes(self):
        # 2 orders of 8 rows at 960 frames a tick and speed 3, then back to order 0.
        cases = [([], ENDLESS_PASS), (["--loop", "1"], ENDLESS_PASS), (["--loop", "3"], 3 * ENDLESS_PASS),
                 (["--seconds", "0.5"], 24000)]
        looped = run("--render", "-", "--raw", "--seconds", "3", song("endless.xm")).stdout
        for args, frames in cases:
            with self.subTest(args=args):
                r = run("--render", "-", "--raw", *args, song("endless.xm"))
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertEqual(r.stdout, looped[:frames * 4])

    def test_output_that_cannot_be_written(self):
        r = run("--render", "/no/such/dir/out.wav", song("tune.xm"))
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), "xmplay: /no/such/dir/out.wav: cannot create: No such file or directory\n")
        if os.path.exists("/dev/full"):
            r = run("--render", "/dev/full", song("tune.xm"))
            self.assertEqual(r.returncode, 1)
            self.assertIn("cannot write: No space left on device", r.stderr.decode())


class OutputSafety(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=SONGS)
        self.module = os.path.join(self.dir, "a.xm")
        shutil.copy(song("tune.xm"), self.module)
        self.original = read(self.module)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_the_input_is_never_the_output(self):
        os.symlink("a.xm", self.path("link.xm"))
        os.link(self.module, self.path("hard.xm"))
        for output in ("a.xm", "link.xm", "hard.xm", "./a.xm"):
            for force in ([], ["--force"]):
                with self.subTest(output=output, force=force):
                    r = run("--render", self.path(output), *force, self.module)
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr.decode(),
                                     "xmplay: %s: is an input module; give another output file\n" % self.path(output))
                    self.assertEqual(read(self.module), self.original)
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.xm", "hard.xm", "link.xm"])

    def test_an_existing_file_is_replaced_only_with_force(self):
        out = self.path("out.wav")
        with open(out, "wb") as f:
            f.write(b"keep me")
        os.chmod(out, 0o600)
        r = run("--render", out, self.module)
        self.assertEqual((r.returncode, r.stderr.decode()),
                         (1, "xmplay: %s: exists already; give --force to replace it\n" % out))
        self.assertEqual(read(out), b"keep me")
        os.symlink("out.wav", self.path("out_link.wav"))
        for flag in ("--force", "-f"):
            with self.subTest(flag=flag):
                r = run("--render", self.path("out_link.wav"), flag, "--seconds", "0.5", self.module)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertEqual(len(read(out)), 44 + 24000 * 4)
                self.assertTrue(os.path.islink(self.path("out_link.wav")), "the link is kept, its file replaced")
                self.assertEqual(os.stat(out).st_mode & 0o777, 0o600, "the replaced file's permissions stay")
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.xm", "out.wav", "out_link.wav"])

    def test_an_interrupted_render_leaves_no_file(self):
        out = self.path("long.wav")
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=number):
                p = subprocess.Popen([ARGS.xmplay, "--render", out, "--seconds", "20000", self.module],
                                     stderr=subprocess.PIPE)
                deadline = time.monotonic() + 30
                while not [n for n in os.listdir(self.dir) if n.endswith(".tmp")] and time.monotonic() < deadline:
                    time.sleep(0.01)
                p.send_signal(number)
                p.communicate(timeout=60)
                self.assertEqual(p.returncode, 128 + number)
                self.assertEqual(os.listdir(self.dir), ["a.xm"])

    def test_temporary_files_of_killed_renders_are_removed(self):
        gone = subprocess.Popen(["true"])
        gone.wait()
        stale = self.path(".out.wav.xmplay-%d-0.tmp" % gone.pid)
        live = self.path(".out.wav.xmplay-%d-0.tmp" % os.getpid())
        other = self.path(".other.wav.xmplay-%d-0.tmp" % gone.pid)
        for path in (stale, live, other):
            with open(path, "wb") as f:
                f.write(b"part of a render")
        r = run("--render", self.path("out.wav"), "--seconds", "0.5", self.module)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(["a.xm", "out.wav", os.path.basename(live),
                                                                os.path.basename(other)]))

    def test_a_failed_render_leaves_no_file(self):
        # Writes fail part way, as on a full disk, when files may not grow
        # beyond 100,000 bytes.
        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        out = self.path("cut.wav")
        r = subprocess.run([ARGS.xmplay, "--render", out, self.module], capture_output=True, preexec_fn=small_files)
        self.assertEqual((r.returncode, r.stderr.decode()), (1, "xmplay: %s: cannot write: File too large\n" % out))
        self.assertEqual(os.listdir(self.dir), ["a.xm"])


def wav_fields(data):
    riff, riff_size, wave, fmt, fmt_size, tag, channels, rate, byte_rate, align, bits, data_id, data_size = \
        struct.unpack("<4sI4s4sIHHIIHH4sI", data[:44])
    return dict(riff=riff, riff_size=riff_size, wave=wave, fmt=fmt, fmt_size=fmt_size, tag=tag, channels=channels,
                rate=rate, byte_rate=byte_rate, align=align, bits=bits, data_id=data_id, data_size=data_size)


class Render(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.once = read(song("tune.once.pcm"))
        cls.looped = read(song("tune.looped.pcm"))

    def test_whole_song_equals_the_offline_render(self):
        out = song("tune.wav")
        r = run("--render", out, song("tune.xm"))
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        data = read(out)
        self.assertEqual(wav_fields(data), dict(
            riff=b"RIFF", riff_size=36 + TUNE_FIRST_PLAY * 4, wave=b"WAVE", fmt=b"fmt ", fmt_size=16, tag=1,
            channels=2, rate=48000, byte_rate=192000, align=4, bits=16, data_id=b"data", data_size=TUNE_FIRST_PLAY * 4))
        self.assertEqual(len(data), 44 + TUNE_FIRST_PLAY * 4)
        self.assertEqual(data[44:], self.once[:TUNE_FIRST_PLAY * 4])
        self.assertEqual(self.once[TUNE_FIRST_PLAY * 4:].strip(b"\0"), b"", "the offline render is silent after the end")

    def test_lengths_of_loop_and_seconds(self):
        cases = [
            (["--loop", "1"], TUNE_FIRST_PLAY),
            (["--loop", "2"], TUNE_FIRST_PLAY + TUNE_LATER_PLAY),
            (["--loop=3"], TUNE_FIRST_PLAY + 2 * TUNE_LATER_PLAY),
            (["--seconds", "1"], 48000),
            (["--seconds", "4.5"], 216000),
            (["--seconds", "0.00001"], 1),
        ]
        for args, frames in cases:
            with self.subTest(args=args):
                out = song("lengths.wav")
                r = run("--render", out, "--force", *args, song("tune.xm"))
                self.assertEqual(r.returncode, 0, r.stderr)
                data = read(out)
                self.assertEqual(wav_fields(data)["data_size"], frames * 4)
                self.assertEqual(data[44:], self.looped[:frames * 4])

    def test_raw_and_standard_output(self):
        r = run("--render", "-", "--raw", "--seconds", "2", song("tune.xm"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, self.looped[:96000 * 4])
        r = run("--render", "-", song("tune.xm"))
        self.assertEqual(r.stdout[44:], self.once[:TUNE_FIRST_PLAY * 4])

    def test_a_module_from_standard_input_or_a_pipe_renders_like_the_file(self):
        # A regular file is read by the player itself; anything else is read into memory first.
        with open(song("tune.xm"), "rb") as f:
            r = run("--render", "-", "--raw", "--seconds", "2", "-", stdin=f)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(r.stdout, self.looped[:96000 * 4])
        fifo = song("tune.fifo")
        os.mkfifo(fifo)
        try:
            feeder = subprocess.Popen(["dd", "if=" + song("tune.xm"), "of=" + fifo, "status=none"])
            r = run("--render", "-", "--raw", "--seconds", "2", fifo)
            self.assertEqual(feeder.wait(timeout=60), 0)
            self.assertEqual((r.returncode, r.stderr), (0, b""))
            self.assertEqual(r.stdout, self.looped[:96000 * 4])
        finally:
            os.remove(fifo)
        with open(song("cut_short.xm"), "rb") as f:
            r = run("--info", "-", stdin=f)
        self.assertEqual((r.returncode, r.stderr.decode()), (1, "xmplay: standard input: cut short inside the module header\n"))

    def test_volume_and_start_order(self):
        r = run("--render", "-", "--raw", "--volume", "0", song("tune.xm"))
        self.assertEqual(r.stdout, bytes(TUNE_FIRST_PLAY * 4))
        r = run("--render", "-", "--raw", "--start-order", "1", song("tune.xm"))
        self.assertEqual(len(r.stdout), TUNE_LATER_PLAY * 4)

    def test_rate_and_muted_channels(self):
        # 96 ticks of 125 BPM: 882 frames each at 44.1 kHz, where 48 kHz has 960.
        r = run("--render", "-", "--rate", "44100", song("tune.xm"))
        self.assertEqual(r.returncode, 0, r.stderr)
        fields = wav_fields(r.stdout)
        self.assertEqual((fields["rate"], fields["byte_rate"], fields["data_size"]), (44100, 176400, 96 * 882 * 4))
        self.assertEqual(len(r.stdout), 44 + 96 * 882 * 4)
        r = run("--render", "-", "--raw", "--rate=96000", "--seconds", "1.5", song("tune.xm"))
        self.assertEqual(len(r.stdout), 144000 * 4)

        def raw(*args):
            r = run("--render", "-", "--raw", *args, song("tune.xm"))
            self.assertEqual(r.returncode, 0, r.stderr)
            return r.stdout
        self.assertEqual(raw("--mute", "1,2,3,4"), bytes(TUNE_FIRST_PLAY * 4))
        self.assertEqual(raw("--solo", "2"), raw("--mute", "4,1,3"))
        self.assertNotIn(raw("--mute", "2"), (self.once[:TUNE_FIRST_PLAY * 4], raw("--solo", "2")))

    def test_demo_module_lasts_as_long_as_info_says(self):
        # The demo's module ends: its render is as long as --info says.
        info = run("--info", ARGS.demo_module).stdout.decode()
        frames = int(re.search(r"\((\d+) frames at 48 kHz\)", info).group(1))
        r = run("--render", "-", "--raw", ARGS.demo_module)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(len(r.stdout), frames * 4)


class Info(unittest.TestCase):
    def test_fields(self):
        r = run("--info", song("tune.xm"))
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(r.stdout.decode(), "\n".join([
            "file:         " + song("tune.xm"),
            "title:        xmplay test tune",
            "format:       XM 1.04, 4 channels, 1 instrument",
            "tracker:      xm_writer",
            "channels:     4",
            "patterns:     2",
            "instruments:  1",
            "song length:  2",
            "restart:      1",
            "frequencies:  amiga",
            "tempo:        3",
            "bpm:          125",
            "duration:     0:01.920 (92160 frames at 48 kHz)",
            "ending:       at the end of the order list",
            "instrument 1:",
            "  sample 1:",
        ]) + "\n")
        r = run("--info", song("names.xm"))
        self.assertIn('title:        Say "hi" \\o/\n', r.stdout.decode())
        self.assertIn("tracker:      FastTracker v2.00\n", r.stdout.decode())
        self.assertTrue(r.stdout.decode().endswith(
            "instrument 1: Lead\n  sample 1: lead sample\ninstrument 2: Gr\u00fc\u00dfe to all\n"), r.stdout)
        r = run("--info", song("endless.xm"))
        self.assertIn("duration:     0:00.960 (%d frames at 48 kHz)\n"
                      "ending:       jumps back to order 0, row 0 (the duration is one pass up to there)\n"
                      % ENDLESS_PASS, r.stdout.decode())
        r = run("--info", "--start-order", "1", song("tune.xm"))
        self.assertIn("duration:     0:00.960 (46080 frames at 48 kHz)", r.stdout.decode())
        # From order 1 the song jumps back to 0 and closes its pass on coming to 1 again.
        r = run("--info", "--start-order", "1", song("endless.xm"))
        self.assertIn("duration:     0:00.960 (%d frames at 48 kHz)\n"
                      "ending:       comes back to order 1, row 0 (the duration is one pass up to there)\n"
                      % ENDLESS_PASS, r.stdout.decode())


    def test_a_blank_or_empty_title(self):
        for title in (b" " * 20, b"\0" * 20):
            with self.subTest(title=title):
                path = song("untitled.xm")
                data = bytearray(read(song("tune.xm")))
                data[17:37] = title
                with open(path, "wb") as f:
                    f.write(data)
                self.assertIn("title:        (no title)\n", run("--info", path).stdout.decode())
                header = run(path).stdout.decode().splitlines()[0]
                self.assertEqual(header, "Playing %s: (no title), 4 channels, 0:01.920" % path)


    def test_a_title_shows_its_dos_characters_and_no_control_characters(self):
        path = song("named.xm")
        data = bytearray(read(song("tune.xm")))
        data[17:37] = b"Caf\x82\tau\x1b[31m lait\xb0\0 "
        with open(path, "wb") as f:
            f.write(data)
        title = "Caf\u00e9 au [31m lait\u2591"
        self.assertIn("title:        %s\n" % title, run("--info", path).stdout.decode())
        header = run(path).stdout.decode().splitlines()[0]
        self.assertEqual(header, 'Playing %s: "%s", 4 channels, 0:01.920' % (path, title))

    def test_a_module_cut_among_its_samples_plays_with_a_warning(self):
        path = song("cut_in_samples.xm")
        data = read(ARGS.demo_module)
        with open(path, "wb") as f:
            f.write(data[:-100])
        r = run("--info", path)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertRegex(r.stdout.decode(), r"\nwarning:      cut short inside instrument \d+.*; the rest is silent\n")
        r = run("--render", "-", "--raw", path)
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stderr.decode(), r"^xmplay: .*cut_in_samples.xm: warning: cut short inside instrument \d+.*\n$")
        t = Terminal(path)
        t.wait_for(r"order 00/25")
        t.key(b"q")
        self.assertEqual(t.exit_status(), 0)
        self.assertRegex(t.output.decode().splitlines()[1], r"^Warning: cut short inside instrument \d+")


class InfoJson(unittest.TestCase):
    KEYS = {"file", "error", "title", "format", "format_version", "tracker", "channels", "patterns", "song_length",
            "restart_position", "linear_frequencies", "tempo", "bpm", "start_order", "instruments", "duration",
            "ending", "loop", "warnings"}

    def test_one_object_a_line_with_every_key(self):
        r = run("--info", "--json", song("names.xm"), song("endless.xm"), song("cut_short.xm"), song("missing.xm"))
        self.assertEqual(r.returncode, 1, "a module that failed is an error")
        lines = r.stdout.decode().splitlines()
        self.assertEqual(len(lines), 4, r.stdout)
        named, endless, cut, missing = [json.loads(line) for line in lines]
        for o in (named, endless, cut, missing):
            self.assertEqual(set(o), self.KEYS, o["file"])
        self.assertEqual(named, {
            "file": song("names.xm"), "error": None, "title": 'Say "hi" \\o/', "format": "XM", "format_version": "1.04",
            "tracker": "FastTracker v2.00", "channels": 2, "patterns": 1, "song_length": 1, "restart_position": 0,
            "linear_frequencies": True, "tempo": 3, "bpm": 125, "start_order": 0,
            "instruments": [
                {"name": "Lead", "samples": [{"name": "lead sample", "frames": 64, "bits": 8, "loop": "forward"}]},
                {"name": "Gr\u00fc\u00dfe to all", "samples": []}],
            "duration": {"frames": 23040, "rate": 48000, "ms": 480}, "ending": "end", "loop": None, "warnings": []})
        self.assertEqual((endless["ending"], endless["loop"], endless["duration"]),
                         ("jumps_back", {"order": 0, "row": 0}, {"frames": ENDLESS_PASS, "rate": 48000, "ms": 960}))
        self.assertEqual(cut["error"], {"kind": "cut_short", "message": "cut short inside the module header"})
        self.assertEqual(missing["error"], {"kind": "cannot_read", "message": "cannot open: No such file or directory"})
        for o in (cut, missing):
            self.assertEqual({k for k, v in o.items() if v is not None}, {"file", "error"})

    def test_warnings_and_error_kinds(self):
        cut = song("cut_in_samples.json.xm")
        with open(cut, "wb") as f:
            f.write(read(ARGS.demo_module)[:-100])
        cases = [
            (cut, None, 0),
            (song("text.xm"), "not_a_module", 1),
            (song("no_channels.xm"), "damaged", 1),
        ]
        for path, kind, status in cases:
            with self.subTest(path=path):
                r = run("--info", "--json", path)
                self.assertEqual(r.returncode, status)
                o = json.loads(r.stdout)
                self.assertEqual(o["error"] and o["error"]["kind"], kind)
        o = json.loads(run("--info", "--json", cut).stdout)
        self.assertEqual(len(o["warnings"]), 1)
        self.assertRegex(o["warnings"][0], r"^cut short inside instrument \d+")


    def test_control_characters_are_escaped(self):
        # Every control character, C1 and DEL too, leaves as an escape: a terminal acts on them raw.
        cases = [
            (b"esc\x1b[31m", b"esc\\u001b[31m"),
            (b"del\x7f", b"del\\u007f"),
            (b"csi\xc2\x9b31m", b"csi\\u009b31m"),
            (b"first C1 \xc2\x80 last \xc2\x9f", b"first C1 \\u0080 last \\u009f"),
            (b"tab\t", b"tab\\t"),
            (b"caf\xc3\xa9 \xc2\xa0", b"caf\xc3\xa9 \xc2\xa0"),  # U+00E9 and U+00A0 are no controls
        ]
        folder = tempfile.mkdtemp(dir=SONGS)
        try:
            for name, shown in cases:
                with self.subTest(name=name):
                    path = os.path.join(os.fsencode(folder), name + b".xm")
                    shutil.copy(song("tune.xm"), path)
                    r = run("--info", "--json", path)
                    self.assertEqual(r.returncode, 0)
                    self.assertIn(b'"file":"' + os.fsencode(folder) + b"/" + shown + b'.xm"', r.stdout)
                    self.assertIsNone(re.search(rb"[\x00-\x1f\x7f]|\xc2[\x80-\x9f]", r.stdout[:-1]), r.stdout)
                    self.assertEqual(json.loads(r.stdout)["file"], os.fsdecode(path))
        finally:
            shutil.rmtree(folder)


class Flac(unittest.TestCase):
    def test_flac_holds_the_samples_of_the_wav_and_the_title(self):
        out = song("tune.flac")
        if ARGS.flac == "off":
            r = run("--render", out, song("tune.xm"))
            self.assertEqual((r.returncode, r.stderr.decode()),
                             (2, "xmplay: FLAC output is not available in this build\n"
                                 "Try 'xmplay --help' for more information.\n"))
            return
        once = read(song("tune.once.pcm"))[:TUNE_FIRST_PLAY * 4]
        stdout_flac = song("stdout.flac")
        cases = [
            (["--render", out], out),
            (["--render", song("TUNE.FLAC")], song("TUNE.FLAC")),
            (["--render", "-", "--format", "flac"], stdout_flac),  # a pipe: nothing written twice
        ]
        for args, written in cases:
            with self.subTest(args=args):
                r = run(*args, song("tune.xm"))
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                if written == stdout_flac:
                    with open(stdout_flac, "wb") as f:
                        f.write(r.stdout)
                decoded = subprocess.run(["flac", "--decode", "--silent", "--stdout", "--force-raw-format",
                                          "--endian=little", "--sign=signed", written],
                                         capture_output=True, check=True).stdout
                self.assertEqual(decoded, once)
                tags = subprocess.run(["metaflac", "--show-tag=TITLE", written], capture_output=True,
                                      check=True, text=True).stdout
                self.assertEqual(tags, "TITLE=xmplay test tune\n")


class PlayWithoutTerminal(unittest.TestCase):
    def test_plays_one_pass_and_exits(self):
        r = run(song("endless.xm"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.decode().startswith('Playing %s: "steady", 1 channel, 0:00.960\n' % song("endless.xm")))

    def test_plays_to_the_end_and_exits(self):
        for name in ("brief.xm", "instant.xm"):
            with self.subTest(song=name):
                start = time.monotonic()
                r = run(song(name))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertLess(time.monotonic() - start, 8)
                lines = r.stdout.decode().splitlines()
                self.assertTrue(lines[0].startswith("Playing " + song(name) + ': "steady", 1 channel, 0:0'), lines)
                self.assertRegex(lines[1], r"^0:00 / 0:0[01]  order 00/01  row \d\d$")

    def test_no_audio_device(self):
        r = run(song("brief.xm"), env_extra={"SDL_AUDIODRIVER": "no-such-driver"})
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), "xmplay: %s: no audio device (%s); to write a WAV file instead: "
                         "xmplay --render out.wav %s\n" % (song("brief.xm"), "Audio target 'no-such-driver' not available",
                                                          song("brief.xm")))


class ModFiles(unittest.TestCase):
    def test_a_mod_is_described_played_and_taken_from_a_folder(self):
        folder = tempfile.mkdtemp(dir=SONGS)
        try:
            shutil.copy(song("tune.mod"), os.path.join(folder, "b.MOD"))
            shutil.copy(song("brief.xm"), os.path.join(folder, "a.xm"))
            r = run("--info", folder)
            self.assertEqual((r.returncode, r.stderr), (0, b""))
            out = r.stdout.decode()
            self.assertEqual(re.findall(r"^file: +(.*)$", out, re.M),
                             [os.path.join(folder, "a.xm"), os.path.join(folder, "b.MOD")])
            self.assertIn("title:        mod tune\n"
                          "format:       MOD (M.K.), 4 channels, 31 samples\n", out)
            self.assertIn("duration:     0:07.680 (368640 frames at 48 kHz)\n", out)
            # Whatever it is called.
            shutil.copy(song("tune.mod"), os.path.join(folder, "tune.xm"))
            r = run("--render", os.path.join(folder, "out.wav"), os.path.join(folder, "tune.xm"))
            self.assertEqual((r.returncode, r.stderr), (0, b""))
            self.assertEqual(len(read(os.path.join(folder, "out.wav"))) - 44, 360 * 1024 * 4)
        finally:
            shutil.rmtree(folder)


class SeveralFiles(unittest.TestCase):
    """Two good modules with a bad one between them: the bad one gets its
    line, the others are done, the exit status says something failed."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=SONGS)
        self.inputs = os.path.join(self.dir, "in")
        os.makedirs(self.inputs)
        for name, source in (("a.xm", "tune.xm"), ("b.XM", "cut_short.xm"), ("c.xm", "brief.xm")):
            shutil.copy(song(source), os.path.join(self.inputs, name))
        with open(os.path.join(self.inputs, "notes.txt"), "w") as f:
            f.write("not a module, and not taken from a folder\n")
        self.bad_line = "xmplay: %s: cut short inside the module header\n" % os.path.join(self.inputs, "b.XM")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_info_describes_each(self):
        r = run("--info", self.inputs)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), self.bad_line)
        files = re.findall(r"^file: +(.*)$", r.stdout.decode(), re.M)
        self.assertEqual(files, [os.path.join(self.inputs, n) for n in ("a.xm", "c.xm")])
        self.assertIn("\n\nfile:", r.stdout.decode(), "a blank line between modules")

    def test_render_writes_one_file_per_module_into_a_folder(self):
        out = os.path.join(self.dir, "out") + "/"
        r = run("--render", out, os.path.join(self.inputs, "a.xm"), os.path.join(self.inputs, "b.XM"),
                os.path.join(self.inputs, "c.xm"))
        self.assertEqual((r.returncode, r.stderr.decode()), (1, self.bad_line))
        self.assertEqual(sorted(os.listdir(out)), ["a.wav", "c.wav"])
        self.assertEqual(read(os.path.join(out, "a.wav"))[44:], read(song("tune.once.pcm"))[:TUNE_FIRST_PLAY * 4])
        r = run("--render", out, "--raw", "--seconds", "0.5", os.path.join(self.inputs, "a.xm"))
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(len(read(os.path.join(out, "a.raw"))), 24000 * 4)
        r = run("--render", out, os.path.join(self.inputs, "a.xm"))
        self.assertEqual(r.stderr.decode(), "xmplay: %sa.wav: exists already; give --force to replace it\n" % out)
        other = os.path.join(self.dir, "other")
        os.makedirs(other)
        shutil.copy(song("tune.xm"), os.path.join(other, "a.xm"))
        r = run("--render", out, "--force", os.path.join(self.inputs, "a.xm"), os.path.join(other, "a.xm"))
        self.assertEqual((r.returncode, r.stderr.decode()), (1, "xmplay: %sa.wav: is written already from another "
                                                                "module of the same name; render that one on its "
                                                                "own\n" % out))

    def test_play_goes_through_them(self):
        r = run(self.inputs, song("instant.xm"))
        self.assertEqual((r.returncode, r.stderr.decode()), (1, self.bad_line))
        headers = [line for line in r.stdout.decode().splitlines() if line.startswith("Playing")]
        self.assertEqual([re.sub(r":.*", "", h) for h in headers],
                         ["Playing %s (file %d of 4)" % (p, n) for p, n in (
                             (os.path.join(self.inputs, "a.xm"), 1), (os.path.join(self.inputs, "c.xm"), 3),
                             (song("instant.xm"), 4))])


def bpm_module(bpm):
    """The hostile-edge report's module: 64 rows of one note at speed 1, with
    `bpm` in its header."""
    header = (b"Extended Module: " + b"x" * 20 + b"\x1a" + b" " * 20 +
              struct.pack("<HI8H", 0x104, 276, 1, 0, 64, 1, 1, 1, 1, bpm) + bytes(256))
    pattern = struct.pack("<IBHH", 9, 0, 1, 320) + bytes([49, 1, 0, 0, 0]) * 64
    instrument = (struct.pack("<I22sBHI", 263, b"", 0, 1, 40) + bytes(230) +
                  struct.pack("<3IBbBBbB22s", 64, 0, 64, 64, 0, 1, 128, 0, 0, b"") + bytes(range(0, 256, 4)))
    return header + pattern + instrument


class HostileFiles(unittest.TestCase):
    """Files made to cost or mislead, each with what it must cost or
    produce. What a BPM costs in CPU shows in bench/bpm_cost."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=SONGS)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def test_table(self):
        cases = [
            ("a header BPM beyond 255 plays at 255", self.header_bpm_beyond_the_tempo_effect),
            ("an interrupted render into a file on standard output", self.interrupted_render_into_standard_output),
            ("standard output opened onto an input", self.standard_output_onto_an_input),
            ("a dangling symlink as the output", self.dangling_symlink_output),
            ("a module followed by an endless stream", self.oversized_standard_input),
            ("a file name with escape sequences", self.escape_sequence_name),
        ]
        for name, check in cases:
            with self.subTest(case=name):
                check()

    def header_bpm_beyond_the_tempo_effect(self):
        fastest = run("--render", "-", "--raw", "--seconds", "3", self.write("255.xm", bpm_module(255)))
        self.assertEqual((fastest.returncode, len(fastest.stdout)), (0, 3 * 48000 * 4))
        for bpm in (256, 4000, 65535):
            path = self.write("%d.xm" % bpm, bpm_module(bpm))
            r = run("--render", "-", "--raw", "--seconds", "3", path)
            # The render says what the load made up, as --info and play do.
            self.assertEqual((r.returncode, r.stderr.decode()),
                             (0, "xmplay: %s: warning: BPM %d in the header is above 255; played at 255\n" % (path, bpm)))
            self.assertEqual(r.stdout, fastest.stdout, "BPM %d sounds as 255" % bpm)
            info = run("--info", path).stdout.decode()
            self.assertIn("bpm:          255\n", info)
            self.assertIn("warning:      BPM %d in the header is above 255; played at 255\n" % bpm, info)

    def interrupted_render_into_standard_output(self):
        # What was rendered stays, under a header that says how much that is.
        looped = read(song("tune.looped.pcm"))
        for kind in ("wav", "flac") if ARGS.flac != "off" else ("wav",):
            out = self.path("interrupted." + kind)
            with open(out, "wb") as f:
                p = subprocess.Popen([ARGS.xmplay, "--render", "-", "--format", kind, "--seconds", "20000",
                                      song("tune.xm")], stdout=f, stderr=subprocess.PIPE)
                deadline = time.monotonic() + 30
                while os.path.getsize(out) < 44 + 100000 and time.monotonic() < deadline:
                    time.sleep(0.01)
                p.send_signal(signal.SIGINT)
                p.communicate(timeout=60)
            self.assertEqual(p.returncode, 128 + signal.SIGINT, kind)
            # The start only, here too: this process's size is what later cases' children start with.
            size = os.path.getsize(out)
            if kind == "wav":
                with open(out, "rb") as f:
                    samples = f.read(44 + len(looped))
                fields = wav_fields(samples)
                samples = samples[44:]
                self.assertLess(fields["data_size"], 20000 * 48000 * 4)
                self.assertEqual((fields["data_size"], fields["riff_size"]), (size - 44, size - 8))
            else:
                tested = subprocess.run(["flac", "--test", "--silent", out], capture_output=True, text=True)
                self.assertEqual((tested.returncode, tested.stderr), (0, ""), "flac --test")
                total = int(subprocess.run(["metaflac", "--show-total-samples", out], capture_output=True,
                                           check=True, text=True).stdout)
                self.assertLess(total, 20000 * 48000)
                samples = subprocess.run(["flac", "--decode", "--silent", "--stdout", "--force-raw-format",
                                          "--endian=little", "--sign=signed", "--until=%d" % min(total, len(looped) // 4),
                                          out], capture_output=True, check=True).stdout
            kept = min(len(samples), len(looped))
            self.assertEqual(samples[:kept], looped[:kept], kind)

    def standard_output_onto_an_input(self):
        # `xmplay --render - in.xm 1<> in.xm`: refused before anything is written.
        path = self.write("in.xm", read(song("tune.xm")))
        with open(path, "r+b") as f:
            r = subprocess.run([ARGS.xmplay, "--render", "-", path], stdout=f, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual((r.returncode, r.stderr.decode()),
                         (1, "xmplay: standard output: is an input module; redirect it to another file\n"))
        self.assertEqual(read(path), read(song("tune.xm")))

    def dangling_symlink_output(self):
        os.makedirs(self.path("other"))
        os.symlink("other/target.wav", self.path("out.wav"))
        r = run("--render", self.path("out.wav"), "--seconds", "0.5", song("tune.xm"))
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertTrue(os.path.islink(self.path("out.wav")), "the link stays")
        self.assertEqual(len(read(self.path("other/target.wav"))), 44 + 24000 * 4)
        # Into a folder that is missing: refused before anything is rendered.
        os.symlink("missing/target.wav", self.path("nowhere.wav"))
        r = run("--render", self.path("nowhere.wav"), "--force", song("tune.xm"))
        self.assertEqual((r.returncode, r.stderr.decode()), (1, "xmplay: %s: cannot create: No such file or "
                                                                "directory\n" % self.path("nowhere.wav")))
        self.assertTrue(os.path.islink(self.path("nowhere.wav")))

    def oversized_standard_input(self):
        # 256 MiB of zeros after the module: read no further than the module reaches.
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        p = subprocess.Popen([ARGS.xmplay, "--info", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env)
        fed = 0
        try:
            p.stdin.write(read(song("tune.xm")))
            zeros = bytes(1 << 20)
            while fed < 256:
                p.stdin.write(zeros)
                fed += 1
        except BrokenPipeError:
            pass
        try:
            p.stdin.close()
        except BrokenPipeError:
            pass
        with p.stdout, p.stderr:
            out, err = p.stdout.read(), p.stderr.read()
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual((p.returncode, err), (0, b""))
        self.assertEqual(out.decode().split("\n", 1)[1],
                         run("--info", song("tune.xm")).stdout.decode().split("\n", 1)[1])
        self.assertLess(fed, 256, "the stream is left unread")
        self.assertLess(usage.ru_maxrss, 64 << 10, "kilobytes at most")

    def escape_sequence_name(self):
        name = self.path("esc\x1b[31mRED\n\x9b.xm")
        shown = self.path("esc\\x1b[31mRED\\n\\xc2\\x9b.xm")
        shutil.copy(song("tune.xm"), name)
        info = run("--info", name)
        self.assertEqual(info.stdout.decode().splitlines()[0], "file:         " + shown)
        played = run(name)
        self.assertTrue(played.stdout.decode().startswith("Playing %s: " % shown), played.stdout)
        missing = run("--render", self.path("o\rut.wav"), name + "x")
        self.assertEqual(missing.stderr.decode(), "xmplay: %sx: cannot open: No such file or directory\n" % shown)
        bad = run("--render", self.path("o\rut.wav"), "--seconds", "x\x1b", name)
        self.assertIn("not 'x\\x1b'", bad.stderr.decode())
        for r in (info, played, missing, bad):
            self.assertNotIn(b"\x1b", r.stdout + r.stderr)


class Terminal:
    """xmplay on a pseudo-terminal: keys in, the latest status line out."""

    def __init__(self, *args, argv=None, columns=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ["SDL_AUDIODRIVER"] = "dummy"
            argv = argv or [ARGS.xmplay, *args]
            os.execv(argv[0], argv)
        if columns:
            fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        self.output = b""

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.02)
            if ready:
                try:
                    self.output += os.read(self.fd, 65536)
                except OSError:
                    return

    def status(self):
        return self.output.decode(errors="replace").split("\r")[-1].replace("\x1b[K", "")

    def wait_for(self, pattern, seconds=4):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump(0.05)
            if re.search(pattern, self.status()):
                return self.status()
        raise AssertionError("no status line matching %r; last: %r" % (pattern, self.status()))

    def key(self, data):
        os.write(self.fd, data)

    def exit_status(self, seconds=4):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        raise AssertionError("xmplay did not exit")


def row_and_time(status):
    m = re.search(r"order (\d\d)/\d\d  row (\d\d)  (\d+:\d\d)", status)
    return m.groups()


class Keys(unittest.TestCase):
    def test_pause_resume_volume_jump_and_quit(self):
        t = Terminal(song("long.xm"))
        t.wait_for(r"order 00/04  row 0[2-9].*vol 25  L #+-* R #+-*  \"long\"")
        t.key(b" ")
        paused = t.wait_for(r"paused")
        t.pump(0.6)
        self.assertEqual(row_and_time(t.status()), row_and_time(paused), "the song stands still while paused")
        t.key(b" ")
        t.wait_for(r"^order 00/04  row \d\d  \d:\d\d / 0:30  vol")
        t.pump(0.5)
        self.assertNotEqual(row_and_time(t.status()), row_and_time(paused), "it moves on after resuming")
        t.key(b"-")
        t.wait_for(r"vol 24")
        t.key(b"--")
        t.wait_for(r"vol 22")
        t.key(b"+++++")
        t.wait_for(r"vol 25")
        # Each order lasts 7.68 s; the clock shows where in the song the jump lands.
        t.key(b"\x1b[C")
        t.wait_for(r"order 01/04  row 0\d  0:0[78] / 0:30")
        t.key(b"\x1b[C\x1b[C")
        t.wait_for(r"order 03/04  row 0\d  0:2[34] / 0:30")
        t.key(b"\x1b[D")
        t.wait_for(r"order 02/04  row 0\d  0:1[56] / 0:30")
        t.key(b"q")
        self.assertEqual(t.exit_status(), 0)

    def test_seek_moves_the_clock_and_the_song_by_ten_seconds(self):
        t = Terminal(song("long.xm"))
        t.wait_for(r"order 00/04  row \d\d  0:0[0-2] / 0:30")
        # 7.68 s an order: 10 s on is in order 1.
        t.key(b".")
        t.wait_for(r"order 01/04  row \d\d  0:1[0-3] / 0:30")
        t.key(b"\x1b[1;2C")
        t.wait_for(r"order 02/04  row \d\d  0:2[0-3] / 0:30")
        t.key(b",,")
        t.wait_for(r"order 00/04  row \d\d  0:0[0-3] / 0:30")
        t.key(b"q")
        self.assertEqual(t.exit_status(), 0)

    def test_next_and_previous_file(self):
        t = Terminal(song("long.xm"), song("tune.xm"), song("long.xm"))
        t.wait_for(r"file 1 of 3")
        for key, number in ((b"n", 2), (b"\x1b[1;2B", 3), (b"p", 2), (b"\x1b[1;2A", 1), (b"p", 1)):
            t.key(key)
            t.wait_for(r"file %d of 3" % number)
        t.key(b"q")
        self.assertEqual(t.exit_status(), 0)

    def test_ctrl_z_gives_the_terminal_back_and_fg_takes_it_again(self):
        t = Terminal("--loop", song("long.xm"))
        t.wait_for(r"order 00/04  row \d\d")
        slave = os.open(os.readlink("/proc/%d/fd/0" % t.pid), os.O_RDWR | os.O_NOCTTY)
        try:
            def canonical():
                return bool(termios.tcgetattr(slave)[3] & termios.ICANON)

            def becomes(wanted, why):
                end = time.monotonic() + 5
                while canonical() != wanted and time.monotonic() < end:
                    t.pump(0.02)
                self.assertEqual(canonical(), wanted, why)
            becomes(False, "keys are read one at a time while playing")
            os.kill(t.pid, signal.SIGTSTP)
            becomes(True, "the shell gets the terminal as it was")
            os.kill(t.pid, signal.SIGCONT)
            becomes(False, "raw again after fg")
            t.key(b" ")
            t.wait_for(r"paused")
        finally:
            os.close(slave)
        t.key(b"q")
        self.assertEqual(t.exit_status(), 0)

    def test_number_keys_mute_channels(self):
        t = Terminal("--mute", "3", song("long.xm"))
        t.wait_for(r"vol 25  mute 3  L ")
        t.key(b"2")
        t.wait_for(r"vol 25  mute 2,3  L ")
        t.key(b"4")
        t.wait_for(r"vol 25  mute 2-4  L ")
        t.key(b"1")
        t.wait_for(r"vol 25  mute 1-4  L -+ R -+")
        t.key(b"32410")
        t.wait_for(r"vol 25  L #")
        t.key(b"q")
        self.assertEqual(t.exit_status(), 0)

    def test_escape_quits_and_start_order(self):
        t = Terminal("--start-order", "2", "--volume", "7", "--loop", song("long.xm"))
        t.wait_for(r"order 02/04  row \d\d  0:(1[5-9]|2\d) / 0:30  loop  vol 7 ")
        t.key(b"\x1b")
        self.assertEqual(t.exit_status(), 0)


def leading_silence(frames):
    start = 0
    while frames[start:start + 4] == b"\0\0\0\0":
        start += 4
    return start


class PlayedEqualsRendered(unittest.TestCase):
    def test_the_device_gets_the_render_then_silence(self):
        # SDL's disk driver stands in for the sound card, at its real pace.
        # Between its opening and its start SDL may write a few callbacks of
        # silence of its own; anything of the player's 16-block pre-render
        # (16,384 frames) before the song is a fault.
        for args, name in (([], "endless.xm"), ([], "tune.xm"), (["--loop", "2"], "tune.xm"),
                           (["--loop", "3"], "endless.xm"), (["--start-order", "1"], "tune.xm")):
            with self.subTest(args=args, song=name), tempfile.TemporaryDirectory() as tmp:
                device = os.path.join(tmp, "device.raw")
                r = run(*args, song(name), env_extra={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": device})
                self.assertEqual(r.returncode, 0, r.stderr)
                rendered = run("--render", "-", "--raw", *args, song(name)).stdout
                played = read(device)
                device_lead = leading_silence(played) - leading_silence(rendered)
                self.assertGreaterEqual(device_lead, 0)
                self.assertLess(device_lead, 16384 * 4, "silence before the song")
                played = played[device_lead:]
                self.assertGreater(len(rendered), 0)
                self.assertEqual(played[:len(rendered)], rendered)
                self.assertEqual(played[len(rendered):].count(0), len(played) - len(rendered), "silence after the end")


class Signals(unittest.TestCase):
    def render_to_pipe(self, ignored=()):
        def ignore():
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)
        return subprocess.Popen([ARGS.xmplay, "--render", "-", "--raw", "--seconds", "30", song("tune.xm")],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=ignore)

    def test_a_hangup_ignored_from_the_start_stays_ignored(self):
        with self.render_to_pipe(ignored=[signal.SIGHUP]) as p:  # as nohup starts it
            data = p.stdout.read(65536)  # under way, its own handlers set up
            os.kill(p.pid, signal.SIGHUP)
            data += p.stdout.read()
            self.assertEqual(p.wait(), 0, p.stderr.read())
        self.assertEqual(len(data), 30 * 48000 * 4)

    def test_a_closed_pipe_ends_a_render_quietly(self):
        for ignored, status in (((), -signal.SIGPIPE), ((signal.SIGPIPE,), 128 + signal.SIGPIPE)):
            with self.subTest(ignored=ignored):
                with self.render_to_pipe(ignored) as p:
                    p.stdout.read(1000)
                    p.stdout.close()
                    self.assertEqual(p.wait(), status)
                    self.assertEqual(p.stderr.read(), b"")

    def test_ctrl_z_and_fg_under_a_wrapper_script(self):
        with tempfile.TemporaryDirectory() as tmp:
            wrapper = os.path.join(tmp, "wrapper")
            with open(wrapper, "w") as f:
                f.write('#!/bin/bash\necho "wrapper $$"\n"$@"\n')
            os.chmod(wrapper, 0o755)
            t = Terminal(argv=["/bin/bash", "--norc", "--noprofile", "-i"])
            t.key(("%s %s --loop %s\n" % (wrapper, ARGS.xmplay, song("long.xm"))).encode())
            t.wait_for(r"order 00/04  row \d\d")
            wrapper_pid = int(re.search(rb"wrapper (\d+)", t.output).group(1))
            with open("/proc/%d/task/%d/children" % (wrapper_pid, wrapper_pid)) as f:
                xmplay_pid = int(f.read().split()[0])

            def state():
                with open("/proc/%d/stat" % xmplay_pid) as f:
                    return f.read().rsplit(")", 1)[1].split()[0]
            # Ctrl-Z, then the order a busy machine may give it: the shell
            # takes the terminal back (the wrapper is stopped) before xmplay
            # handles its SIGTSTP.
            for round in ("ctrl-z", "late"):
                if round == "ctrl-z":
                    t.key(b"\x1a")
                else:
                    os.kill(wrapper_pid, signal.SIGSTOP)
                    end = time.monotonic() + 5
                    while b"Stopped" not in t.output and time.monotonic() < end:
                        t.pump(0.02)
                    os.kill(xmplay_pid, signal.SIGTSTP)
                end = time.monotonic() + 5
                while (state() != "T" or b"Stopped" not in t.output) and time.monotonic() < end:
                    t.pump(0.02)
                self.assertEqual(state(), "T", "stopped, %s" % round)
                t.output = b""
                t.key(b"fg\n")
                t.wait_for(r"order 00/04  row \d\d")
                t.pump(0.3)
                self.assertNotEqual(state(), "T", "running after fg, %s" % round)
            t.key(b" ")
            t.wait_for(r"paused")  # keys are read, not echoed
            t.key(b"q")
            t.pump(0.5)
            t.key(b"exit\n")
            self.assertEqual(t.exit_status(), 0)


class StatusLine(unittest.TestCase):
    def test_a_narrow_terminal_drops_whole_fields(self):
        t = Terminal(song("long.xm"), columns=40)
        t.wait_for(r"^order 00/04  row \d\d  0:0\d / 0:30$")
        t.key(b" ")
        t.wait_for(r"^0:0\d / 0:30  paused  \"long\"$")
        t.key(b"q")
        self.assertEqual(t.exit_status(), 0)


def main():
    global ARGS, SONGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--xmplay", required=True)
    parser.add_argument("--songs", required=True, help="the xmplay_test_songs executable")
    parser.add_argument("--demo-module", required=True)
    parser.add_argument("--flac", choices=["on", "off"], required=True, help="whether xmplay was built with FLAC")
    ARGS, rest = parser.parse_known_args()
    SONGS = tempfile.mkdtemp(prefix="xmplay_test_")
    try:
        subprocess.run([ARGS.songs, SONGS], check=True)
        program = unittest.main(argv=[sys.argv[0], *rest], exit=False)
        return 0 if program.result.wasSuccessful() else 1
    finally:
        shutil.rmtree(SONGS)


if __name__ == "__main__":
    sys.exit(main())
