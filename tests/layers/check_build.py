#!/usr/bin/env python3
"""Fails when an object of a layer's library read a file of a layer above its own, or Qt
outside the window's layers, by the compiler's own record of what it read.

Usage: check_build.py SOURCE_DIR BUILD_DIR MAKE_PROGRAM

With Ninja the record is `ninja -t deps`; with Makefiles it is the .o.d file beside each object.
Every layer must have objects in the record, so that a build that was not made, or a record that
was not kept, fails instead of passing unseen.
"""

import glob
import os
import subprocess
import sys

from layer_rule import ALLOWED, object_layer, parse_make_deps, parse_ninja_deps, violations


def recorded_deps(build_dir, make_program):
    if os.path.exists(os.path.join(build_dir, "build.ninja")):
        text = subprocess.run([make_program, "-C", build_dir, "-t", "deps"], check=True,
                              capture_output=True, text=True).stdout
        return parse_ninja_deps(text)
    deps = {}
    for depfile in glob.glob(os.path.join(build_dir, "**", "*.o.d"), recursive=True):
        with open(depfile) as file:
            deps[os.path.relpath(depfile[:-2], build_dir)] = parse_make_deps(file.read())
    return deps


def main():
    source_dir, build_dir, make_program = sys.argv[1:4]
    checked = set()
    status = 0
    for obj, files in sorted(recorded_deps(build_dir, make_program).items()):
        layer = object_layer(obj)
        if layer is None:
            continue
        checked.add(layer)
        paths = [os.path.join(build_dir, name) for name in files]
        for path, who in violations(layer, paths, [source_dir], [build_dir]):
            print(f"{obj}: {layer} read {os.path.realpath(path)}, which is {who}'s",
                  file=sys.stderr)
            status = 1
    for layer in sorted(set(ALLOWED) - checked):
        print(f"no object of {layer} in the build's dependency record", file=sys.stderr)
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
