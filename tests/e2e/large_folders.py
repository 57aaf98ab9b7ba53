#!/usr/bin/python3
"""The folder views stay answering on a huge folder and beside a hung mount.

Usage: large_folders.py PROGRAM

Runs inside an X server and a session bus of its own (with_xvfb.sh), as root: it builds a
small FUSE file system whose every look-up below its root sleeps for ever (hung_fs.c, with
libfuse3), mounts it in a temporary folder, and starts PROGRAM with a home folder that holds
a link into it ("blocat"), a folder of 100,000 files ("mare") and a folder of data files
("date"). All the while a probe sends the window _NET_WM_PING, which the program answers on
its window's thread, and measures each answer:

  Fisiere > Incarca date din fisier, on the home folder with the hung link
    -> the list shows "date", "mare" and "blocat" (a plain item, greyed: it cannot be
       chosen, as loading it would block on the mount), and repaints: a click
       selects "date" on screen while a look-up into the mount hangs;
  Enter on "mare"
    -> the list fills to 100,010 items;
  F5, then F5 three times at once
    -> the folder is read again, each time 100,010 items, never more (an earlier read that
       went on would add its items again);
  F5 and at once Ajutor > Utilizarea aplicatiei, then back to the file list
    -> the read that leaving cut short is read again, whole;
  Backspace, Fisiere > Iesire, Yes, OK
    -> the window closes at once, though a thread of the program still waits on the mount
       (a FUSE look-up that its file system has taken cannot be ended, not even by SIGKILL),
       and once the mount is gone the program ends with status 0;

and the window answered every ping within 100 ms from the file screen on, besides the time
that the round trip's threads waited for a processor on a loaded machine. The probe's figures
(answers, median, slowest, the most waiting) are printed at the end. Every wait is bounded.
"""
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi
from Xlib import X, display as xdisplay
from Xlib.protocol import event as xevent

import e2e
import make_folder
import processes
from e2e import Failure, children, click, key, log, name, role, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
FILES = 100_000
ROWS = FILES + 10  # the generator's ten folders
LIMIT_MS = 100


def waited_for_a_processor_ns(threads):
    """How long these threads ((process id, thread id) pairs) have waited, all told, to be
    given a processor they were ready to run on (schedstat), in nanoseconds."""
    total = 0
    for pid, tid in threads:
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[1])
        except (OSError, ValueError, IndexError):
            pass
    return total


def x_server_pid():
    """The X server that with_xvfb.sh started: a child of one of this script's forebears."""
    def field(pid, key):
        try:
            with open(f"/proc/{pid}/status") as f:
                return next((line.split()[1] for line in f if line.startswith(key + ":")), "")
        except OSError:
            return ""

    pids = [int(p) for p in os.listdir("/proc") if p.isdigit()]
    forebear = os.getppid()
    while forebear > 1:
        for pid in pids:
            if field(pid, "PPid") == str(forebear) and field(pid, "Name") == "Xvfb":
                return pid
        forebear = int(field(forebear, "PPid") or 0)
    return None


class Pinger(threading.Thread):
    """Pings the window every 20 ms and keeps each answer's delay (_NET_WM_PING: the program
    answers it on its window's thread, so a window that does not answer shows here).

    What counts is the delay less the time that the links of the round trip (this thread,
    the X server and the window's thread) spent ready to run but waiting for a processor: a
    loaded machine delays an answer so, a window that waits on a file system does not (it
    sleeps, it does not queue)."""

    def __init__(self, window_id, program_pid):
        super().__init__(daemon=True)
        self.threads = [(program_pid, program_pid)]
        server = x_server_pid()
        if server is not None:
            self.threads.append((server, server))
        self.display = xdisplay.Display()
        self.root = self.display.screen().root
        # The answer goes to the root window, for whoever listens to its structure.
        self.root.change_attributes(event_mask=X.StructureNotifyMask)
        self.window_id = window_id
        self.window = self.display.create_resource_object("window", window_id)
        self.protocols = self.display.intern_atom("WM_PROTOCOLS")
        self.ping = self.display.intern_atom("_NET_WM_PING")
        self.lock = threading.Lock()
        self.delays = []  # (phase, milliseconds)
        self.phase = None
        self.stopped = threading.Event()

    def run(self):
        threads = self.threads + [(os.getpid(), threading.get_native_id())]
        serial = 0
        while not self.stopped.is_set():
            serial += 1
            message = xevent.ClientMessage(
                window=self.window, client_type=self.protocols,
                data=(32, [self.ping, serial, self.window_id, 0, 0]))
            queued = waited_for_a_processor_ns(threads)
            start = time.monotonic()
            self.window.send_event(message, event_mask=X.NoEventMask)
            self.display.flush()
            delay = self.answer(serial, start, deadline=start + 10)
            queued = (waited_for_a_processor_ns(threads) - queued) / 1e6
            with self.lock:
                if self.phase is not None:
                    self.delays.append((self.phase, delay, queued))
            time.sleep(0.02)

    def answer(self, serial, start, deadline):
        while True:
            while self.display.pending_events():
                got = self.display.next_event()
                if (got.type == X.ClientMessage and got.client_type == self.protocols
                        and got.data[1][1] == serial):
                    return (time.monotonic() - start) * 1000
            left = deadline - time.monotonic()
            if left <= 0 or self.stopped.is_set():
                return (time.monotonic() - start) * 1000
            select.select([self.display.fileno()], [], [], min(left, 0.05))

    def measure(self, phase):
        with self.lock:
            self.phase = phase

    def slowest(self):
        with self.lock:
            return max((d for _, d, _ in self.delays), default=0.0)

    def report(self):
        with self.lock:
            delays = list(self.delays)
        if not delays:
            raise Failure("the probe got no answer at all")
        by_phase = {}
        for phase, delay, queued in delays:
            by_phase.setdefault(phase, []).append((delay, queued))
        for phase, values in by_phase.items():
            log(f"pings while {phase}: {len(values)}, median "
                f"{statistics.median(d for d, _ in values):.1f} ms, slowest "
                f"{max(d for d, _ in values):.1f} ms, waiting for a processor at most "
                f"{max(q for _, q in values):.1f} ms")
        slow = [(phase, round(d), round(q)) for phase, d, q in delays if d - q > LIMIT_MS]
        if slow:
            raise Failure(f"the window answered {len(slow)} of {len(delays)} pings later than "
                          f"{LIMIT_MS} ms, besides waiting for a processor (phase, ms, of "
                          f"which waiting): {slow[:10]}")


class HungMount:
    """hung_fs built from its source and mounted on a folder of scratch."""

    def __init__(self, scratch):
        self.folder = os.path.join(scratch, "mnt")
        self.program = os.path.join(scratch, "hung_fs")
        self.process = None

    def start(self):
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "fuse3"], check=True,
                               capture_output=True, text=True).stdout.split()
        subprocess.run(["cc", "-O1", "-o", self.program, os.path.join(HERE, "hung_fs.c"),
                        *flags], check=True, capture_output=True, text=True)
        os.makedirs(self.folder)
        self.process = subprocess.Popen([self.program, self.folder], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_for("the hung file system to be mounted", lambda: os.path.ismount(self.folder)
                 or self.process.poll() is not None, timeout=10)
        if self.process.poll() is not None:
            raise Failure(f"hung_fs ended with status {self.process.returncode}")

    def stop(self):
        # Killed, not asked: its sleeping look-ups never end. The kernel then fails every
        # call still waiting on the mount.
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        subprocess.run(["fusermount3", "-u", "-z", self.folder], capture_output=True)


class Session(e2e.Session):
    def __init__(self, program, scratch, mount):
        super().__init__(program, None, scratch)
        self.mount = mount
        self.list_view = None
        self.screen = None  # a connection to the X server of its own, for the list's pixels

    def make_data_files(self, home):
        super().make_data_files(home)
        make_folder.make(os.path.join(home, "mare"), FILES)
        os.symlink(os.path.join(self.mount.folder, "dir"), os.path.join(home, "blocat"))

    def rows(self):
        try:
            return self.list_view.childCount
        except Exception:
            return -1

    def keys(self, *keys):
        """Keys sent without looking at the window: a walk over the accessibility tree would
        ask the list for each of its 100,000 items."""
        key(*keys)

    def blind_menu(self, keys, what, done):
        """Keys that reach a command through a menu, sent blind (see keys). A loaded machine
        has been seen to lose a menu's key: when no menu opened and the command has not come,
        the window is focused again and the keys sent once more."""
        self.keys(*keys)
        try:
            wait_for(what, done, timeout=5)
            return
        except Failure:
            # The program's windows on screen: the main window, and a menu when one is open.
            shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                    str(self.process.pid)], capture_output=True, text=True)
            if len(shown.stdout.split()) == 1:
                log(f"{keys} opened no menu; sent again")
                self.activate()
                self.keys(*keys)
        wait_for(what, done, timeout=10)

    def file_screen_on_home(self, pinger):
        self.step = "the file screen on a home folder with a link into a hung mount"
        pinger.measure("the home folder with the hung link is read")
        self.menu("f", "i", "Incarc\u00e3 date din fisier")
        self.list_view = wait_for("the file list", lambda: self.window.find("list"))

        def items():
            return {name(n) for n in children(self.list_view) if role(n) == "list item"}

        wanted = {"date", "mare", "blocat"}
        shown = wait_for(f"the list to show {sorted(wanted)}", lambda: wanted <= items() and items(),
                         timeout=10)
        log(f"the home folder shows {sorted(shown)}")
        blocat = next(n for n in children(self.list_view) if name(n) == "blocat")
        if e2e.has_state(blocat, pyatspi.STATE_SELECTABLE):
            raise Failure("the link into the hung mount can be chosen: loading it would block")

        self.step = "repainting while a look-up hangs"
        date = next(n for n in children(self.list_view) if name(n) == "date")
        before = self.list_picture()
        click(date)
        wait_for("'date' selected", lambda: e2e.has_state(date, pyatspi.STATE_SELECTED), timeout=5)
        wait_for("the list repainted with 'date' selected", lambda: self.list_picture() != before,
                 timeout=5)
        log("the list repainted the selection while a look-up into the mount hangs")

    def list_picture(self):
        # The screen's pixels under the list, asked of the X server in one request: a capture
        # tool that grabs the server would hold up the pings while it waits for a processor.
        x, y, w, h = e2e.extents(self.list_view)
        if self.screen is None:
            self.screen = xdisplay.Display()
        root = self.screen.screen().root
        return root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data

    def wait_rows(self, what, timeout=60):
        most = 0

        def whole():
            nonlocal most
            now = self.rows()
            most = max(most, now)
            return now == ROWS

        start = time.monotonic()
        wait_for(what, whole, timeout=timeout)
        # A read left running would add its items again: the count stays.
        end = time.monotonic() + 1.0
        while time.monotonic() < end:
            most = max(most, self.rows())
            time.sleep(0.05)
        if most > ROWS or self.rows() != ROWS:
            raise Failure(f"the list of {ROWS} items showed {most} at most and ends on "
                          f"{self.rows()}")
        return time.monotonic() - start - 1.0

    def large_folder(self, pinger):
        self.step = "opening the folder of 100,000 files"
        pinger.measure("100,000 files are read")
        mare = next(n for n in children(self.list_view) if name(n) == "mare")
        click(mare)
        self.keys("Return")
        took = self.wait_rows(f"the list to hold {ROWS} items")
        log(f"the list holds {ROWS} items {took:.2f} s after Enter")

        self.step = "F5 on the folder of 100,000 files"
        pinger.measure("F5 reads 100,000 files again")
        click(self.list_view)
        self.keys("F5")
        took = self.wait_rows(f"F5 to read the {ROWS} items again")
        log(f"F5: the list holds {ROWS} items again after {took:.2f} s")

        self.step = "F5 pressed three times at once"
        pinger.measure("F5 thrice")
        subprocess.run(["xdotool", "key", "--delay", "5", "F5", "F5", "F5"], check=True,
                       timeout=15)
        took = self.wait_rows(f"three F5 to end on the {ROWS} items")
        log(f"F5 thrice: {ROWS} items once, after {took:.2f} s")

        self.step = "leaving the screen while the folder is read"
        pinger.measure("the screen is left during a read")
        self.blind_menu(("F5", "alt+a", "u"), "the usage help page",
                        lambda: not e2e.showing(self.list_view))
        self.blind_menu(("alt+f", "i"), "the file list back", lambda: e2e.showing(self.list_view))
        took = self.wait_rows(f"the list to be read again, whole, {ROWS} items")
        log(f"back on the file screen: {ROWS} items after {took:.2f} s")

        self.step = "back to the home folder"
        pinger.measure("the home folder is read again")
        click(self.list_view)
        self.keys("BackSpace")
        wait_for("the home folder in the list", lambda: 0 < self.rows() < 10, timeout=10)
        pinger.measure(None)

    def leave_beside_the_mount(self):
        self.step = "Iesire"
        self.menu("f", "e", "Iesire")
        self.answer("Parasiti aplicatia?", "Yes")
        self.answer("Acesta este modelul pentru Calcul Numeric!", "OK")

        def window_gone():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                    str(self.process.pid)], capture_output=True, text=True)
            return found.returncode != 0 or self.process.poll() is not None

        wait_for("the window to close after the farewell box", window_gone, timeout=10)
        log("the window closed while a look-up into the mount still hangs")
        self.mount.stop()
        try:
            status = self.process.wait(timeout=e2e.WAIT_S)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {e2e.WAIT_S:.0f} s after the mount went")
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        log("the program ended once the mount was gone")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        sys.exit("large_folders: FAILED: mounting the hung file system needs root")
    scratch = tempfile.mkdtemp(prefix="determinanti-large-")
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mount = HungMount(scratch)
    session = Session(program, scratch, mount)
    pinger = None
    ok = False
    try:
        mount.start()
        session.start()
        # The other stages of a test run may fill every core: the window's thread (the main
        # thread, whose id is the process's) is put ahead of them, so that what is measured
        # is the program's waiting, not theirs.
        os.setpriority(os.PRIO_PROCESS, session.process.pid, -10)
        pinger = Pinger(int(session.window_id), session.process.pid)
        pinger.start()
        session.file_screen_on_home(pinger)
        session.large_folder(pinger)
        pinger.stopped.set()
        session.leave_beside_the_mount()
        pinger.report()
        ok = True
        log("passed")
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        print(f"large_folders: FAILED during {session.step}: {error}", file=sys.stderr)
        if isinstance(error, subprocess.CalledProcessError):
            print(error.stderr, file=sys.stderr)
        if pinger is not None:
            print(f"large_folders: slowest answer to a ping: {pinger.slowest():.0f} ms",
                  file=sys.stderr)
        log_file = os.path.join(scratch, "program.log")
        if os.path.exists(log_file) and os.path.getsize(log_file):
            with open(log_file, errors="replace") as f:
                sys.stderr.write(f.read()[-4000:])
    finally:
        if pinger is not None:
            pinger.stopped.set()
        # The mount first: a program with a thread waiting on it cannot end before.
        mount.stop()
        for process in (session.process, launcher):
            if process is not None:
                processes.stop(process)
        shutil.rmtree(scratch, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    main()
