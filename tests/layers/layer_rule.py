"""The layer rule, checked on the files the compiler actually read.

Every header a compilation read is named by the compiler's dependency output, however the
include was spelt (a relative path, odd spacing, a header in a subfolder) and wherever the file
came from (a generated one in the build folder, a system header). Each such file is given the
layer it belongs to, and a layer may read only its own files and those of the layers it uses.
"""

import os

# Each layer and what its files may read besides their own: the layers below it, the build
# settings (the generated build_config.h) and Qt, which only the window's layers may use.
ALLOWED = {
    "platform": {"config"},
    "platform/qt": {"platform", "config", "Qt"},
    "feed": {"platform", "config"},
    "odds": {"platform", "config"},
    "history": {"odds", "platform", "config"},
    "board": {"history", "odds", "feed", "platform", "config"},
    "links": {"config"},
    "app": {"board", "history", "odds", "feed", "links", "platform/qt", "platform", "config", "Qt"},
    "cli": {"app", "board", "history", "odds", "feed", "links", "platform/qt", "platform", "config", "Qt"},
}

# The longest first, so that platform/qt is found before platform.
LAYERS = sorted(ALLOWED, key=len, reverse=True)


def _within(path, root):
    return os.path.commonpath([path, root]) == root


def layer_in(relative):
    """The layer a path relative to a source or build root lies in, or None."""
    for layer in LAYERS:
        if relative == layer or relative.startswith(layer + "/"):
            return layer
    return None


def owner(path, source_roots, build_roots):
    """Who a file read by the compiler belongs to: a layer, "config", "Qt", "system", or
    "outside" for any other file of the project or the build, which no layer may read."""
    real = os.path.realpath(path)
    if real.startswith("/usr/") and "/qt6/" in real:
        return "Qt"
    # The build folder first: it may lie inside the source folder.
    for root in build_roots:
        root = os.path.realpath(root)
        if _within(real, root):
            relative = os.path.relpath(real, root)
            if relative.startswith("generated/"):
                return "config"
            # What a layer's build generates (Qt's moc output, the resource list) is the layer's.
            return layer_in(relative) or "outside"
    for root in source_roots:
        root = os.path.realpath(root)
        if _within(real, root):
            return layer_in(os.path.relpath(real, root)) or "outside"
    return "system"


def violations(layer, files, source_roots, build_roots):
    """Each file of `files` that a compilation of `layer` may not read, with its owner."""
    found = []
    for path in files:
        who = owner(path, source_roots, build_roots)
        if who not in ("system", layer) and who not in ALLOWED[layer]:
            found.append((path, who))
    return found


def object_layer(object_path):
    """The layer an object of the build belongs to, from the folder of its target:
    "app/CMakeFiles/brenlow_app.dir/main_window.cpp.o" is app's. None for the tests, tools and
    benchmarks, which are no layer."""
    folder, marker, _ = object_path.partition("/CMakeFiles/")
    if not marker:
        return None
    return folder if folder in ALLOWED else None


def parse_ninja_deps(text):
    """{object: [files read]} from the output of `ninja -t deps`."""
    deps = {}
    current = None
    for line in text.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = line.split(":", 1)[0]
            deps[current] = []
        elif current is not None:
            deps[current].append(line.strip())
    return deps


def parse_make_deps(text):
    """The files named by a make-style dependency file, as the compiler's -M options write it."""
    body = text.replace("\\\n", " ")
    _, _, files = body.partition(": ")
    return [name.replace("\\ ", " ") for name in files.split()]
