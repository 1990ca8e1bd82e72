#!/usr/bin/env python3
"""Checks that every quoted include of the library's sources points down the layer order.

Usage: check_layering.py SOURCE_ROOT

The layers, bottom to top, are held in LAYER_TIERS below, the one place that says which
folder may include which. Every .h/.hpp/.c/.cpp file under SOURCE_ROOT/src and
SOURCE_ROOT/Include is read; each `#include "..."` is resolved the way the build resolves
it (the including file's folder, then src/, Include/Platform/, Include/Public/; the first
that holds the file wins) and must land in the including file's own layer or in a lower
one. Angle-bracket includes are system and third-party headers and are not looked at.

Each violation is printed as `file:line: includes X (layer A may not include layer B)`,
as are includes that resolve to no file (they could hide a violation) and files in a
folder the table does not name (a new folder has to be given its place in the table).
The exit status is 1 when anything was printed, 0 otherwise; a one-line summary ends the
output. Runs as the ctest `layering_check`.
"""

import os
import re
import sys

# Bottom to top. Each row is one tier; a layer (a folder with everything beneath it) may
# include its own files and those of every layer in a lower row. Layers that share a row
# stand side by side and may not include one another.
LAYER_TIERS = [
    # Contracts shared with the plug-ins and the host header with the string routines.
    ["Include"],
    # The base library support, one folder per concern.
    ["src/base/object"],
    ["src/base/system"],
    ["src/base/loader"],
    ["src/base/memory"],
    ["src/base/logging"],
    ["src/base/config"],
    ["src/base/bags"],
    ["src/base/threads"],
    ["src/base/streams"],
    # Services built on the base, independent of one another.
    ["src/procmem", "src/cloud", "src/update"],
    # The result model.
    ["src/api/result"],
    # The scan pipeline.
    ["src/scan"],
    # The public interface.
    ["src/api"],
]

# Includes allowed against the order: (including file, included file, reason).
EXCEPTIONS = [
    (
        "src/base/threads/timer.cpp",
        "src/update/update_manage.h",
        "the one-shot timer's expiry reaches the update manager through "
        "CJzUpdateManage::NotifyUpdateTimeout",
    ),
]

SCANNED_FOLDERS = ["src", "Include"]
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp")
INCLUDE_FOLDERS = ["src", "Include/Platform", "Include/Public"]
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class Layer:
    """A file's place in the order: the layer's folder and its tier."""

    def __init__(self, name, tier):
        self.name = name
        self.tier = tier

    def may_include(self, other):
        return self.name == other.name or other.tier < self.tier


def build_layers():
    return {folder: Layer(folder, tier)
            for tier, row in enumerate(LAYER_TIERS) for folder in row}


def layer_of(path, layers):
    """The layer of a file given relative to the source root, or None when no folder of the
    table holds it; the longest folder that holds it names it."""
    candidates = [name for name in layers if path.startswith(name + "/")]
    if not candidates:
        return None
    return layers[max(candidates, key=len)]


def is_exception(including, included):
    return any(including == source and included == target for source, target, _ in EXCEPTIONS)


def resolve(root, including, written):
    """The included file relative to the root, or None when no include folder holds it."""
    for folder in [os.path.dirname(including)] + INCLUDE_FOLDERS:
        candidate = os.path.normpath(os.path.join(folder, written))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def source_files(root):
    for scanned in SCANNED_FOLDERS:
        for folder, subfolders, files in os.walk(os.path.join(root, scanned)):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def quoted_includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, start=1):
            match = QUOTED_INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def check(root):
    """Returns the problems found under root, one printable line each, and the counts of
    files and includes checked."""
    layers = build_layers()
    problems = []
    files = includes = 0
    for path in source_files(root):
        files += 1
        layer = layer_of(path, layers)
        if layer is None:
            problems.append(f"{path}: folder not in the layer table")
            continue
        for number, written in quoted_includes(root, path):
            includes += 1
            where = f"{path}:{number}: includes {written}"
            target = resolve(root, path, written)
            if target is None:
                problems.append(f"{where} (resolves to no file)")
                continue
            target_layer = layer_of(target, layers)
            if target_layer is None:
                problems.append(f"{where} ({target}: folder not in the layer table)")
            elif not layer.may_include(target_layer) and not is_exception(path, target):
                problems.append(f"{where} (layer {layer.name} may not include layer "
                                f"{target_layer.name})")
    return problems, files, includes


def main(arguments):
    if len(arguments) != 2 or not os.path.isdir(arguments[1]):
        print(f"usage: {os.path.basename(arguments[0])} SOURCE_ROOT", file=sys.stderr)
        return 2
    problems, files, includes = check(arguments[1])
    for problem in problems:
        print(problem)
    print(f"layering: {len(problems)} problem(s) in {includes} include(s) of {files} file(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
