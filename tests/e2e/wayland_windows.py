#!/usr/bin/python3
"""Reads a Qt program's WAYLAND_DEBUG=client log and tells whether it shows its window and a
box over it, both drawn.

Usage: wayland_windows.py LOG APP_ID TITLE [--alone]

Exit status 0 when the log shows an xdg toplevel with the app id APP_ID and the title TITLE,
and a second toplevel whose parent it is; each on a surface that had a buffer attached and
committed after the compositor's first configure. With --alone: 0 when the window is drawn
and nothing over it, 2 when a box is over it. Prints what it found either way.
"""
import re
import sys

# [1234.567]  -> xdg_toplevel@21.set_title("Calculul Determinantilor")
REQUEST = re.compile(r"^\[[ 0-9.]+\]\s+-> (\w+)@(\d+)\.(\w+)\((.*)\)$")
EVENT = re.compile(r"^\[[ 0-9.]+\]\s+(\w+)@(\d+)\.(\w+)\((.*)\)$")
NEW_ID = re.compile(r"new id (\w+)@(\d+)")
OBJECT = re.compile(r"(\w+)@(\d+)")


class Toplevel:
    def __init__(self, surface):
        self.surface = surface  # the wl_surface's id
        self.title = None
        self.app_id = None
        self.parent = None  # the parent toplevel's id
        self.drawn = False


def read(lines):
    xdg_to_surface = {}  # xdg_surface id -> wl_surface id
    toplevels = {}  # xdg_toplevel id -> Toplevel
    configured = set()  # xdg_surface ids that acked a configure
    attached = set()  # wl_surface ids with a buffer attached since their last commit
    surface_of_toplevel = {}
    for line in lines:
        line = line.rstrip("\n")
        request = REQUEST.match(line)
        if not request:
            continue
        kind, number, name, args = request.groups()
        number = int(number)
        new = NEW_ID.search(args)
        if kind == "xdg_wm_base" and name == "get_xdg_surface" and new:
            surface = OBJECT.findall(args.split(",")[-1])
            xdg_to_surface[int(new.group(2))] = int(surface[-1][1]) if surface else None
        elif kind == "xdg_surface" and name == "get_toplevel" and new:
            toplevel = Toplevel(xdg_to_surface.get(number))
            toplevels[int(new.group(2))] = toplevel
            surface_of_toplevel[int(new.group(2))] = number
        elif kind == "xdg_surface" and name == "ack_configure":
            configured.add(number)
        elif kind == "xdg_toplevel" and number in toplevels:
            toplevel = toplevels[number]
            if name == "set_title":
                toplevel.title = args.strip('"')
            elif name == "set_app_id":
                toplevel.app_id = args.strip('"')
            elif name == "set_parent":
                parent = OBJECT.search(args)
                toplevel.parent = int(parent.group(2)) if parent else None
        elif kind == "wl_surface" and name == "attach" and not args.startswith("nil"):
            attached.add(number)
        elif kind == "wl_surface" and name == "commit" and number in attached:
            for key, toplevel in toplevels.items():
                if toplevel.surface == number and surface_of_toplevel[key] in configured:
                    toplevel.drawn = True
    return toplevels


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[4:] not in ([], ["--alone"]):
        sys.exit(__doc__)
    log, app_id, title = sys.argv[1:4]
    alone = sys.argv[4:] == ["--alone"]
    with open(log, errors="replace") as f:
        toplevels = read(f)
    found = ["%s app id %s, title %r, parent %s, %s" % (
        key, t.app_id, t.title, t.parent, "drawn" if t.drawn else "not drawn")
        for key, t in toplevels.items()]
    windows = [k for k, t in toplevels.items()
               if t.app_id == app_id and t.title == title and t.drawn and t.parent is None]
    boxes = [k for k, t in toplevels.items() if t.parent in windows and t.drawn]
    print("wayland: toplevels: " + ("; ".join(found) if found else "none"))
    if not windows:
        print("wayland: no drawn window with app id %s and title %r" % (app_id, title))
        return 1
    if alone:
        if boxes:
            print("wayland: a box is over the window")
            return 2
        print("wayland: the window, drawn, and nothing over it")
        return 0
    if not boxes:
        print("wayland: no drawn box over the window")
        return 1
    print("wayland: the window and its box, drawn: %s" % "; ".join(
        "%r" % toplevels[k].title for k in boxes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
