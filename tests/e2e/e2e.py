#!/usr/bin/python3
"""Drives the program as a person does and checks what its window shows.

Usage: e2e.py [--looks] PROGRAM [SCREENSHOT_DIR]

Runs inside an X server and a session bus of its own (with_xvfb.sh). It starts the
accessibility bus, starts PROGRAM with no arguments, types and clicks with xdotool (real X
input events), and reads the window back through its accessibility tree, the way a screen
reader sees it:

  Fisiere > Introducere date, order 5 picked, 2 typed, Down
    -> a 3 x 3 grid;
  the entries 1 2 3 / 4 5 6 / 7 8 10 (Enter and the arrows between them, Tab after the last),
  Enter on the focused Calculeaza
    -> the value box shows -3 and the duration box a whole number of milliseconds;
  the top-left 2 x 2 block copied and pasted while a cell is being typed into
    -> the block fills the cells from that one;
  Prelucrare date > Salveaza rezultatul, Enter on a folder, a name, Tab to Salveaza
  rezultatul, Enter
    -> the file holds exactly "-3" CR LF;
  Fisiere > Incarca date din fisier, Enter on the folder "date" of the home folder, Enter on a
  file named in Latin-1
    -> the folder opens, the file loads;
  a file chosen, then removed by another program, Deschide
    -> "File not found.", the grid as it was; F5 reads the folder again;
  Ajutor > Descrierea metodei, Ajutor > Utilizarea aplicatiei
    -> the two help texts;
  Fisiere > Incarca date din fisier
    -> the folder tree and the file list;
  Fisiere > Iesire, Yes, OK
    -> the program ends with status 0;
  the program started again with a data file's name, as a desktop's "Open with" starts it
    -> the file-selection screen on the file's folder with the file's order and entries in
       the grid, and a window class that is the name of the program's desktop entry.

On the way it reads what a screen reader reads: the window stands where the screen shows it
whole; the order box is named by its label and gives the order as its text; the value box
announces its new text once shown; the formula picture is an image whose description reads
the formula; each menu command gives the focus to its screen's first control; the folder tree shows each
folder on the way to the home folder as an item by its name, and the file list of a folder of
three files shows each as an item by its name, the reader's focus moving from one to the next.

With --looks it instead takes the entry screen at 150 % (QT_SCALE_FACTOR) and the entry and
usage screens under a desktop with a dark colour scheme.

Screenshots of the start window, the computed entry screen and the two help pages go to
SCREENSHOT_DIR when one is given. Every wait is bounded; on a failure the script prints what
it waited for, the visible accessibility tree and where it left a screenshot, and exits 1.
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
from gi.repository import GLib

import processes

TITLE = "Calculul Determinantilor"
# The client area: the 752 x 440 face under the menu bar, which an X server without a window
# manager shows undecorated.
FACE_SIZE = (752, 440)
ENTRIES = [["1", "2", "3"], ["4", "5", "6"], ["7", "8", "10"]]
VALUE = "-3"
METHOD_TEXT_START = "Calculul determinantului se face folosind un algoritm recursiv"
USAGE_TEXT_START = "\u00bbAplicatia permite calcularea valorii determinantilor"
FORMULA_NAME = "Formula de calcul"
# What the formula's description must say: the sum, its sign, its terms and what A1j is.
FORMULA_PARTS = ["Determinantul de ordin n", "suma dupa j, de la 1 la n", "(-1) la puterea 1+j",
                 "ori a1j, ori det A1j", "unde A1j este matricea",
                 "eliminarea primei linii si a coloanei j"]
# What a person can read or use, as against the frames and panels that hold it.
CONTROL_ROLES = {"label", "push button", "text", "table", "combo box", "tree", "list",
                 "check box", "radio button"}
RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
GREYED_AT_START = ["Salveaz\u00e3 date in fisier", "Calculeaz\u00e3", "Salveaz\u00e3 rezultatul"]
# The data files of the home folder's "date": one named in Latin-1.
DATA_FILES = {
    b"a.txt": b"2\r\n1 2\r\n3 4\r\n",
    b"b.txt": b"1\r\n7\r\n",
    b"\xe9.txt": b"1\r\n9\r\n",
}
WAIT_S = 20.0
POLL_S = 0.05


class Failure(Exception):
    pass


def log(message):
    print(f"e2e: {message}", flush=True)


# ---------------------------------------------------------------------------------------
# The accessibility tree


def has_state(node, state):
    try:
        return node.getState().contains(state)
    except Exception:  # the object went away while we looked at it
        return False


def showing(node):
    return has_state(node, pyatspi.STATE_SHOWING)


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def visible_nodes(root):
    """Every node under root that is on screen; hidden subtrees (closed menus, controls of
    other screens) are skipped, which also keeps a walk over D-Bus short."""
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        stack.extend(reversed([c for c in children(node) if c is not None and showing(c)]))


def all_nodes(root):
    """Every node under root, shown or not (the items of closed menus)."""
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        stack.extend(c for c in children(node) if c is not None)


def role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def text(node):
    """What the node shows: the text of an edit, else its name (labels, buttons, cells)."""
    try:
        return node.queryText().getText(0, -1)
    except Exception:
        return name(node)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def describe(node):
    try:
        x, y, w, h = extents(node)
        where = f"{w}x{h}+{x}+{y}"
    except Exception:
        where = "?"
    shown = text(node)
    return f"{role(node)} {name(node)!r} {where}" + (f" text={shown!r}" if shown != name(node) else "")


def dump(root, depth=0, out=None):
    lines = [] if out is None else out
    lines.append("  " * depth + describe(root))
    for child in children(root):
        if child is not None and showing(child):
            dump(child, depth + 1, lines)
    return lines


class Window:
    """The program's frame in the accessibility tree, found by the program's process id."""

    def __init__(self, pid):
        self.pid = pid
        self.frame = None

    def find_frame(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app is None or app.get_process_id() != self.pid:
                    continue
            except Exception:
                continue
            # Read every property afresh: the checks below look at changes the tree may
            # not have sent an event for yet.
            app.set_cache_mask(pyatspi.cache.NONE)
            for node in children(app):
                if role(node) == "frame" and showing(node):
                    return node
        return None

    def nodes(self):
        return list(visible_nodes(self.frame)) if self.frame is not None else []

    def find(self, wanted_role, wanted_name=None, where=None):
        for node in self.nodes():
            if role(node) != wanted_role:
                continue
            if wanted_name is not None and name(node) != wanted_name:
                continue
            if where is not None and not where(node):
                continue
            return node
        return None

    def labeled_edit(self, caption):
        """The edit under a caption, as a person pairs them: the edit's accessible name is
        the caption, or the caption stands just above its left edge."""
        edit = self.find("text", caption)
        if edit is not None:
            return edit
        label = self.find("label", caption)
        if label is None:
            return None
        lx, ly, _, lh = extents(label)
        for node in self.nodes():
            if role(node) != "text":
                continue
            x, y, _, _ = extents(node)
            if abs(x - lx) <= 2 and 0 <= y - (ly + lh) <= 8:
                return node
        return None


def inside(node, box):
    """Whether node lies wholly within box on screen (a list scrolled in part shows rows
    half outside it)."""
    x, y, w, h = extents(node)
    bx, by, bw, bh = extents(box)
    return bx <= x and by <= y and x + w <= bx + bw and y + h <= by + bh


# The program, once started: a wait ends at once when it has gone.
WATCHED = []

# What the program told the accessibility bus: (event type, source, detail text).
EVENTS = []


def on_event(event):
    try:
        detail = event.detail1 if event.type.startswith("object:state-changed") else event.any_data
        EVENTS.append((event.type, event.source, str(detail)))
    except Exception:
        pass


def pump_events():
    """Hands the events that have arrived to on_event."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def forget_events():
    """Starts EVENTS afresh. What arrived before, though not yet handed over (an event the
    program sent just before the answer that ended a wait), is handed over first, and so
    forgotten with the rest."""
    pump_events()
    EVENTS.clear()


def labels_of(node):
    """The names of the labels that a node's labelled-by relation points at."""
    names = []
    try:
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                names.extend(name(relation.getTarget(i)) for i in range(relation.getNTargets()))
    except Exception:
        pass
    return names


def screen_size():
    width, height = run("xdotool", "getdisplaygeometry").split()
    return int(width), int(height)


def wait_for(what, probe, timeout=WAIT_S):
    """Polls probe until it gives something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        pump_events()
        try:
            found = probe()
        except Failure:
            raise
        except Exception:  # a node vanished mid-walk; the next poll sees the new tree
            found = None
        if found:
            return found
        if WATCHED and WATCHED[0].poll() is not None:
            raise Failure(f"the program ended with status {WATCHED[0].returncode} while the "
                          f"test waited for {what}")
        if time.monotonic() > deadline:
            raise Failure(f"waited {timeout:.0f} s for {what}")
        time.sleep(POLL_S)


# ---------------------------------------------------------------------------------------
# Input and pictures


def run(*command, timeout=15):
    return subprocess.run(command, check=True, timeout=timeout, text=True,
                          capture_output=True).stdout


def key(*keys):
    run("xdotool", "key", "--delay", "60", *keys)


def type_text(chars):
    run("xdotool", "type", "--delay", "40", chars)


# Qt 6.4 gives the accessibility tree its positions in its own scaled pixels, not the
# screen's: at a scale factor they are multiplied back before the pointer goes there.
POINTER_SCALE = [1.0]


def click(node, double=False):
    x, y, w, h = (round(v * POINTER_SCALE[0]) for v in extents(node))
    if w <= 0 or h <= 0:
        raise Failure(f"cannot click {describe(node)}: it has no area on screen")
    # No --sync: it waits for the pointer to move, forever when it already stands there.
    run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
    if double:
        run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
    else:
        run("xdotool", "click", "1")


def screenshot(window_id, path):
    # No dates in the file, so an unchanged window gives unchanged bytes.
    run("import", "-window", window_id, "-define", "png:exclude-chunks=date,time",
        "+set", "date:create", "+set", "date:modify", path)


# ---------------------------------------------------------------------------------------
# The walk through the program


class Session:
    def __init__(self, program, shots, scratch, env=None, shot_suffix="", kept=None):
        self.program = program
        self.shots = shots
        self.scratch = scratch
        self.env = env or {}
        # The screenshots of a session are named with this suffix; only the kept ones are
        # taken, when a list is given.
        self.shot_suffix = shot_suffix
        self.kept = kept
        self.process = None
        self.window = None
        self.window_id = None
        self.step = "start"

    def shot(self, file_name):
        if not self.shots or (self.kept is not None and file_name not in self.kept):
            return
        file_name = file_name.replace(".png", self.shot_suffix + ".png")
        path = os.path.join(self.shots, file_name)
        # Let the frame that goes with the tree just read reach the screen. Qt puts a whole
        # frame on the screen at once, so a capture of one flat colour is a window not yet
        # painted, and another capture follows.
        time.sleep(0.3)

        def painted():
            screenshot(self.window_id, path)
            return int(run("identify", "-format", "%k", path)) > 1

        wait_for(f"a painted window to capture as {file_name}", painted, timeout=10)
        log(f"screenshot {file_name}")

    def menu(self, access_letter, item_letter, caption):
        """Alt plus the menu's letter, then the item's letter, as the menu bar's underlines
        show them; waits for the item to be on screen and enabled before choosing it."""
        key(f"alt+{access_letter}")
        try:
            item = wait_for(f"the open menu to show {caption!r}",
                            lambda: self.window_menu_item(caption), timeout=5)
        except Failure:
            # A loaded test machine has been seen to lose the key: no menu opened at all.
            # The window is focused again and the key pressed once more; a program whose
            # menu does not open still fails below. A menu already open is waited for.
            if not self.any_menu_open():
                log(f"alt+{access_letter} opened no menu; pressed again")
                self.activate()
                key(f"alt+{access_letter}")
            item = wait_for(f"the open menu to show {caption!r}",
                            lambda: self.window_menu_item(caption))
        if not has_state(item, pyatspi.STATE_ENABLED):
            raise Failure(f"the menu item {caption!r} is greyed")
        key(item_letter)
        wait_for(f"the menu to close after {caption!r}",
                 lambda: self.window_menu_item(caption) is None)

    def any_menu_open(self):
        try:
            return any(role(node) in ("menu", "popup menu")
                       for node in visible_nodes(self.window.frame))
        except Exception:  # a node vanished mid-walk: something is changing, so wait on
            return True

    def window_menu_item(self, caption):
        # An open menu is a window of its own, a child of the menu bar's item in the tree.
        for node in visible_nodes(self.window.frame):
            if role(node) == "menu item" and name(node).replace("&", "") == caption:
                if role(node.parent) == "menu" or role(node.parent) == "popup menu":
                    return node
        return None

    def start(self, arguments=()):
        self.step = "starting the program"
        env = dict(os.environ)
        env["QT_QPA_PLATFORM"] = "xcb"  # the test runs may ask Qt for its offscreen platform
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["XDG_RUNTIME_DIR"] = os.path.join(self.scratch, "runtime")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        # The folder views open on the home folder: one of the test's own, with data files.
        env["HOME"] = os.path.join(self.scratch, "home")
        self.make_data_files(env["HOME"])
        env.update(self.env)
        POINTER_SCALE[0] = float(self.env.get("QT_SCALE_FACTOR", "1"))
        self.process = subprocess.Popen([self.program, *arguments], env=env, cwd=self.scratch,
                                        stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(self.scratch, "program.log"),
                                                    "w"))
        self.window = Window(self.process.pid)
        WATCHED[:] = [self.process]
        # Before the window exists, so the program sends these from its start.
        pyatspi.Registry.registerEventListener(on_event, "object:text-changed:insert",
                                               "object:state-changed:showing",
                                               "object:state-changed:focused")

        self.window.frame = wait_for("the program's window in the accessibility tree",
                                     self.window.find_frame)
        self.window_id = wait_for(
            "the program's window on the X display",
            lambda: run("xdotool", "search", "--onlyvisible", "--pid",
                        str(self.process.pid)).split()[-1])
        self.activate()

    def activate(self):
        # No window manager gives the focus here; a person's click would. Without it the
        # menu bar would not see Alt+F.
        def focused():
            # Asked again on each poll: a window mapped a moment ago may refuse the focus.
            run("xdotool", "windowfocus", self.window_id)
            return has_state(self.window.frame, pyatspi.STATE_ACTIVE)

        wait_for("the window to become active", focused)

    def check_start_window(self):
        self.step = "the start window"
        frame = self.window.frame
        if name(frame) != TITLE:
            raise Failure(f"the window's title is {name(frame)!r}, not {TITLE!r}")
        _, _, width, height = extents(frame)
        menu_bar = self.window.find("menu bar")
        if menu_bar is None:
            raise Failure("the window shows no menu bar")
        _, _, _, bar_height = extents(menu_bar)
        if (width, height - bar_height) != FACE_SIZE:
            raise Failure(f"the window is {width}x{height} with a {bar_height} px menu bar; "
                          f"its face should be {FACE_SIZE[0]}x{FACE_SIZE[1]}")
        titles = [name(n).replace("&", "") for n in children(menu_bar)]
        if titles != ["Fisiere", "Prelucrare date", "Ajutor"]:
            raise Failure(f"the menu bar reads {titles}")
        shown = [describe(n) for n in self.window.nodes()
                 if role(n) in CONTROL_ROLES and n != self.window.frame]
        if shown != [describe(self.window.find("label", "Calculul determinantilor"))]:
            raise Failure(f"the start window should show the title label alone; it shows {shown}")
        greyed = sorted(name(n).replace("&", "") for n in all_nodes(menu_bar)
                        if role(n) == "menu item" and not has_state(n, pyatspi.STATE_ENABLED))
        if greyed != sorted(GREYED_AT_START):
            raise Failure(f"the greyed menu items at start are {greyed}, not {GREYED_AT_START}")
        self.check_placement()
        log(f"window {TITLE!r}, {width}x{height}")
        self.shot("start-window.png")

    def check_placement(self):
        """At (277, 118) where the screen shows the window whole there; otherwise moved the
        least that does."""
        screen_w, screen_h = screen_size()
        x, y, width, height = extents(self.window.frame)
        wanted = (min(277, screen_w - width), min(118, screen_h - height))
        if (x, y) != wanted or x < 0 or y < 0 or x + width > screen_w or y + height > screen_h:
            raise Failure(f"the window stands at {x},{y} ({width}x{height}) on a {screen_w}x"
                          f"{screen_h} screen; it should stand at {wanted[0]},{wanted[1]}")
        log(f"window at {x},{y} on a {screen_w}x{screen_h} screen")

    def expect_focus(self, what, *nodes):
        """Waits until one of nodes has the focus. (A view's current item reads as focused
        whether or not the view has the focus, so the views themselves are asked.)"""
        wait_for(f"the focus on {what}", lambda: any(
            node is not None and has_state(node, pyatspi.STATE_FOCUSED) for node in nodes),
            timeout=5)

    def compute(self):
        self.step = "Introducere date"
        self.menu("f", "n", "Introducere date")
        combo = wait_for("the order box", lambda: self.window.find("combo box"))
        wait_for("the caption 'Ordinul determinantului n='",
                 lambda: self.window.find("label", "Ordinul determinantului n="))
        self.expect_focus("the order box", combo,
                          *[c for c in children(combo) if role(c) == "text"])

        self.step = "picking order 3"
        # The box's text field, not its arrow: typing completes to the first item. Down steps
        # from the item the typed text selects (2 -> 3), not from the one picked before (5).
        click(next((c for c in children(combo) if role(c) == "text"), combo))
        type_text("5")
        key("Return")
        wait_for("a 5 x 5 grid", lambda: self.grid_of_order(5))
        key("ctrl+a")
        type_text("2")
        wait_for("a 2 x 2 grid", lambda: self.grid_of_order(2))
        key("Down")
        table = wait_for("a 3 x 3 grid", lambda: self.grid_of_order(3))
        button = wait_for("the button 'Calculeaza'",
                          lambda: self.window.find("push button", "Calculeaza"))
        # Named by its label, not by the order it shows; the order is its field's text.
        combo = self.window.find("combo box")
        field = next((c for c in children(combo) if role(c) == "text"), None)
        if (name(combo), labels_of(combo), field and text(field)) != (
                "Ordinul determinantului n=", ["Ordinul determinantului n="], "3"):
            raise Failure(f"the order box reads name {name(combo)!r}, labelled by "
                          f"{labels_of(combo)}, text {field and text(field)!r}")

        self.step = "typing the entries"
        # Enter takes a cell in, the arrows move on; Tab after the last entry takes it in and
        # leaves the grid for "Calculeaza", where Enter computes.
        grid = table.queryTable()
        click(grid.getAccessibleAt(0, 0))
        for r, row in enumerate(ENTRIES):
            for c, entry in enumerate(row):
                type_text(entry)
                if (r, c) == (len(ENTRIES) - 1, len(row) - 1):
                    key("Tab")
                elif c < len(row) - 1:
                    key("Return", "Right")
                else:
                    key("Return", "Down", "Home")

        def cells():
            return [[text(grid.getAccessibleAt(r, c)) for c in range(3)] for r in range(3)]

        try:
            wait_for("the grid to hold the typed entries", lambda: cells() == ENTRIES, timeout=5)
        except Failure:
            raise Failure(f"the grid shows {cells()} after typing {ENTRIES}")
        wait_for("Tab to move the focus to 'Calculeaza'",
                 lambda: has_state(button, pyatspi.STATE_FOCUSED), timeout=5)
        self.step = "Calculeaza"
        forget_events()
        key("Return")
        value = wait_for("the value box", lambda: self.showing_edit(
            "Valoarea determinantului este"))
        value_text = wait_for(f"the value {VALUE!r}",
                              lambda: text(value) if text(value) == VALUE else None, timeout=5)
        # The focus stays on the button; the box tells the reader its new text once it is on
        # screen (a reader passes over what hidden objects say).
        def announced():
            shown = [i for i, (kind, source, detail) in enumerate(EVENTS)
                     if kind == "object:state-changed:showing" and source == value
                     and detail == "1"]
            return any(kind.startswith("object:text-changed:insert") and source == value
                       and detail == VALUE for kind, source, detail in EVENTS[shown[-1]:]
                       ) if shown else False

        wait_for(f"the value box to announce {VALUE!r} once shown", announced, timeout=5)
        self.expect_focus("the button 'Calculeaza'", button)
        duration = wait_for("the duration box",
                            lambda: self.showing_edit("Durata executiei [milisecunde]:"))
        duration_text = text(duration)
        if not re.fullmatch(r"[0-9]+", duration_text):
            raise Failure(f"the duration box shows {duration_text!r}, not a whole number")
        log(f"value {value_text}, duration {duration_text} ms")
        self.shot("manual-entry.png")

        self.step = "pasting a block into a cell being typed into"
        # The top-left 2 x 2 block, copied, then pasted while "9" is being typed into the
        # middle cell: the block fills the cells from there, clipped to the grid, in place of
        # the 9.
        click(grid.getAccessibleAt(0, 0))
        key("shift+Down", "shift+Right", "ctrl+c")
        click(grid.getAccessibleAt(1, 1))
        type_text("9")
        key("ctrl+v", "Return")
        pasted = [["1", "2", "3"], ["4", "1", "2"], ["7", "4", "5"]]
        try:
            wait_for("the pasted block in the grid", lambda: cells() == pasted, timeout=5)
        except Failure:
            raise Failure(f"the grid shows {cells()} after the paste, not {pasted}")
        log("pasted a 2 x 2 block into a cell being typed into")

    def grid_of_order(self, n):
        return self.window.find("table", where=lambda t: t.queryTable().nRows == n and
                                t.queryTable().nColumns == n)

    def showing_edit(self, caption):
        edit = self.window.labeled_edit(caption)
        return edit if edit is not None and showing(edit) else None

    def save_result(self):
        self.step = "Salveaza rezultatul (the screen)"
        self.menu("p", "s", "Salveaz\u00e3 rezultatul")
        wait_for("the caption 'Selectati calea:'",
                 lambda: self.window.find("label", "Selectati calea:"))
        wait_for(f"the value line 'Valoarea determinantului este {VALUE}'",
                 lambda: self.window.find("label", f"Valoarea determinantului este {VALUE}"))
        tree = wait_for("the folder tree", lambda: self.window.find("tree"))
        self.expect_focus("the folder tree", tree)

        self.step = "choosing a folder"
        # Enter on a folder chosen in the tree shows the path field with that folder; the
        # folder to save into is then typed over it. The folder chosen is the test's own home,
        # where the tree unfolds to: the folders around it in /tmp are other programs', and
        # may go or come while the test looks.
        home = os.path.join(self.scratch, "home")
        rows = []

        def settled_on_home():
            # The rows stand still: a click lands on the row it aims at.
            shown = [(name(n), extents(n)) for n in children(tree)
                     if role(n) in ("table cell", "tree item")]
            moved, rows[:] = shown != rows, shown
            current = next((n for n in children(tree) if has_state(n, pyatspi.STATE_FOCUSED)),
                           None)
            if moved or current is None or name(current) != "home" or not inside(current, tree):
                return None
            return current

        folder_item = wait_for("the tree on the home folder, in view", settled_on_home)
        # Enter on the selected folder is its double click.
        click(folder_item)
        wait_for("the home folder selected", lambda: has_state(folder_item, pyatspi.STATE_SELECTED),
                 timeout=5)
        key("Return")
        path_edit = wait_for("the path field 'Calea fisierului:'",
                             lambda: self.showing_edit("Calea fisierului:"))
        self.expect_focus("the path field", path_edit)
        chosen = wait_for("the path field to hold the folder", lambda: text(path_edit))
        if chosen != home:
            raise Failure(f"the path field shows {chosen!r}, not the folder chosen, {home!r}")
        name_edit = wait_for("the name field",
                             lambda: self.showing_edit("Numele fisierului (fara extensie):"))

        folder = os.path.join(self.scratch, "rezultate")
        os.mkdir(folder)
        click(path_edit)
        key("ctrl+a")
        type_text(folder)
        wait_for("the path field to hold the typed folder",
                 lambda: text(path_edit) == folder, timeout=5)
        click(name_edit)
        type_text("determinant")
        button = wait_for("the button 'Salveaza rezultatul' to be enabled",
                          lambda: self.window.find(
                              "push button", "Salveaza rezultatul",
                              lambda b: has_state(b, pyatspi.STATE_ENABLED)))

        self.step = "Salveaza rezultatul (the button)"
        # From the name field past the folder tree to the button, which Enter presses.
        key("Tab")
        wait_for("the folder tree to take the focus",
                 lambda: has_state(tree, pyatspi.STATE_FOCUSED), timeout=5)
        key("Tab")
        wait_for("the button 'Salveaza rezultatul' to take the focus",
                 lambda: has_state(button, pyatspi.STATE_FOCUSED), timeout=5)
        key("Return")
        saved = os.path.join(folder, "determinant.txt")
        wait_for(f"{saved} to be written", lambda: os.path.exists(saved) and
                 text(name_edit) == "")
        with open(saved, "rb") as f:
            content = f.read()
        if content != (VALUE + "\r\n").encode():
            raise Failure(f"{saved} holds {content!r}, not {(VALUE + chr(13) + chr(10))!r}")
        others = sorted(set(os.listdir(folder)) - {"determinant.txt"})
        if others:
            raise Failure(f"the save left other files in the folder: {others}")
        log(f"saved {content!r}")

        self.step = "Salveaza date in fisier"
        self.menu("f", "s", "Salveaz\u00e3 date in fisier")
        wait_for("the caption 'Matricea este:'", lambda: self.window.find("label", "Matricea este:"))
        tree = wait_for("the folder tree", lambda: self.window.find("tree"))
        self.expect_focus("the folder tree", tree)

    def make_data_files(self, home):
        folder = os.path.join(home, "date")
        os.makedirs(folder, exist_ok=True)
        for file_name, content in DATA_FILES.items():
            with open(os.path.join(os.fsencode(folder), file_name), "wb") as f:
                f.write(content)

    def list_item(self, list_view, item_name):
        return next((n for n in visible_nodes(list_view)
                     if role(n) == "list item" and name(n) == item_name), None)

    def check_list_reads(self, list_view, file_names):
        """A reader sees each entry of the folder shown as an item of the list, by its name,
        and moving through the list moves the reader's focus from item to item."""
        self.step = "the file list as a reader sees it"

        def items():
            return [name(n) for n in children(list_view) if role(n) == "list item"]

        try:
            wait_for(f"the list's items {file_names}", lambda: items() == file_names, timeout=10)
        except Failure:
            raise Failure(f"the list of a folder holding {file_names} shows "
                          f"{[describe(n) for n in children(list_view)]}")
        # The folder opens with its first item current; each Down moves on to the next.
        wait_for(f"the reader's focus on {file_names[0]!r}", lambda: has_state(
            self.list_item(list_view, file_names[0]), pyatspi.STATE_FOCUSED), timeout=5)
        forget_events()
        for _ in file_names[1:]:
            key("Down")
        wait_for("the reader's focus on each file in turn", lambda: [
            name(source) for kind, source, detail in EVENTS
            if kind == "object:state-changed:focused" and detail == "1"] == file_names[1:],
            timeout=5)
        log(f"the file list reads {file_names}, item by item")

    def load_files(self):
        self.step = "Incarca date din fisier"
        self.menu("f", "i", "Incarc\u00e3 date din fisier")
        wait_for("the caption 'Selectati fisierul:'",
                 lambda: self.window.find("label", "Selectati fisierul:"))
        list_view = wait_for("the file list", lambda: self.window.find("list"))

        self.step = "opening a folder with Enter"
        folder = wait_for("the folder 'date' in the list", lambda: self.list_item(list_view, "date"))
        click(folder)
        key("Return")
        wait_for("the files of 'date' in the list",
                 lambda: self.list_item(list_view, "b.txt") is not None)
        self.check_list_reads(list_view, ["a.txt", "b.txt", "\ufffd.txt"])

        self.step = "loading a file named in Latin-1 with Enter"
        # "\xe9.txt" shows as U+FFFD ".txt" and opens by its real bytes.
        click(wait_for("the file '\ufffd.txt'", lambda: self.list_item(list_view, "\ufffd.txt")))
        key("Return")
        wait_for("the loaded order 'Ordinul determinantului este n=1'",
                 lambda: self.window.find("label", "Ordinul determinantului este n=1"))
        table = wait_for("the loaded 1 x 1 grid", lambda: self.grid_of_order(1))
        cell = table.queryTable().getAccessibleAt(0, 0)
        wait_for("the loaded entry 9", lambda: text(cell) == "9", timeout=5)
        log("Enter opened a folder and loaded a file whose name is no UTF-8")

        self.step = "Deschide on a file removed after it was chosen"
        click(wait_for("the file 'b.txt'", lambda: self.list_item(list_view, "b.txt")))
        os.remove(os.path.join(self.scratch, "home", "date", "b.txt"))
        # Time enough for a view that watches the folder to notice.
        time.sleep(1.5)
        deschide = wait_for("the button 'Deschide' enabled", lambda: self.window.find(
            "push button", "Deschide", lambda b: has_state(b, pyatspi.STATE_ENABLED)))
        click(deschide)
        self.answer("File not found.", "OK")
        if text(cell) != "9" or self.grid_of_order(1) is None:
            raise Failure("the grid changed after the chosen file was gone")
        # The box took the focus; no window manager gives it back to the window here.
        self.activate()
        click(self.list_item(list_view, "a.txt"))
        key("F5")
        wait_for("F5 to read the folder again without 'b.txt'",
                 lambda: self.list_item(list_view, "b.txt") is None
                 and self.list_item(list_view, "a.txt") is not None)
        log("Deschide reported the removed file; F5 read the folder again")

    def help_pages(self):
        self.step = "Descrierea metodei"
        self.menu("a", "d", "Descrierea metodei")
        page = wait_for("the method text", lambda: self.window.find(
            "label", where=lambda n: name(n).startswith(METHOD_TEXT_START)))
        self.expect_focus("the method text", page)
        formula = wait_for("the formula picture", lambda: self.window.find("image", FORMULA_NAME))
        description = formula.description
        missing = [part for part in FORMULA_PARTS if part not in description]
        if missing:
            raise Failure(f"the formula's description {description!r} lacks {missing}")
        self.shot("method-help.png")

        self.step = "Utilizarea aplicatiei"
        self.menu("a", "u", "Utilizarea aplicatiei")
        page = wait_for("the usage text", lambda: self.window.find(
            "label", where=lambda n: name(n).startswith(USAGE_TEXT_START)))
        self.expect_focus("the usage text", page)
        if self.window.find("label", where=lambda n: name(n).startswith(METHOD_TEXT_START)):
            raise Failure("the method text is still on screen beside the usage text")
        self.shot("usage-help.png")

    def load_screen(self):
        self.step = "Incarca date din fisier"
        self.menu("f", "i", "Incarc\u00e3 date din fisier")
        tree = wait_for("the folder tree", lambda: self.window.find("tree"))
        wait_for("the file list", lambda: self.window.find("list"))
        self.expect_focus("the folder tree", tree)

        # The tree unfolds to the home folder: a reader finds the folders on the way to it in
        # their order, each by its name, and no item without one.
        self.step = "the folder tree as a reader sees it"
        home = os.path.join(self.scratch, "home")
        on_the_way = ["/"] + [part for part in home.split("/") if part]

        def tree_reads():
            items = [name(n) for n in children(tree) if role(n) in ("table cell", "tree item")]
            rest = iter(items)
            found = all(folder in rest for folder in on_the_way)  # in order, as unfolded
            return items if found and all(items) else None

        try:
            wait_for(f"the tree's items {on_the_way}", tree_reads, timeout=10)
        except Failure:
            items = [describe(n) for n in children(tree)][:24]
            raise Failure(f"the tree unfolded to {home} shows the items {items} ...")
        log(f"the folder tree reads {on_the_way}")


    def leave(self):
        self.step = "Iesire"
        self.menu("f", "e", "Iesire")
        self.answer("Parasiti aplicatia?", "Yes")
        self.answer("Acesta este modelul pentru Calcul Numeric!", "OK")
        try:
            status = self.process.wait(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {WAIT_S:.0f} s after the farewell box")
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        log("the program ended after Iesire")

    def open_file_at_start(self):
        """The program started with a data file's name, relative to its current folder."""
        self.step = "starting the program with a data file"
        folder = os.path.join(self.scratch, "date")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "m3.txt"), "wb") as f:
            f.write(b"".join(" ".join(row).encode() + b"\r\n" for row in [["3"], *ENTRIES]))
        self.start([os.path.join("date", "m3.txt")])
        wait_for("the order line 'Ordinul determinantului este n=3'",
                 lambda: self.window.find("label", "Ordinul determinantului este n=3"))
        table = wait_for("a 3 x 3 grid", lambda: self.window.find(
            "table", where=lambda t: t.queryTable().nRows == 3 and t.queryTable().nColumns == 3))
        grid = table.queryTable()
        shown = [[text(grid.getAccessibleAt(r, c)) for c in range(3)] for r in range(3)]
        if shown != ENTRIES:
            raise Failure(f"the grid shows {shown}, the file holds {ENTRIES}")
        wait_for("the button 'Calculeaza'", lambda: self.window.find("push button", "Calculeaza"))
        wait_for("the file list", lambda: self.window.find("list"))
        log("a data file named at start opens on the loaded screen")

        # A desktop groups the window with its menu entry by the window's class.
        self.step = "the window's class"
        entries = [os.path.join(RESOURCES, n) for n in os.listdir(RESOURCES)
                   if n.endswith(".desktop")]
        if len(entries) != 1:
            raise Failure(f"not one desktop entry in {RESOURCES}: {entries}")
        entry_name = os.path.basename(entries[0])[:-len(".desktop")]
        with open(entries[0], encoding="utf-8") as f:
            wm_class = re.search(r"^StartupWMClass=(.*)$", f.read(), re.M)
        # WM_CLASS(STRING) = "Determinanti", "org.example.determinanti"
        shown = run("xprop", "-id", self.window_id, "WM_CLASS")
        window_class = re.findall(r'"([^"]*)"', shown)[-1:]
        if wm_class is None or [wm_class.group(1)] != window_class or window_class != [entry_name]:
            raise Failure(f"the window's class {window_class}, the entry's StartupWMClass "
                          f"{wm_class and wm_class.group(1)!r} and its name {entry_name!r} differ")
        log(f"window class {entry_name}")
        self.process.terminate()
        self.process.wait(timeout=WAIT_S)

    def check_dark_palette(self):
        """The window took the desktop's dark colours: its menu bar is dark."""
        self.step = "the dark palette"
        path = os.path.join(self.scratch, "dark.png")

        def menu_bar_is_dark():
            screenshot(self.window_id, path)
            # The mean of the top rows, which the menu bar covers, on a 0 to 1 scale.
            mean = float(run("convert", path, "-crop", "100%x8+0+0", "-colorspace", "Gray",
                             "-format", "%[fx:mean]", "info:"))
            return mean < 0.35

        wait_for("a dark menu bar", menu_bar_is_dark, timeout=5)

    def answer(self, message, button_caption):
        """Clicks a button of the message box that shows message."""

        def box():
            desktop = pyatspi.Registry.getDesktop(0)
            for app in children(desktop):
                try:
                    if app is None or app.get_process_id() != self.process.pid:
                        continue
                except Exception:
                    continue
                app.set_cache_mask(pyatspi.cache.NONE)
                for top in children(app):
                    if top is None or not showing(top) or top == self.window.frame:
                        continue
                    nodes = list(visible_nodes(top))
                    if any(text(n) == message for n in nodes):
                        for n in nodes:
                            if role(n) == "push button" and name(n).replace("&", "") == button_caption:
                                return n
            return None

        button = wait_for(f"a box saying {message!r} with the button {button_caption!r}", box)
        click(button)
        # Until the box has closed, a key sent next would go to it, not to the window.
        wait_for(f"the box saying {message!r} to close", lambda: self.process.poll() is not None
                 or box() is None)


def dark_desktop(scratch):
    """The environment of a desktop with a dark colour scheme: Qt reads a KDE desktop's
    colours from its kdeglobals file."""
    colors = {
        "Window": ("49,54,59", "239,240,241"),
        "View": ("35,38,41", "239,240,241"),
        "Button": ("49,54,59", "239,240,241"),
        "Selection": ("61,174,233", "0,0,0"),
        "Tooltip": ("49,54,59", "239,240,241"),
    }
    lines = []
    for group, (background, foreground) in colors.items():
        lines += [f"[Colors:{group}]", f"BackgroundNormal={background}",
                  f"BackgroundAlternate={background}", f"ForegroundNormal={foreground}", ""]
    config = os.path.join(scratch, "dark-config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "kdeglobals"), "w") as f:
        f.write("\n".join(lines))
    return {"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5",
            "XDG_CONFIG_HOME": config, "KDEHOME": config}


def main():
    args = sys.argv[1:]
    looks = bool(args) and args[0] == "--looks"
    if looks:
        args = args[1:]
    if len(args) not in (1, 2):
        sys.exit(__doc__)
    program = os.path.abspath(args[0])
    shots = os.path.abspath(args[1]) if len(args) == 2 else None
    if not os.access(program, os.X_OK):
        sys.exit(f"e2e: {program} is not an executable program")
    if shots:
        os.makedirs(shots, exist_ok=True)

    scratch = tempfile.mkdtemp(prefix="determinanti-e2e-")
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sessions = []
    ok = False
    try:
        if looks:
            # The entry screen at 150 %, and the entry and usage screens in a dark palette.
            session = Session(program, shots, scratch, {"QT_SCALE_FACTOR": "1.5"}, "-150",
                              ["manual-entry.png"])
            sessions.append(session)
            session.start()
            session.compute()
            session.leave()
            session = Session(program, shots, scratch, dark_desktop(scratch), "-dark",
                              ["manual-entry.png", "usage-help.png"])
            sessions.append(session)
            session.start()
            session.check_dark_palette()
            session.compute()
            session.help_pages()
            session.leave()
        else:
            session = Session(program, shots, scratch)
            sessions.append(session)
            session.start()
            session.check_start_window()
            session.compute()
            session.save_result()
            session.help_pages()
            session.load_screen()
            session.load_files()
            session.leave()
            session.open_file_at_start()
        ok = True
        log("passed")
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        print(f"e2e: FAILED during {session.step}: {error}", file=sys.stderr)
        if isinstance(error, subprocess.CalledProcessError):
            print(error.stderr, file=sys.stderr)
        if session.window is not None and session.window.frame is not None:
            print("e2e: the window as the accessibility tree shows it:", file=sys.stderr)
            print("\n".join(dump(session.window.frame)), file=sys.stderr)
        failure_shot = os.path.join(tempfile.gettempdir(), "determinanti-e2e-failure.png")
        try:
            run("import", "-window", "root", failure_shot)
            print(f"e2e: screenshot of the screen: {failure_shot}", file=sys.stderr)
        except Exception:
            pass
        log_file = os.path.join(scratch, "program.log")
        if os.path.exists(log_file) and os.path.getsize(log_file):
            print("e2e: the program's messages:", file=sys.stderr)
            with open(log_file, errors="replace") as f:
                sys.stderr.write(f.read()[-4000:])
    finally:
        for process in [session.process for session in sessions] + [launcher]:
            if process is not None:
                processes.stop(process)
        shutil.rmtree(scratch, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    main()
