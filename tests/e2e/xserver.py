"""xserver - the processes the end-to-end tests start, their scratch folders, and the Xvfb they run on
Every process started here is stopped by its id: at the end of a run, when a check fails or times out, and on
signals. X clients (xdotool, xwininfo, xprop, import) run to their end; Xlib is reached through ctypes."""

import atexit
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

from picture import Picture

# The X screen is larger than any window the tests open, so the whole window is always on it.
SCREEN_SIZE = (1280, 800)
# Where the mouse waits while no window is there to take it: the screen's far corner.
FAR_CORNER = (SCREEN_SIZE[0] - 1, SCREEN_SIZE[1] - 1)
# Long enough that a key held by a test never repeats.
AUTOREPEAT_DELAY_MS = 600000

STEP_TIMEOUT = 20.0
# Walks of the window tree tried before a BadWindow counts as a failure.
SEARCH_ATTEMPTS = 5


# --- Processes and folders ---

_started = []
_directories = []


def _die_with_parent():
    """Runs in each child before exec: the kernel kills it should this harness die without cleaning up."""
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGKILL)


def start_process(args, **kwargs):
    """Starts a process in its own process group and remembers it for stop_all."""
    process = subprocess.Popen(args, start_new_session=True, preexec_fn=_die_with_parent, **kwargs)
    _started.append(process)
    return process


def stop_process(process, grace=3.0):
    """Ends the process group of one started process: SIGTERM, then SIGKILL after the grace time."""
    if process.poll() is None:
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                break
            try:
                process.wait(timeout=grace)
                break
            except subprocess.TimeoutExpired:
                continue
    if process in _started:
        _started.remove(process)


def make_directory():
    """A fresh scratch folder, removed by remove_directory or at the latest by stop_all."""
    path = tempfile.mkdtemp(prefix="vindrasolek-e2e-")
    _directories.append(path)
    return path


def remove_directory(path):
    shutil.rmtree(path, ignore_errors=True)
    if path in _directories:
        _directories.remove(path)


def stop_all():
    """Stops every process this harness started and that still runs, the newest first, and removes the
    working directories it made."""
    for process in reversed(list(_started)):
        stop_process(process)
    for path in list(_directories):
        remove_directory(path)


def _stop_on_signal(signum, _frame):
    stop_all()
    os._exit(128 + signum)


atexit.register(stop_all)
for _signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(_signum, _stop_on_signal)


def wait_until(condition, timeout, what):
    """Polls condition until it returns a true value, which is returned; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.05)


def required_tool(name):
    path = shutil.which(name)
    if path is None:
        raise AssertionError(f"{name} is not installed; scripts/test installs it with the other test packages")
    return path


def artifacts_dir():
    """Where a failed check leaves its screenshot for a person to look at."""
    path = os.environ.get("VINDRASOLEK_E2E_ARTIFACTS") or tempfile.gettempdir()
    os.makedirs(path, exist_ok=True)
    return path


# --- The X server ---

class XServer:
    """An Xvfb on a display number it picks itself, without a window manager."""

    def __init__(self, backing_store=True, screen_size=SCREEN_SIZE):
        """Without backing store and Composite (through which the server keeps windows' contents as well) the
        server keeps no hidden part of a window: one uncovered is its client's to repaint. The screen is
        SCREEN_SIZE unless a test asks for another."""
        read_end, write_end = os.pipe()
        try:
            self.process = start_process(
                [required_tool("Xvfb"), "-displayfd", str(write_end),
                 "-screen", "0", f"{screen_size[0]}x{screen_size[1]}x24",
                 "-nolisten", "tcp", "-noreset", "-s", "0", "-ardelay", str(AUTOREPEAT_DELAY_MS)]
                + ([] if backing_store else ["-bs", "-extension", "Composite"]),
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            self.display = ":" + self._read_display_number(read_end)
        except BaseException:
            if write_end is not None:
                os.close(write_end)
            self.stop()
            raise
        finally:
            os.close(read_end)
        self.env = dict(os.environ, DISPLAY=self.display)

    def _read_display_number(self, read_end):
        text = b""
        deadline = time.monotonic() + STEP_TIMEOUT
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self.process.poll() is not None:
                raise AssertionError("Xvfb did not report its display number")
            ready, _, _ = select.select([read_end], [], [], left)
            if ready:
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise AssertionError("Xvfb closed the display pipe without a number")
                text += chunk
        return text.decode().strip()

    def stop(self):
        if getattr(self, "process", None) is not None:
            stop_process(self.process)

    def run(self, args, timeout=STEP_TIMEOUT):
        """Runs an X client to its end and returns its standard output; fails on a non-zero exit."""
        done = subprocess.run(args, env=self.env, capture_output=True, timeout=timeout)
        if done.returncode != 0:
            raise AssertionError(f"{' '.join(map(str, args))} failed ({done.returncode}): "
                                 f"{done.stderr.decode(errors='replace').strip()}")
        return done.stdout

    def xdotool(self, *args):
        return self.run([required_tool("xdotool")] + [str(a) for a in args])

    def windows_named(self, name, pid=None):
        """Ids of the mapped windows whose title is exactly name, of one process when pid is given."""
        args = [required_tool("xdotool"), "search", "--all", "--onlyvisible"]
        if pid is not None:
            args += ["--pid", str(pid)]
        # xdotool takes the pattern last, and ends with 1 when nothing matches.
        args += ["--name", f"^{re.escape(name)}$"]
        # A window that is destroyed while xdotool walks the tree (SDL2 makes and drops helper windows as
        # it starts) fails that walk with BadWindow; the next walk no longer meets it.
        for _ in range(SEARCH_ATTEMPTS):
            done = subprocess.run(args, env=self.env, capture_output=True, timeout=STEP_TIMEOUT)
            if b"BadWindow" not in done.stderr:
                break
        if done.stderr.strip():
            raise AssertionError(f"xdotool search failed: {done.stderr.decode(errors='replace').strip()}")
        return [int(line) for line in done.stdout.split()]

    def pointer(self):
        """Where the mouse is on the screen."""
        text = self.xdotool("getmouselocation").decode()
        return tuple(int(re.search(rf"{axis}:(-?\d+)", text).group(1)) for axis in "xy")

    def park_pointer(self):
        """Moves the mouse to the far corner of the screen, outside every window the tests open."""
        if self.pointer() != FAR_CORNER:
            self.xdotool("mousemove", "--sync", *FAR_CORNER)

    def screenshot(self):
        """The whole screen as a Picture."""
        return Picture.from_ppm(self.run([required_tool("import"), "-window", "root", "-depth", "8", "ppm:-"]))

    def cover(self, x, y, width, height):
        """A white window mapped over that rectangle of the screen until the returned Cover is closed; the
        windows beneath it are uncovered then, as when a window on the desktop goes away."""
        return Cover(self.display, x, y, width, height)

    def send_delete_window(self, window):
        """Asks the window to close as a window manager does: a WM_DELETE_WINDOW client message."""
        xlib = _xlib()
        display = xlib.XOpenDisplay(self.display.encode())
        if not display:
            raise AssertionError(f"cannot open display {self.display}")
        try:
            event = _XClientMessageEvent()
            event.type = 33  # ClientMessage
            event.display = display
            event.window = window
            event.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event.data[1] = 0  # CurrentTime
            padded = _XEvent()
            ctypes.memmove(ctypes.byref(padded), ctypes.byref(event), ctypes.sizeof(event))
            if not xlib.XSendEvent(display, window, 0, 0, ctypes.byref(padded)):
                raise AssertionError("XSendEvent refused the client message")
            xlib.XFlush(display)
        finally:
            xlib.XCloseDisplay(display)


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Structure):
    # Xlib's XEvent union is 24 longs; XSendEvent copies that much.
    _fields_ = [("pad", ctypes.c_long * 24)]


def _xlib():
    """libX11 through ctypes, with the signatures of the calls made here."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XWhitePixel.restype = ctypes.c_ulong
    xlib.XWhitePixel.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
    xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                         ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    for name in ("XMapRaised", "XDestroyWindow"):
        getattr(xlib, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


class Cover:
    """A window of its own X connection over a rectangle of the screen; close() destroys it."""

    def __init__(self, display_name, x, y, width, height):
        self.xlib = _xlib()
        self.display = self.xlib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise AssertionError(f"cannot open display {display_name}")
        white = self.xlib.XWhitePixel(self.display, 0)
        self.window = self.xlib.XCreateSimpleWindow(self.display, self.xlib.XDefaultRootWindow(self.display),
                                                    x, y, width, height, 0, white, white)
        self.xlib.XMapRaised(self.display, self.window)
        self.xlib.XSync(self.display, 0)

    def close(self):
        if self.display:
            self.xlib.XDestroyWindow(self.display, self.window)
            self.xlib.XSync(self.display, 0)
            self.xlib.XCloseDisplay(self.display)
            self.display = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
