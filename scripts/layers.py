#!/usr/bin/env python3
"""Fails when an include of ours runs against the layering.

Usage: scripts/layers.py [--graph]

The rooms and what each may include are the table below, the one place
that says it (HACKING's layer table is this table in words). A file
belongs to the first room whose folder holds it; a quoted include is
looked up beside the file and then from each include root, and the room
of the file it names must be the file's own or one the file's room may
include. --graph prints how many includes run between each pair of rooms.
"""

import os
import re
import sys

# room: (folders, rooms it may include besides itself). Order matters only
# where folders nest: the first match wins.
ROOMS = {
    "engine": (["src/engine"], []),
    "rules": (["src/presentation", "src/gamble", "src/players"], ["engine"]),
    "platform": (["src/platform"], ["engine"]),
    "app": (["src/app"], ["cabinet", "windows", "shared", "engine", "rules", "platform"]),
    "shared": (["src/ui/shared"], ["engine", "rules", "platform"]),
    "windows": (["src/ui/windows"], ["shared", "engine", "rules", "platform"]),
    "cabinet": (["src/ui/cabinet"], ["windows", "shared", "engine", "rules", "platform"]),
    "main": (["src/main.cpp"], ["cabinet", "windows", "shared", "app", "engine", "rules", "platform"]),
    # A tool that measures the real window reaches it through app, never
    # through the cabinet's handlers.
    "tools": (["tools"], ["app", "engine", "rules", "platform", "shared"]),
    "bench": (["bench"], ["cabinet", "windows", "shared", "app", "engine", "rules", "platform", "tools"]),
    "tests": (["tests"], ["cabinet", "windows", "shared", "app", "engine", "rules", "platform", "tools"]),
}

# Where a quoted include is looked for after the including file's own folder.
INCLUDE_ROOTS = ["src", "tools", "tests", "bench"]

SOURCE = re.compile(r".*\.(h|hpp|cpp|c)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def room_of(path):
    for room, (folders, _) in ROOMS.items():
        for folder in folders:
            if path == folder or path.startswith(folder + "/"):
                return room
    return None


def resolve(root, including, name):
    for base in [os.path.dirname(including)] + INCLUDE_ROOTS:
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None  # generated or outside the tree: not ours to place


def main():
    root = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    graph = {}
    wrong = []
    for top in ["src", "tools", "bench", "tests"]:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not SOURCE.match(name):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                room = room_of(path)
                if room is None:
                    continue
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    text = f.read()
                for line, include in ((text.count("\n", 0, m.start()) + 1, m.group(1))
                                      for m in INCLUDE.finditer(text)):
                    target = resolve(root, path, include)
                    to = room_of(target) if target else None
                    if to is None or to == room:
                        continue
                    graph[(room, to)] = graph.get((room, to), 0) + 1
                    if to not in ROOMS[room][1]:
                        wrong.append(f"{path}:{line}: {room} includes {target} ({to})")
    if "--graph" in sys.argv:
        for (a, b), n in sorted(graph.items()):
            print(f"{a:9} -> {b:9} {n}")
    for w in wrong:
        print(w)
    if wrong:
        print(f"layers: {len(wrong)} include(s) against the layering (scripts/layers.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
