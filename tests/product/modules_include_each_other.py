#!/usr/bin/env python3
"""Lists the pairs of modules that include each other, and fails when there is one.

A module is a header and its implementation (x.h and x.cc). Two modules include each
other when a file of the one includes the other's header and a file of the other
includes the first's: then neither can be read, built or tested without the other.
Headers are named from src/ (the layers) or from the repository root (sim/, tests/).
Usage: modules_include_each_other.py SOURCE_DIR
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)\.h"', re.MULTILINE)
TREES = ("src", "sim", "tests", "bench", "fuzz")
# The check's own sample of a loop, which only its self-test reads.
FIXTURE = os.path.join("tests", "product", "include_loop_fixture")


def module_includes(source_dir):
    """Maps each module (its path from SOURCE_DIR, no extension) to the modules it
    includes."""
    includes = {}
    for tree in TREES:
        for root, folders, files in os.walk(os.path.join(source_dir, tree)):
            if os.path.relpath(root, source_dir) == os.path.dirname(FIXTURE):
                folders[:] = [f for f in folders if f != os.path.basename(FIXTURE)]
            for name in files:
                if not name.endswith((".h", ".cc")):
                    continue
                path = os.path.join(root, name)
                module = os.path.relpath(path, source_dir).rsplit(".", 1)[0]
                with open(path, encoding="utf-8", errors="replace") as source:
                    for header in INCLUDE.findall(source.read()):
                        for base in ("src", ""):
                            if os.path.exists(os.path.join(source_dir, base, header + ".h")):
                                includes.setdefault(module, set()).add(
                                    os.path.normpath(os.path.join(base, header)))
                                break
    return includes


def main():
    if len(sys.argv) != 2 or not os.path.isdir(os.path.join(sys.argv[1], "src")):
        print("usage: modules_include_each_other.py SOURCE_DIR (with a src/ folder)")
        return 2
    includes = module_includes(sys.argv[1])
    pairs = sorted({tuple(sorted((a, b))) for a, bs in includes.items() for b in bs
                    if b != a and a in includes.get(b, set())})
    for a, b in pairs:
        print(f"FAIL: {a} and {b} include each other")
    if not pairs:
        print(f"no two of {len(includes)} modules include each other")
    return 1 if pairs else 0


if __name__ == "__main__":
    sys.exit(main())
