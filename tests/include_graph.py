#!/usr/bin/python3
"""Checks the #include lines of our library folders: each folder includes only itself and the
folders below it, and no two files of a folder include each other in a circle.

Usage: include_graph.py SOURCE_DIR

A file's unit is its name without the extension (grid.h and grid.cpp are the unit grid); unit
a depends on unit b when a's header or source includes "folder/b.h" of the same folder.
"""
import os
import re
import sys

# What each folder may include besides itself: the folders below it.
BELOW = {
    "platform": set(),
    "engine": {"platform"},
    "numtext": {"platform"},
    "files": {"platform", "engine", "numtext"},
    "widgets": {"platform"},
    "ui": {"platform", "engine", "numtext", "files", "widgets"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_0-9]+)/([A-Za-z_0-9]+)\.h"', re.M)


def units(folder):
    found = {}
    for name in sorted(os.listdir(folder)):
        stem, ext = os.path.splitext(name)
        if ext in (".h", ".cpp"):
            with open(os.path.join(folder, name)) as f:
                found.setdefault(stem, []).append((name, INCLUDE.findall(f.read())))
    return found


def circles(edges):
    """Every circle that a depth-first walk meets, each as the units along it."""
    state, found = {}, []

    def walk(unit, path):
        state[unit] = "open"
        path.append(unit)
        for after in sorted(edges.get(unit, ())):
            if state.get(after) == "open":
                found.append(path[path.index(after):] + [after])
            elif after not in state:
                walk(after, path)
        path.pop()
        state[unit] = "done"

    for unit in sorted(edges):
        if unit not in state:
            walk(unit, [])
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    problems = []
    for folder, below in BELOW.items():
        edges = {}
        for unit, files in units(os.path.join(root, folder)).items():
            for name, includes in files:
                for other, header in includes:
                    if other == folder:
                        if header != unit:
                            edges.setdefault(unit, set()).add(header)
                    elif other not in below:
                        problems.append(f"{folder}/{name} includes {other}/{header}.h, "
                                        f"which is not below {folder}/")
        for circle in circles(edges):
            problems.append(f"{folder}/: include circle " + " -> ".join(circle))
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print("includes point down, without circles")


if __name__ == "__main__":
    main()
