#!/usr/bin/python3
"""Times one start of a program to its first painted window, from outside the program.

Usage: first_paint.py COMMAND [ARG...]   (DISPLAY names a running X server)

Prints the milliseconds from just before the process is started to the moment its first
top-level window (found by its _NET_WM_PID) is mapped and a capture of that window shows
more than one colour. A window that is mapped but not yet painted holds one flat colour
(whatever lay under it), so the first non-flat capture is the first frame the program drew.
The program is then ended.
"""
import ctypes
import ctypes.util
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tests/e2e"))
import processes  # noqa: E402

TIMEOUT_S = 30.0
POLL_S = 0.002
SAMPLE_STEP = 7  # pixels between sampled points; enough to hit the text of a menu bar

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
        ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", Window), ("class_", ctypes.c_int),
        ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window),
                           ctypes.POINTER(Window), ctypes.POINTER(ctypes.POINTER(Window)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window,
                                     ctypes.POINTER(XWindowAttributes)]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

IS_VIEWABLE = 2
Z_PIXMAP = 2
ALL_PLANES = ~0 & 0xFFFFFFFFFFFFFFFF


def window_pid(dpy, window, pid_atom):
    actual_type, actual_format = Atom(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if x11.XGetWindowProperty(dpy, window, pid_atom, 0, 1, 0, 0, ctypes.byref(actual_type),
                              ctypes.byref(actual_format), ctypes.byref(count),
                              ctypes.byref(after), ctypes.byref(data)) != 0 or not data.value:
        return None
    try:
        if count.value != 1 or actual_format.value != 32:
            return None
        return ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
    finally:
        x11.XFree(data)


def painted_window(dpy, root, pid_atom, pid):
    """The process's mapped top-level window once it shows more than one colour."""
    root_ret, parent_ret = Window(), Window()
    children, count = ctypes.POINTER(Window)(), ctypes.c_uint()
    if not x11.XQueryTree(dpy, root, ctypes.byref(root_ret), ctypes.byref(parent_ret),
                          ctypes.byref(children), ctypes.byref(count)):
        return False
    windows = [children[i] for i in range(count.value)]
    if children:
        x11.XFree(children)
    for window in windows:
        if window_pid(dpy, window, pid_atom) != pid:
            continue
        attributes = XWindowAttributes()
        if not x11.XGetWindowAttributes(dpy, window, ctypes.byref(attributes)):
            continue
        if attributes.map_state != IS_VIEWABLE or attributes.width < 2 or attributes.height < 2:
            continue
        image = x11.XGetImage(dpy, window, 0, 0, attributes.width, attributes.height,
                              ALL_PLANES, Z_PIXMAP)
        if not image:
            continue
        try:
            first = x11.XGetPixel(image, 0, 0)
            for y in range(0, attributes.height, SAMPLE_STEP):
                for x in range(0, attributes.width, SAMPLE_STEP):
                    if x11.XGetPixel(image, x, y) != first:
                        return True
        finally:
            x11.XDestroyImage(image)
    return False


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        sys.exit("first_paint.py: cannot open the X display")
    root = x11.XDefaultRootWindow(dpy)
    pid_atom = x11.XInternAtom(dpy, b"_NET_WM_PID", 0)
    start = time.monotonic()
    process = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        while not painted_window(dpy, root, pid_atom, process.pid):
            if process.poll() is not None:
                sys.exit(f"first_paint.py: {sys.argv[1]} ended before it showed a window")
            if time.monotonic() - start > TIMEOUT_S:
                sys.exit(f"first_paint.py: no painted window within {TIMEOUT_S:.0f} s")
            x11.XSync(dpy, 0)
            time.sleep(POLL_S)
        print(f"{(time.monotonic() - start) * 1000:.1f}")
    finally:
        processes.stop(process)


if __name__ == "__main__":
    main()
