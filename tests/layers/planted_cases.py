#!/usr/bin/env python3
"""The layer fence on planted files: each row plants a file or two in a copy of the source tree
that links to the real one, has the compiler read it as the build would, and checks the outcome.

Every planted violation must be refused twice: with the flags of its own layer's library, where
the compiler itself may already refuse it (each library sees only the folders it may use), and
with the window's flags, which see every layer and Qt, where only the fence is left to refuse it
from what the compiler read. A row that passes must pass both ways.

Usage: planted_cases.py SOURCE_DIR BUILD_DIR
"""

import json
import os
import shlex
import subprocess
import sys
import tempfile

from layer_rule import parse_make_deps, violations

REFUSED, PASSES = "refused", "passes"

# name, layer, planted source files, planted generated files (in the build folder), expected
CASES = [
    ("relative_include", "odds",
     {"odds/planted.cpp": '#include "../app/user_event.h"\n'}, {}, REFUSED),
    ("relative_include_of_the_board", "odds",
     {"odds/planted.cpp": '#include "../board/odds_board.h"\n'}, {}, REFUSED),
    ("odd_spacing", "odds",
     {"odds/planted.cpp": '#  include   "board/update.h"\n'}, {}, REFUSED),
    ("header_in_a_subfolder", "odds",
     {"odds/planted.cpp": '#include "detail/planted.h"\n',
      "odds/detail/planted.h": '#include "feed/download_file.h"\n'}, {}, REFUSED),
    ("source_in_a_subfolder", "feed",
     {"feed/detail/planted.cpp": '#include "../../board/update.h"\n'}, {}, REFUSED),
    ("qt_below_the_window", "feed",
     {"feed/planted.cpp": "#include <QString>\n"}, {}, REFUSED),
    ("qt_side_of_the_platform_in_the_platform", "platform",
     {"platform/planted.cpp": '#include "qt/shown_text.h"\n'}, {}, REFUSED),
    ("platform_above_itself", "platform",
     {"platform/planted.cpp": '#include "odds/sports.h"\n'}, {}, REFUSED),
    ("board_reads_the_links_above_it", "board",
     {"board/planted.cpp": '#include "links/links.h"\n'}, {}, REFUSED),
    ("project_file_of_no_layer", "odds",
     {"odds/planted.cpp": '#include "../tests/support/temp_dir.h"\n'}, {}, REFUSED),
    ("generated_file_of_the_window", "links",
     {"links/planted.cpp": '#include "planted_generated.h"\n'},
     {"app/planted_generated.h": "inline constexpr int Planted = 1;\n"}, REFUSED),
    ("board_uses_odds_and_feed", "board",
     {"board/planted.cpp": '#include "odds/sports.h"\n#include "feed/download_file.h"\n'}, {},
     PASSES),
    ("build_settings_everywhere", "links",
     {"links/planted.cpp": '#include "build_config.h"\n'}, {}, PASSES),
    ("window_uses_qt_and_the_board", "app",
     {"app/planted.cpp": '#include <QWidget>\n#include "board/odds_board.h"\n'}, {}, PASSES),
    ("qt_side_uses_the_platform", "platform/qt",
     {"platform/qt/planted.cpp": '#include "platform/errors.h"\n#include <QString>\n'}, {},
     PASSES),
]


def compile_flags(build_dir, layer):
    """The compiler and flags of an object of `layer`'s library, without its input, output and
    dependency file, and the folder the build runs it in."""
    with open(os.path.join(build_dir, "compile_commands.json")) as file:
        commands = json.load(file)
    for entry in commands:
        words = shlex.split(entry["command"])
        output = words[words.index("-o") + 1] if "-o" in words else ""
        if output.startswith(layer + "/CMakeFiles/") and "_autogen" not in output:
            flags, skip = [], False
            for word in words[1:]:
                if skip:
                    skip = False
                elif word in ("-o", "-c", "-MT", "-MF"):
                    skip = True
                elif word != "-MD":
                    flags.append(word)
            return [words[0]] + flags, entry["directory"]
    raise SystemExit(f"no compile command of {layer} in {build_dir}")


def plant(mirror, source_dir, relative, text):
    """Writes a file into the mirror, turning each folder on its way from a link to the real
    folder into a folder of links, so that the real files stay in reach beside the planted."""
    here, real = mirror, source_dir
    for part in relative.split("/")[:-1]:
        here, real = os.path.join(here, part), os.path.join(real, part)
        if os.path.islink(here):
            os.unlink(here)
        if not os.path.isdir(here):
            os.mkdir(here)
            if os.path.isdir(real):
                for entry in os.listdir(real):
                    os.symlink(os.path.join(real, entry), os.path.join(here, entry))
    with open(os.path.join(mirror, relative), "w") as file:
        file.write(text)


def outcome(case, flags_layer, source_dir, build_dir):
    """REFUSED or PASSES for one case compiled with `flags_layer`'s flags, and why."""
    _, layer, sources, generated, _ = case
    with tempfile.TemporaryDirectory() as work:
        mirror = os.path.join(work, "source")
        os.mkdir(mirror)
        for entry in os.listdir(source_dir):
            os.symlink(os.path.join(source_dir, entry), os.path.join(mirror, entry))
        for relative, text in sources.items():
            plant(mirror, source_dir, relative, text)
        planted_build = os.path.join(work, "build")
        generated_dirs = []
        for relative, text in generated.items():
            path = os.path.join(planted_build, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as file:
                file.write(text)
            generated_dirs.append("-I" + os.path.dirname(path))
        compiled = next(name for name in sources if name.endswith(".cpp"))
        depfile = os.path.join(work, "planted.d")
        flags, directory = compile_flags(build_dir, flags_layer)
        run = subprocess.run(flags + generated_dirs + ["-M", "-MF", depfile,
                                                       os.path.join(mirror, compiled)],
                             cwd=directory, capture_output=True, text=True)
        if run.returncode != 0:
            first = run.stderr.strip().splitlines()[:1]
            return REFUSED, "by the compiler: " + (first[0] if first else "")
        with open(depfile) as file:
            files = [os.path.join(directory, name) for name in parse_make_deps(file.read())]
        found = violations(layer, files, [mirror, source_dir], [planted_build, build_dir])
        if found:
            return REFUSED, "by the fence: " + ", ".join(f"{path} is {who}'s"
                                                          for path, who in found)
        return PASSES, ""


def main():
    source_dir, build_dir = (os.path.realpath(path) for path in sys.argv[1:3])
    status = 0
    for case in CASES:
        name, layer, _, _, expected = case
        own, own_reason = outcome(case, layer, source_dir, build_dir)
        open_, open_reason = outcome(case, "app", source_dir, build_dir)
        fence_refused = open_reason.startswith("by the fence")
        good = own == expected and open_ == expected and (expected == PASSES or fence_refused)
        print(f"{'ok' if good else 'FAILED'} {name}: with {layer}'s flags {own} {own_reason}; "
              f"with the window's {open_} {open_reason}")
        if not good:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
