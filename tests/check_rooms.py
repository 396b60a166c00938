#!/usr/bin/env python3
"""Holds the code to the room table of doc/design.md.

Every `#include "room/..."` in a room, and every palvex target a room's CMakeLists.txt links,
must name the room itself or one it may use; only the rooms whose row allows libpng include
<png.h> or link palvex_libpng; the table itself must have no circle. Prints one line per
breach and exits 1; prints a summary line and exits 0 when the code keeps the table.

    check_rooms.py [--root TREE] [--table DESIGN_MD]
"""
import argparse
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".cpp", ".h", ".c"}
TARGET_ROOMS = {"palvex": "app"}  # the executable; every library is palvex_<room>


def read_table(design):
    """{room: set of rooms it may use (and "libpng")} from the table under "## Rooms"."""
    text = design.read_text(encoding="utf-8")
    section = text.split("## Rooms", 1)[1].split("\n## ", 1)[0]
    rooms = {}
    for line in section.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 4 or not cells[0].startswith("`"):
            continue
        room = cells[0].strip("`").rstrip("/")
        uses = set(re.findall(r"`([a-z_0-9]+)/`", cells[2]))
        if "libpng" in cells[2]:
            uses.add("libpng")
        rooms[room] = uses
    return rooms


def circles(rooms):
    """The rooms that reach themselves through what they may use."""
    found = []
    for start in rooms:
        seen, stack = set(), list(rooms[start] - {"libpng"})
        while stack:
            room = stack.pop()
            if room == start:
                found.append(start)
                break
            if room in seen or room not in rooms:
                continue
            seen.add(room)
            stack.extend(rooms[room] - {"libpng"})
    return found


def room_of_target(target):
    if target in TARGET_ROOMS:
        return TARGET_ROOMS[target]
    return target[len("palvex_"):]


def check(root, rooms, whole_tree):
    breaches = []
    for room in sorted(circles(rooms)):
        breaches.append(f"doc/design.md: {room}/ reaches itself through the rooms it may use")
    checked = 0
    for room, uses in sorted(rooms.items()):
        folder = root / room
        if not folder.is_dir():
            if whole_tree:
                breaches.append(f"doc/design.md names {room}/, which is not a folder")
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            checked += 1
            relative = path.relative_to(root)
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                included = re.match(r'\s*#\s*include\s+"([a-z_0-9]+)/', line)
                if included and included.group(1) in rooms:
                    used = included.group(1)
                    if used != room and used not in uses:
                        breaches.append(f"{relative}:{number}: {room}/ includes {used}/, "
                                        f"which it may not use")
                if re.match(r"\s*#\s*include\s+<png\.h>", line) and "libpng" not in uses:
                    breaches.append(f"{relative}:{number}: {room}/ includes libpng's png.h")
        build = folder / "CMakeLists.txt"
        if not build.is_file():
            continue
        text = build.read_text(encoding="utf-8")
        for call in re.findall(r"target_link_libraries\(([^)]*)\)", text):
            for target in re.findall(r"\bpalvex(?:_[a-z_0-9]+)?\b", call)[1:]:
                if target == "palvex_no_libpng":
                    continue
                if target == "palvex_libpng":
                    if "libpng" not in uses:
                        breaches.append(f"{room}/CMakeLists.txt: {room}/ links libpng")
                    continue
                used = room_of_target(target)
                if used != room and used not in uses:
                    breaches.append(f"{room}/CMakeLists.txt: {room}/ links {target}, "
                                    f"which it may not use")
    return breaches, checked


def main():
    parser = argparse.ArgumentParser()
    here = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("--root", type=pathlib.Path, default=here)
    parser.add_argument("--table", type=pathlib.Path, default=here / "doc" / "design.md")
    arguments = parser.parse_args()
    rooms = read_table(arguments.table)
    if not rooms:
        print(f"{arguments.table}: no room table under '## Rooms'")
        return 1
    whole_tree = arguments.root.resolve() == here
    breaches, checked = check(arguments.root, rooms, whole_tree)
    for breach in breaches:
        print(breach)
    if breaches:
        return 1
    print(f"{len(rooms)} rooms, {checked} source files: every include and link keeps the table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
