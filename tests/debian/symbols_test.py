#!/usr/bin/env python3
"""Checks that debian/libxmplayer1.symbols lists exactly the functions that the
built shared libraries export, so that a function added to or removed from
the C interface shows here, in the normal test run, and not only when the
Debian packages are built.

usage: symbols_test.py <symbols file> <shared library>..."""
import re
import subprocess
import sys


def listed_symbols(path):
    """{soname: {symbol name}} from a dpkg symbols file."""
    listed = {}
    current = None
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith(("#", "*", "|")):
                continue
            if not line[0].isspace():
                current = listed.setdefault(line.split()[0], set())
            elif current is None:
                raise SystemExit(f"{path}: a symbol before the first library line")
            else:
                current.add(line.split()[0].split("@")[0])
    return listed


def soname(library):
    dynamic = subprocess.run(["readelf", "-d", library], capture_output=True, check=True, text=True).stdout
    found = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", dynamic)
    if not found:
        raise SystemExit(f"{library}: no SONAME")
    return found.group(1)


def exported_symbols(library):
    table = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, check=True,
                           text=True).stdout
    return {line.split()[-1] for line in table.splitlines() if line.strip()}


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    symbols_file, libraries = sys.argv[1], sys.argv[2:]
    listed = listed_symbols(symbols_file)
    failed = False
    for library in libraries:
        name = soname(library)
        exported = exported_symbols(library)
        wanted = listed.pop(name, None)
        if wanted is None:
            print(f"{symbols_file}: no section for {name}")
            failed = True
            continue
        for symbol in sorted(exported - wanted):
            print(f"{name} exports {symbol}, which {symbols_file} does not list; add under {name}:\n"
                  f" {symbol}@Base <the upstream version that first has it>")
            failed = True
        for symbol in sorted(wanted - exported):
            print(f"{name} no longer exports {symbol}, which {symbols_file} lists: "
                  f"removing a function breaks the ABI of {name}")
            failed = True
    for name in sorted(listed):
        print(f"{symbols_file} lists {name}, which was not checked")
        failed = True
    if not failed:
        print(f"{symbols_file}: every exported function listed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
