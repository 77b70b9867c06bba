#!/usr/bin/env python3
"""scripts/setup-deps packages installs every package that debian/control builds with."""
import re
import subprocess
import sys
import unittest

CONTROL = None
SETUP_DEPS = None


def build_depends(control_text):
    """The package names of the source stanza's Build-Depends, alternatives, versions and profiles left out."""
    source = control_text.split("\n\n", 1)[0]
    match = re.search(r"^Build-Depends:(.*(?:\n[ \t].*)*)", source, re.MULTILINE)
    if not match:
        return set()
    names = set()
    for relation in match.group(1).split(","):
        for alternative in relation.split("|"):
            name = re.sub(r"\(.*?\)|\[.*?\]|<.*?>", "", alternative).strip()
            if name:
                names.add(name)
    return names


def debhelper_package(name):
    # debhelper-compat is a virtual package that debhelper provides.
    return "debhelper" if name == "debhelper-compat" else name


class BuildDepends(unittest.TestCase):
    def test_parses_continuation_lines_versions_and_profiles(self):
        text = ("Source: x\nBuild-Depends: debhelper-compat (= 13),\n cmake (>= 3.25), flac <!nocheck>,\n"
                " a | b [amd64]\nStandards-Version: 4\n\nPackage: y\nBuild-Depends: not-this\n")
        self.assertEqual(build_depends(text), {"debhelper-compat", "cmake", "flac", "a", "b"})

    def test_setup_deps_packages_installs_every_build_dependency(self):
        with open(CONTROL) as f:
            wanted = {debhelper_package(name) for name in build_depends(f.read())}
        self.assertIn("cmake", wanted)
        listed = subprocess.run([SETUP_DEPS, "--list", "packages"], check=True, capture_output=True,
                                text=True).stdout.split()
        self.assertEqual(sorted(wanted - set(listed)), [],
                         "Build-Depends that scripts/setup-deps packages does not install")


if __name__ == "__main__":
    CONTROL, SETUP_DEPS = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
