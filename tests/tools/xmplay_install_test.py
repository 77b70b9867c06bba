#!/usr/bin/env python3
"""Installs the build into a temporary prefix and checks what a user gets:
the two programs, the headers, the shared and static player libraries, and
a C program built against them through pkg-config (shared) and through the
CMake package (static)."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
PREFIX = None
EXPECTED_OUTPUT = 'title "Merry Xmas medley", 4 channels, 48000 frames, sound, written by "FastTracker v2.00   "\n'


def sanitizer_flags():
    return ["-fsanitize=" + ARGS.sanitize] if ARGS.sanitize else []


class Installed(unittest.TestCase):
    def test_files_are_in_place(self):
        for path in ["bin/xmas-demo", "bin/xmplay", "lib/xmplay/xmplay-audio.so", "share/man/man1/xmplay.1", "share/man/man6/xmas-demo.6",
                     "include/xmplayer.h", "include/xmplayer_render.h",
                     "lib/libxmplayer.a", "lib/libxmplayer.so", "lib/pkgconfig/xmplayer.pc",
                     "lib/libxmplayer-render.a", "lib/libxmplayer-render.so", "lib/pkgconfig/xmplayer-render.pc",
                     "lib/cmake/xmplayer/xmplayerConfig.cmake"]:
            with self.subTest(path=path):
                self.assertTrue(os.path.exists(os.path.join(PREFIX, path)))
        r = subprocess.run([os.path.join(PREFIX, "bin/xmplay"), "--version"], capture_output=True)
        self.assertEqual(r.returncode, 0)

    def test_xmplay_renders_without_sdl_and_finds_its_audio_module_to_play(self):
        xmplay = os.path.join(PREFIX, "bin/xmplay")
        r = subprocess.run(["ldd", xmplay], capture_output=True, text=True)
        self.assertNotIn("SDL", r.stdout)
        # A driver that does not exist: the audio module was found and SDL asked.
        r = subprocess.run([xmplay, ARGS.demo_module], capture_output=True, text=True, stdin=subprocess.DEVNULL,
                           env=dict(os.environ, SDL_AUDIODRIVER="no-such-driver"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("no audio device (Audio target 'no-such-driver' not available)", r.stderr)

    def test_shared_library_exports_only_the_interface(self):
        r = subprocess.run(["nm", "-D", "--defined-only", os.path.join(PREFIX, "lib/libxmplayer.so")],
                           capture_output=True, check=True, text=True)
        names = [line.split()[-1] for line in r.stdout.splitlines() if line.strip()]
        self.assertIn("player_play", names)
        self.assertIn("player_render_frames", names)
        self.assertEqual([n for n in names if not n.startswith("player_")], [])

    def test_render_library_needs_no_sdl(self):
        library = os.path.join(PREFIX, "lib/libxmplayer-render.so")
        r = subprocess.run(["readelf", "-d", library], capture_output=True, check=True, text=True)
        self.assertNotIn("SDL", r.stdout)
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(PREFIX, "lib/pkgconfig"))
        for static in ([], ["--static"]):
            flags = subprocess.run(["pkg-config", *static, "--cflags", "--libs", "xmplayer-render"], env=env,
                                   capture_output=True, check=True, text=True).stdout
            self.assertNotIn("SDL", flags.upper())
        version = subprocess.run(["pkg-config", "--modversion", "xmplayer-render"], env=env, capture_output=True,
                                 check=True, text=True).stdout.strip()
        with open(os.path.join(PREFIX, "include/xmplayer.h")) as header:
            text = header.read()
        parts = [text.split("#define XMPLAYER_VERSION_%s " % p)[1].split()[0] for p in ("MAJOR", "MINOR", "PATCH")]
        self.assertEqual(version, ".".join(parts))
        # The test program uses the render interface only.
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "xmplayer-render"], env=env, capture_output=True,
                               check=True, text=True).stdout.split()
        program = os.path.join(PREFIX, "render_program")
        subprocess.run(["cc", "-std=c11", "-Wall", "-Wextra", "-Werror", "-DRENDER_ONLY", *sanitizer_flags(),
                        ARGS.program, "-o", program, *flags], check=True)
        r = subprocess.run(["ldd", program], capture_output=True, text=True,
                           env=dict(os.environ, LD_LIBRARY_PATH=os.path.join(PREFIX, "lib")))
        self.assertIn("libxmplayer-render", r.stdout)
        self.assertNotIn("SDL", r.stdout)
        r = subprocess.run([program, ARGS.demo_module], capture_output=True, text=True,
                           env=dict(os.environ, LD_LIBRARY_PATH=os.path.join(PREFIX, "lib")))
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(r.stdout, EXPECTED_OUTPUT)

    def test_c_program_through_pkg_config(self):
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(PREFIX, "lib/pkgconfig"))
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "xmplayer"], env=env, capture_output=True,
                               check=True, text=True).stdout.split()
        program = os.path.join(PREFIX, "user_program")
        subprocess.run(["cc", "-std=c11", "-Wall", "-Wextra", "-Werror", *sanitizer_flags(), ARGS.program, "-o",
                        program, *flags], check=True)
        r = subprocess.run([program, ARGS.demo_module], capture_output=True, text=True,
                           env=dict(os.environ, LD_LIBRARY_PATH=os.path.join(PREFIX, "lib")))
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(r.stdout, EXPECTED_OUTPUT)

    def test_c_program_through_the_cmake_package_static(self):
        source = os.path.join(PREFIX, "user_project")
        os.makedirs(source)
        shutil.copy(ARGS.program, os.path.join(source, "main.c"))
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.25)\n"
                    "project(user_program C)\n"
                    "find_package(xmplayer 1 REQUIRED)\n"
                    "add_executable(user_program main.c)\n"
                    "target_link_libraries(user_program PRIVATE xmplayer::xmplayer_static)\n")
        build = os.path.join(source, "build")
        sanitize = " ".join(sanitizer_flags())
        subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + PREFIX,
                        "-DCMAKE_C_FLAGS=" + sanitize, "-DCMAKE_EXE_LINKER_FLAGS=" + sanitize],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build], check=True, stdout=subprocess.DEVNULL)
        program = os.path.join(build, "user_program")
        r = subprocess.run(["ldd", program], capture_output=True, text=True)
        self.assertNotIn("libxmplayer", r.stdout, "linked statically")
        r = subprocess.run([program, ARGS.demo_module], capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(r.stdout, EXPECTED_OUTPUT)


def main():
    global ARGS, PREFIX
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--demo-module", required=True)
    parser.add_argument("--sanitize", default="")
    ARGS, rest = parser.parse_known_args()
    PREFIX = tempfile.mkdtemp(prefix="xmplay_install_")
    try:
        subprocess.run(["cmake", "--install", ARGS.build_dir, "--prefix", PREFIX], check=True,
                       stdout=subprocess.DEVNULL)
        program = unittest.main(argv=[sys.argv[0], *rest], exit=False)
        return 0 if program.result.wasSuccessful() else 1
    finally:
        shutil.rmtree(PREFIX)


if __name__ == "__main__":
    sys.exit(main())
