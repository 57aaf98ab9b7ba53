#!/usr/bin/python3
"""The program on a desktop: under a window manager, with an accessibility event listener in
place of a screen reader, driven by real input events.

Usage: desktop.py [--frame-only] PROGRAM

Runs inside an X server and a session bus of its own (with_xvfb.sh) and starts a window
manager (openbox) there. It checks what a mouse user, a keyboard user and a screen-reader
user meet:

  the frame                the window manager's frame of the window lies wholly on the
                           screen, at 100 % and at 150 % (QT_SCALE_FACTOR);
  one focused object       with the focus in the order box, then in the grid, then in the
                           file list, one object claims it (a grid's cell or a view's item
                           only while its grid or view has it);
  clicks cell by cell      a long value typed into a cell, then a click on the next cell:
                           the value stays whole and what is typed next goes there;
  a menu command in an     Alt+P, C while a cell is typed into: the value is computed from
  edit                     it, the reader hears it on the grid, the focus is back in the
                           grid (the next key types there); Alt+F, E, No: the edit is still
                           open and the focus back in it;
  the result heard         Enter on the focused "Calculeaza": the button's description tells
                           the value;
  the boxes' owner         the confirmation box is transient for the main window;
  one focus move           a screen command from the loaded screen to a save screen moves
                           the reader's focus once;
  Enter in the views       Tab into the file list, Enter on the item with the focus frame
                           opens it and the reader hears the list's new current item, not
                           the tree's; Enter on it loads it and the list tells the order;
                           the save tree starts on the home folder, in view.

With --frame-only only the frame is checked (a run on an 800 x 600 screen).
Every wait is bounded; on a failure the script says what it waited for and exits 1.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

import e2e
import processes
from e2e import Failure, children, click, describe, has_state, key, log, name, role, run, \
    text, type_text, wait_for

# (time, type, source, detail) of every event this listener hears.
HEARD = []


def on_event(event):
    try:
        if event.type.startswith("object:state-changed"):
            detail = str(event.detail1)
        elif event.type.startswith("object:property-change:accessible-description"):
            detail = event.source.description or ""
        else:
            detail = str(event.any_data)
        HEARD.append((time.monotonic(), event.type, event.source, detail))
    except Exception:
        pass


def mark():
    """The time from which heard() counts: what has arrived so far, though not yet handed over
    (an event sent just before the answer that ended a wait), is handed over first, and so
    falls before it."""
    e2e.pump_events()
    return time.monotonic()


def heard(kind, since=0.0):
    return [(source, detail) for when, type_, source, detail in HEARD
            if when >= since and type_.startswith(kind)]


def start_window_manager(scratch):
    """openbox on the display, with a home of its own; waits until it manages windows."""
    env = dict(os.environ, HOME=os.path.join(scratch, "wm-home"))
    os.makedirs(env["HOME"], exist_ok=True)
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def managing():
        shown = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                               capture_output=True, text=True).stdout
        return "window id" in shown

    wait_for("the window manager to start", managing, timeout=10)
    return manager


def frame_of(window_id):
    """The frame's left, top, right and bottom (exclusive) on the screen, from the client's
    place and the border the window manager gives it (_NET_FRAME_EXTENTS), or None before
    the window is framed."""
    extents = run("xprop", "-id", window_id, "_NET_FRAME_EXTENTS")
    numbers = re.findall(r"\d+", extents.split("=", 1)[-1]) if "=" in extents else []
    if len(numbers) != 4:
        return None
    left, right, top, bottom = map(int, numbers)
    info = run("xwininfo", "-id", window_id)
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    width = int(re.search(r"Width:\s+(\d+)", info).group(1))
    height = int(re.search(r"Height:\s+(\d+)", info).group(1))
    return x - left, y - top, x + width + right, y + height + bottom


class Desktop(e2e.Session):
    def check_frame(self, what):
        self.step = f"the frame {what}"
        width, height = e2e.screen_size()
        last = []
        # Since when the frame has stood where it stands, inside the screen.
        standing = []

        def settled_inside():
            frame = frame_of(self.window_id)
            last[:] = [frame]
            if frame is None or frame[0] < 0 or frame[1] < 0 or frame[2] > width or \
                    frame[3] > height:
                standing.clear()
                return False
            if not standing or standing[1] != frame:
                standing[:] = [time.monotonic(), frame]
            # The placement has settled: it has stayed there a second. (A loaded machine may
            # frame the window late; the program then places it again.)
            return time.monotonic() - standing[0] >= 1

        try:
            wait_for(f"the frame {what} to stay inside the {width}x{height} screen",
                     settled_inside)
        except Failure as failure:
            raise Failure(f"{failure}; the frame spans {last[0]}")
        log(f"frame {what}: {last[0]} inside {width}x{height}")

    def entry_grid(self, n):
        self.menu("f", "n", "Introducere date")
        combo = wait_for("the order box", lambda: self.window.find("combo box"))
        click(next((c for c in children(combo) if role(c) == "text"), combo))
        type_text(str(n))
        key("Return")
        return wait_for(f"a {n} x {n} grid", lambda: self.grid_of_order(n)).queryTable()

    def cells(self, grid, n):
        return [[text(grid.getAccessibleAt(r, c)) for c in range(n)] for r in range(n)]

    def expect_cells(self, grid, n, wanted, what):
        try:
            wait_for(what, lambda: self.cells(grid, n) == wanted)
        except Failure:
            raise Failure(f"the grid shows {self.cells(grid, n)} after {what}, not {wanted}")

    def check_one_focused(self, what, wanted):
        """Exactly one object of the window claims the focus, and it is the one wanted. (A
        control claims it together with its part that has it: the order box with its text
        field, the grid with its cell.)"""
        def focused():
            claims = [n for n in e2e.all_nodes(self.window.frame)
                      if n is not None and has_state(n, pyatspi.STATE_FOCUSED)]
            return [n for n in claims if not any(other.parent == n for other in claims)]
        try:
            wait_for(f"one focused object, {what}", lambda: (lambda f: len(f) == 1 and wanted(
                f[0]))(focused()))
        except Failure:
            raise Failure(f"with the focus on {what} these claim it: "
                          f"{[describe(n) for n in focused()]}")

    def clicks_cell_by_cell(self):
        self.step = "clicks cell by cell with a long value"
        grid = self.entry_grid(3)
        self.check_one_focused("the order box", lambda n: role(n) == "text" and
                               role(n.parent) == "combo box")
        click(grid.getAccessibleAt(0, 0))
        self.check_one_focused("the grid's cell (1,1)", lambda n: n == grid.getAccessibleAt(0, 0))
        log("one object claims the focus: the order box's field, then the grid's cell")
        type_text("123456789012")
        click(grid.getAccessibleAt(0, 1))
        type_text("7")
        key("Return")
        self.expect_cells(grid, 3, [["123456789012", "7", ""], ["", "", ""], ["", "", ""]],
                          "a click on the next cell")
        log("a long value stays in its cell; the click on the next cell went there")

    def menu_command_during_an_edit(self):
        self.step = "Calculeaza from the menu while a cell is typed into"
        grid = self.entry_grid(3)
        filled = [["2", "0", "0"], ["0", "1", "0"], ["0", "0", "3"]]
        for r in range(3):
            for c in range(3):
                click(grid.getAccessibleAt(r, c))
                type_text(filled[r][c])
                if (r, c) != (2, 2):
                    key("Return")
        since = mark()
        # The editor of (3,3) is open with "3" in it.
        self.menu("p", "c", "Calculeaz\u00e3")
        value = wait_for("the value 6", lambda: (lambda e: e if e and text(e) == "6" else None)(
            self.showing_edit("Valoarea determinantului este")))
        table = self.grid_of_order(3)
        wait_for("the reader to hear the value on the grid", lambda: any(
            source == table and detail == "Valoarea determinantului este 6"
            for source, detail in heard("object:property-change:accessible-description",
                                        since)))
        # The focus is back in the grid: the next key types into its current cell.
        type_text("5")
        key("Return")
        self.expect_cells(grid, 3, [["2", "0", "0"], ["0", "1", "0"], ["0", "0", "5"]],
                          "typing after the command")
        log(f"Alt+P, C during an edit computed {text(value)}; the focus came back to the grid")

        self.step = "Iesire refused while a cell is typed into"
        click(grid.getAccessibleAt(0, 0))
        type_text("4")
        self.menu("f", "e", "Iesire")
        box = wait_for("the confirmation box", lambda: self.box_window("Confirm"))
        self.check_transient_for(box, "the confirmation box")
        # The box holds the focus now: what the editor is told from here on follows the box.
        since = mark()
        self.answer("Parasiti aplicatia?", "No")
        wait_for("the focus back in the cell's editor", lambda: any(
            role(source) == "text" and name(source) == "Elementul din pozitia (1,1)"
            and detail == "1" for source, detail in heard("object:state-changed:focused",
                                                           since)))
        type_text("2")
        key("Return")
        self.expect_cells(grid, 3, [["42", "0", "0"], ["0", "1", "0"], ["0", "0", "5"]],
                          "a refused exit and more typing")
        log("a refused exit left the edit open with the focus in it")

    def box_window(self, title):
        """The X window of the program's box with this title."""
        found = run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                    "--name", f"^{title}$").split()
        return found[-1] if found else None

    def check_transient_for(self, box, what):
        shown = run("xprop", "-id", box, "WM_TRANSIENT_FOR")
        owner = re.findall(r"0x[0-9a-f]+", shown)
        if not owner or int(owner[0], 16) != int(self.window_id):
            raise Failure(f"{what} is transient for {owner or 'nothing'}, not the main window "
                          f"{hex(int(self.window_id))}")
        log(f"{what} is transient for the main window")

    def result_heard_on_the_button(self):
        self.step = "Enter on the focused Calculeaza"
        button = wait_for("the button 'Calculeaza'",
                          lambda: self.window.find("push button", "Calculeaza"))
        since = mark()
        click(button)  # computes once; the focus is on the button now
        told = "Valoarea determinantului este 210"
        wait_for("the click's value told on the button", lambda: any(
            source == button and detail == told
            for source, detail in heard("object:property-change:accessible-description",
                                        since)))
        # Only what Enter makes the button tell counts below.
        since = mark()
        key("Return")
        wait_for("the button's description to tell the value", lambda: any(
            source == button and detail == told
            for source, detail in heard("object:property-change:accessible-description",
                                        since)))
        log("the focused button told the value")

    def enter_in_the_views(self):
        self.step = "Tab and Enter in the file list"
        self.menu("f", "i", "Incarc\u00e3 date din fisier")
        tree = wait_for("the folder tree", lambda: self.window.find("tree"))
        list_view = wait_for("the file list", lambda: self.window.find("list"))
        self.expect_focus("the folder tree", tree)
        key("Tab")
        self.expect_focus("the file list", list_view)
        wait_for("the folder 'date' first in the list", lambda: self.list_item(list_view, "date"))
        # The tree's current folder does not claim the focus as well.
        self.check_one_focused("the file list", lambda n: n.parent == list_view and
                               name(n) == "date")
        since = mark()
        # The focus frame is on "date", which nothing has selected: Enter opens it.
        key("Return")
        first = wait_for("the reader's focus on the first file of 'date'", lambda: next(
            (source for source, detail in heard("object:state-changed:focused", since)
             if detail == "1" and role(source) == "list item" and name(source) == "a.txt"),
            None))
        told_tree = [describe(source) for source, detail in heard("object:state-changed:focused",
                                                                   since)
                     if detail == "1" and source.parent == tree]
        if told_tree:
            raise Failure(f"opening a folder in the list told the tree's {told_tree}")
        if has_state(first, pyatspi.STATE_SELECTED):
            raise Failure("opening the folder selected its first file")
        # Enter again on the current file loads it; the reader hears the order loaded where
        # the focus stays, in the list.
        since = mark()
        key("Return")
        wait_for("the loaded order", lambda: self.window.find(
            "label", "Ordinul determinantului este n=2"))
        wait_for("the list's description to tell the order loaded", lambda: any(
            source == list_view and detail == "Ordinul determinantului este n=2"
            for source, detail in heard("object:property-change:accessible-description",
                                        since)))
        log("Enter opened the current folder, the list told its first file, Enter loaded it "
            "and the list told the order")
        return list_view

    def one_focus_move(self, list_view):
        self.step = "from the loaded screen to a save screen"
        self.menu("p", "c", "Calculeaz\u00e3")
        wait_for("the value -2", lambda: (lambda e: e and text(e) == "-2")(
            self.showing_edit("Valoarea determinantului este")))
        click(self.list_item(list_view, "a.txt"))
        time.sleep(0.5)
        since = mark()
        self.menu("f", "s", "Salveaz\u00e3 date in fisier")
        tree = wait_for("the save tree", lambda: self.window.find("tree"))
        home = os.path.basename(os.path.join(self.scratch, "home"))

        def current():
            return next((n for n in children(tree) if has_state(n, pyatspi.STATE_FOCUSED)), None)

        # The tree's rows arrive from a read of the folders, however long a loaded machine
        # takes it.
        try:
            wait_for("the save tree on the home folder, in view", lambda: (lambda c: c and name(
                c) == home and e2e.inside(c, tree))(current()))
        except Failure:
            raise Failure(f"the save tree starts on {current() and describe(current())}, not on "
                          f"the home folder in view")
        # The menu's items take the focus in turn, and the menu gives it back to the list
        # before the command runs; then it moves once, to the tree (a tree and its current
        # item are told together), and not through the controls being hidden.
        def focus_moves():
            events = heard("focus:", since)
            after_menu = [i for i, (source, _) in enumerate(events)
                          if role(source) == "menu item"]
            return [source for source, _ in events[(after_menu[-1] + 1 if after_menu else 0):]
                    if source != list_view and source.parent != list_view]

        try:
            wait_for("the reader to hear the focus on the save tree", lambda: any(
                m == tree or m.parent == tree for m in focus_moves()))
        except Failure:
            pass  # told below, with what it heard instead
        moves = focus_moves()
        strangers = [describe(m) for m in moves if m != tree and m.parent != tree]
        if not moves or strangers:
            raise Failure(f"the save screen moved the reader's focus to "
                          f"{[describe(m) for m in moves]}")
        log(f"the save screen moved the focus once, to {describe(moves[-1])}")

        self.step = "Enter in the save tree"
        # Enter on the folder with the focus frame, which nothing has selected, chooses it.
        key("Return")
        path_edit = wait_for("the path field", lambda: self.showing_edit("Calea fisierului:"))
        chosen = wait_for("the path field to hold the home folder", lambda: text(path_edit))
        if chosen != os.path.join(self.scratch, "home"):
            raise Failure(f"Enter in the save tree chose {chosen!r}, not the home folder")
        log("Enter in the save tree chose the home folder it started on")


def main():
    args = sys.argv[1:]
    frame_only = bool(args) and args[0] == "--frame-only"
    if frame_only:
        args = args[1:]
    if len(args) != 1:
        sys.exit(__doc__)
    program = os.path.abspath(args[0])
    scratch = tempfile.mkdtemp(prefix="determinanti-desktop-")
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    manager = None
    sessions = []
    session = None
    ok = False
    try:
        manager = start_window_manager(scratch)
        pyatspi.Registry.registerEventListener(
            on_event, "focus:", "object:state-changed:focused",
            "object:property-change:accessible-description", "object:text-changed", "window")
        for scale in ("1", "1.5"):
            session = Desktop(program, None, scratch, {"QT_SCALE_FACTOR": scale})
            sessions.append(session)
            session.start()
            session.check_frame(f"at {float(scale):.0%}")
            if scale == "1" and not frame_only:
                session.clicks_cell_by_cell()
                session.menu_command_during_an_edit()
                session.result_heard_on_the_button()
                session.one_focus_move(session.enter_in_the_views())
            processes.stop(session.process)
        ok = True
        log("passed")
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        step = session.step if session else "starting"
        print(f"desktop: FAILED during {step}: {error}", file=sys.stderr)
        if isinstance(error, subprocess.CalledProcessError):
            print(error.stderr, file=sys.stderr)
        if session is not None and session.window is not None and session.window.frame:
            print("\n".join(e2e.dump(session.window.frame)), file=sys.stderr)
    finally:
        for process in [s.process for s in sessions] + [manager, launcher]:
            if process is not None:
                processes.stop(process)
        shutil.rmtree(scratch, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    main()
