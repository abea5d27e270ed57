"""harness - runs the built viewer on its own Xvfb in a scratch folder, drives it with xdotool, reads its pixels
Every process it starts is stopped by its id: at the end of a run, when a check fails or times out, and on signals.
The viewer and the font come from the environment: VINDRASOLEK_VIEWER and VINDRASOLEK_TEST_FONT."""

import atexit
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

CAPTION = "Vindrasolek"

# Every colour the viewer draws with, as (red, green, blue).
BLACK = (0, 0, 0)
DARK_GREEN = (70, 120, 70)
OFF_WHITE = (250, 250, 250)
MID_GRAY = (110, 110, 110)
PALE_RED = (255, 201, 201)
LIGHT_GRAY = (240, 240, 240)
BRIGHT_GREEN = (0, 230, 0)
SKY_BLUE = (110, 200, 240)

# The X screen is larger than any window the tests open, so the whole window is always on it.
SCREEN_SIZE = (1280, 800)
# Long enough that a key held by a test never repeats.
AUTOREPEAT_DELAY_MS = 600000

STEP_TIMEOUT = 20.0
PICTURE_TIMEOUT = 20.0


# A small table whose every column spans 0 to 100: column name to the values of records 0 to 3, in file order.
TABLE_VALUES = {
    "north": [0, 100, 20, 60],
    "east": [0, 100, 80, 30],
    "south": [0, 100, 40, 70],
}
TABLE = ((",".join(TABLE_VALUES) + "\n") + "".join(
    ",".join(str(values[r]) for values in TABLE_VALUES.values()) + "\n" for r in range(4))).encode()


# --- Log texts ---

BANNER = ["=================", "   Vindrasolek", "================="]
SHUTDOWN = ["TTF_Quit: Uvoľňujem knižnice pre TTF fonty", "SDL_Quit: Uvoľňujem SDL"]
FONT_OPENED = "TTF_OpenFont: TTF font tahoma.ttf bol úspešne načítaný"


def log_bytes(lines):
    """The log file as the viewer writes these lines: Windows-1250, each ended by a line feed."""
    return "".join(line + "\n" for line in lines).encode("cp1250")


def normal_log(width, height, data_path, data_opened=True):
    """The whole log of a run that started, with three fonts, and ended in order."""
    lines = BANNER + [
        "SDL_Init: SDL bolo úspešne inicializované",
        "TTF_Init: Knižnice pre TTF fonty boli úspešne načítané",
        f"SDL_SetVideoMode: Rozlíšenie nastavené na {width} x {height} pixelov, farebná hĺbka 32 bitov",
        f'Data file "{data_path}" opened = {"true" if data_opened else "false"}',
    ]
    if data_opened:
        lines.append("Data succesfully loaded")
    return log_bytes(lines + [FONT_OPENED] * 3 + SHUTDOWN)


def failed_init_log(sdl_error):
    """The six-line log of a run whose SDL_Init failed."""
    return log_bytes(BANNER + ["!SDL_Init: Nastala chyba pri inicializácii SDL: " + sdl_error] + SHUTDOWN)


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

    def __init__(self):
        read_end, write_end = os.pipe()
        try:
            self.process = start_process(
                [required_tool("Xvfb"), "-displayfd", str(write_end),
                 "-screen", "0", f"{SCREEN_SIZE[0]}x{SCREEN_SIZE[1]}x24",
                 "-nolisten", "tcp", "-noreset", "-s", "0", "-ardelay", str(AUTOREPEAT_DELAY_MS)],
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
        done = subprocess.run(args + ["--name", f"^{re.escape(name)}$"], env=self.env, capture_output=True,
                              timeout=STEP_TIMEOUT)
        if done.stderr.strip():
            raise AssertionError(f"xdotool search failed: {done.stderr.decode(errors='replace').strip()}")
        return [int(line) for line in done.stdout.split()]

    def pointer(self):
        """Where the mouse is on the screen."""
        text = self.xdotool("getmouselocation").decode()
        return tuple(int(re.search(rf"{axis}:(-?\d+)", text).group(1)) for axis in "xy")

    def screenshot(self):
        """The whole screen as a Picture."""
        return Picture.from_ppm(self.run([required_tool("import"), "-window", "root", "-depth", "8", "ppm:-"]))

    def send_delete_window(self, window):
        """Asks the window to close as a window manager does: a WM_DELETE_WINDOW client message."""
        xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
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


# --- Pictures ---

class Picture:
    """RGB pixels of a screenshot, or of a part of one."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_ppm(cls, data):
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at)
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise AssertionError(f"not an 8-bit binary PPM: {fields}")
        width, height = int(fields[1]), int(fields[2])
        rgb = data[at + 1:at + 1 + width * height * 3]
        if len(rgb) != width * height * 3:
            raise AssertionError("the PPM is cut short")
        return cls(width, height, rgb)

    def crop(self, x, y, width, height):
        rows = [self.rgb[((y + row) * self.width + x) * 3:((y + row) * self.width + x + width) * 3]
                for row in range(height)]
        return Picture(width, height, b"".join(rows))

    def pixel(self, x, y):
        """(r, g, b) at x, y; black outside the picture."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return BLACK
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def count(self, colour, left, top, right, bottom):
        """How many pixels of the rectangle [left, right) x [top, bottom) have exactly this colour."""
        return sum(1 for y in range(top, bottom) for x in range(left, right) if self.pixel(x, y) == colour)

    def save_png(self, path):
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        stride = self.width * 3
        raw = b"".join(b"\x00" + self.rgb[row * stride:(row + 1) * stride] for row in range(self.height))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                      + chunk(b"IEND", b""))


# --- Layout of the plot ---

def axis_positions(width, shown):
    """x of each shown axis: 32 + k * spacing, the spacing an integer division of the room between them."""
    if shown == 1:
        return [32]
    spacing = (width - 64) // (shown - 1)
    return [32 + k * spacing for k in range(shown)]


def percent_row(height, percent, flipped=False):
    """The pixel row of a percent on an axis, truncated toward zero."""
    if flipped:
        return int((height - 100) / 100 * percent + 20)
    return int((height - 80) - (height - 100) / 100 * percent)


def value_percent(value, low, high):
    """Where a value lies between a column's minimum and maximum, in percent: subtract, divide, then multiply."""
    return (value - low) / (high - low) * 100


def value_row(height, value, low, high, flipped=False):
    """The pixel row of a value of a column spanning low to high."""
    return percent_row(height, value_percent(value, low, high), flipped)


def mouse_value(t, low, high):
    """The value a mouse at whole percent t reads on a column spanning low to high."""
    return low + (high - low) / 100 * t


def whole_percent(height, y, flipped=False):
    """The whole percent that a mouse height reads on an axis."""
    return int(((y - 20) if flipped else (height - 80 - y)) / (height - 100) * 100)


def mouse_row(height, t, flipped=False):
    """A mouse height in the middle of whole percent t on an axis."""
    offset = (height - 100) * (t + 0.5) / 100
    y = int(20 + offset) if flipped else int((height - 80) - offset)
    assert whole_percent(height, y, flipped) == t, (height, t, flipped, y)
    return y


def band_rows(height, y, flipped=False):
    """Rows of the hover band line that the mouse at height y draws on its axis, top to bottom."""
    t = whole_percent(height, y, flipped)
    ends = [percent_row(height, max(t - 4, 0), flipped), percent_row(height, min(t + 4, 100), flipped)]
    return range(min(ends), max(ends) + 1)


# --- The viewer ---

def viewer_binary():
    path = os.environ.get("VINDRASOLEK_VIEWER")
    if not path or not os.access(path, os.X_OK):
        raise AssertionError("VINDRASOLEK_VIEWER must name the built vindrasolek")
    return path


def font_file():
    path = os.environ.get("VINDRASOLEK_TEST_FONT")
    if not path or not os.path.isfile(path):
        raise AssertionError("VINDRASOLEK_TEST_FONT must name DejaVuSans.ttf")
    return path


class Viewer:
    """One run of the viewer in a fresh working directory holding config.txt, the data file and tahoma.ttf."""

    def __init__(self, xserver, config=None, data=None, data_name="data.csv", font=True):
        self.xserver = xserver
        self.directory = tempfile.mkdtemp(prefix="vindrasolek-e2e-")
        _directories.append(self.directory)
        self.data_name, self.data = data_name, data
        if config is not None:
            self.write_file("config.txt", config)
        if data is not None:
            self.write_file(data_name, data)
        if font:
            shutil.copyfile(font_file(), os.path.join(self.directory, "tahoma.ttf"))
        self.process = None
        self.window = None
        self.origin, self.size = (0, 0), (0, 0)

    def write_file(self, name, data):
        with open(os.path.join(self.directory, name), "wb") as out:
            out.write(data)

    def start(self, extra_env=None):
        env = dict(self.xserver.env, **(extra_env or {}))
        self.output = open(os.path.join(self.directory, "output.txt"), "wb")
        self.process = start_process([viewer_binary()], cwd=self.directory, env=env,
                                     stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT)
        return self

    def wait_window(self):
        """Waits until the window captioned Vindrasolek is mapped; then gives it the keyboard."""
        def found():
            if self.process.poll() is not None:
                raise AssertionError(f"the viewer ended with {self.process.returncode} before its window appeared; "
                                     f"log: {self.log()!r}; output: {self.output_text()!r}")
            windows = self.xserver.windows_named(CAPTION, self.process.pid)
            return windows[0] if len(windows) == 1 else None
        self.window = wait_until(found, STEP_TIMEOUT, "the viewer's window")
        x, y, width, height = self.geometry()
        self.origin, self.size = (x, y), (width, height)
        self.xserver.xdotool("windowfocus", "--sync", self.window)
        return self

    def geometry(self):
        """(x, y, width, height) of the window on the screen, from xwininfo."""
        info = self.xserver.run([required_tool("xwininfo"), "-id", str(self.window)]).decode()
        def field(label):
            return int(re.search(rf"{label}:\s+(-?\d+)", info).group(1))
        return field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")

    def caption(self):
        text = self.xserver.run([required_tool("xprop"), "-id", str(self.window), "WM_NAME"]).decode()
        match = re.fullmatch(r'WM_NAME\(\w+\) = "(.*)"\s*', text)
        return match.group(1) if match else text

    # Input, in window coordinates.

    def move(self, x, y):
        target = (self.origin[0] + x, self.origin[1] + y)
        # xdotool's --sync would wait for ever for a move to where the mouse already is.
        if self.xserver.pointer() != target:
            self.xserver.xdotool("mousemove", "--sync", *target)

    def park(self):
        """Puts the mouse inside the window above the plot band, clear of the texts: no feedback is drawn."""
        self.move(min(250, self.size[0] // 2), 10)

    def press(self, button=1):
        self.xserver.xdotool("mousedown", button)

    def release(self, button=1):
        self.xserver.xdotool("mouseup", button)

    def click(self, x, y, button=1):
        """Press and release at x, y; the viewer takes both positions from the mouse as it stands then."""
        self.move(x, y)
        self.xserver.xdotool("click", button)

    def key_down(self, key):
        self.xserver.xdotool("keydown", key)

    def key_up(self, key):
        self.xserver.xdotool("keyup", key)

    # Output.

    def screenshot(self):
        x, y = self.origin
        width, height = self.size
        return self.xserver.screenshot().crop(x, y, width, height)

    def wait_picture(self, check, what, timeout=PICTURE_TIMEOUT):
        """Takes screenshots until check(picture) lists no problem; fails with the last problems and
        saves that screenshot next to the test's output."""
        deadline = time.monotonic() + timeout
        while True:
            picture = self.screenshot()
            problems = check(picture)
            if not problems:
                return picture
            if time.monotonic() > deadline:
                name = re.sub(r"\W+", "-", what).strip("-")[:80] + ".png"
                path = os.path.join(artifacts_dir(), name)
                picture.save_png(path)
                raise AssertionError(f"{what}: after {timeout:.0f} s still {len(problems)} problems, e.g.\n  "
                                     + "\n  ".join(problems[:8]) + f"\nscreenshot: {path}")
            time.sleep(0.05)

    def wait_exit(self, timeout=STEP_TIMEOUT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the viewer still runs {timeout:.0f} s later") from None

    def output_text(self):
        """What the viewer wrote to its standard output and error (the sanitizers report there)."""
        try:
            with open(os.path.join(self.directory, "output.txt"), "rb") as output:
                return output.read().decode(errors="replace")
        except FileNotFoundError:
            return ""

    def running(self):
        return self.process.poll() is None

    def log(self):
        try:
            with open(os.path.join(self.directory, "log.txt"), "rb") as log:
                return log.read()
        except FileNotFoundError:
            return None

    def data_now(self):
        with open(os.path.join(self.directory, self.data_name), "rb") as data:
            return data.read()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        """Stops the viewer if it still runs and removes the working directory."""
        if self.process is not None:
            stop_process(self.process)
            self.output.close()
            self.process = None
        remove_directory(self.directory)


# --- Test cases ---

class ViewerTestCase(unittest.TestCase):
    """One Xvfb per test class; each test runs under a watchdog that fails it rather than hang."""

    test_timeout = 180

    @classmethod
    def setUpClass(cls):
        cls.xserver = XServer()

    @classmethod
    def tearDownClass(cls):
        cls.xserver.stop()

    def setUp(self):
        def overdue(_signum, _frame):
            raise TimeoutError(f"{self.id()} took longer than {self.test_timeout} s")
        signal.signal(signal.SIGALRM, overdue)
        signal.alarm(self.test_timeout)
        self.addCleanup(signal.alarm, 0)
        # Runs last: a test that failed halfway leaves no key or button down for the next one.
        self.addCleanup(self.release_everything)

    def release_everything(self):
        # The X server ignores the release of a key or button that is not down.
        self.xserver.xdotool("keyup", "Control_L", "Alt_L", "Escape", "mouseup", 1, "mouseup", 3)

    def viewer(self, **kwargs):
        """A viewer whose run ends, and whose folder goes, when the test ends."""
        viewer = Viewer(self.xserver, **kwargs)
        self.addCleanup(viewer.close)
        return viewer

    def end_with_escape(self, viewer):
        viewer.park()
        viewer.xserver.xdotool("key", "Escape")

    def assertExitCode(self, viewer, code):
        self.assertEqual(viewer.wait_exit(), code, f"output of the viewer: {viewer.output_text()!r}")

    def assertDataUnchanged(self, viewer):
        self.assertEqual(viewer.data_now(), viewer.data, "the data file was changed")


if __name__ == "__main__":
    sys.exit("harness is a module of the end-to-end tests; run a test_*.py file")
