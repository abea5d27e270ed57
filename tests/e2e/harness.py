"""harness - runs the built viewer in a scratch folder on the tests' own Xvfb, drives it, reads its window and log
The viewer and the font come from the environment: VINDRASOLEK_VIEWER and VINDRASOLEK_TEST_FONT; the launcher
that starts it, for the tests that go through it, from VINDRASOLEK_LAUNCHER.
Processes and the X server live in xserver, screenshots in picture, the plot's layout in layout."""

import itertools
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

import layout
from picture import Picture
from xserver import STEP_TIMEOUT, XServer, artifacts_dir, make_directory, remove_directory, required_tool
from xserver import start_process, stop_process, wait_until

CAPTION = "Vindrasolek"
PICTURE_TIMEOUT = 20.0
# The colour of the window the tests lay over the viewer's (XServer.cover).
COVER_WHITE = (255, 255, 255)


# A small table whose every column spans 0 to 100: column name to the values of records 0 to 3, in file order.
TABLE_VALUES = {
    "north": [0, 100, 20, 60],
    "east": [0, 100, 80, 30],
    "south": [0, 100, 40, 70],
}
TABLE = ((",".join(TABLE_VALUES) + "\n") + "".join(
    ",".join(str(values[r]) for values in TABLE_VALUES.values()) + "\n" for r in range(4))).encode()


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


# --- PNG files ---

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PNG_RGB = 2  # the colour type of RGB without alpha or palette


def png_header(data):
    """(width, height, bit depth, colour type) from a PNG's signature and its leading IHDR chunk."""
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise AssertionError(f"not a PNG: {data[:16]!r}")
    return (int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big"), data[24], data[25])


def png_picture(data):
    """A PNG's pixels as a Picture, decoded by ImageMagick."""
    ppm = subprocess.run([required_tool("convert"), "png:-", "-depth", "8", "ppm:-"], input=data,
                         capture_output=True, check=True, timeout=STEP_TIMEOUT).stdout
    return Picture.from_ppm(ppm)


def same_picture(expected):
    """A check that the picture is the expected one to the pixel; it names the first few that differ."""
    def check(picture):
        if picture.rgb == expected.rgb:
            return []
        differing = (f"pixel {x}, {y} is {picture.pixel(x, y)}, expected {expected.pixel(x, y)}"
                     for y in range(expected.height) for x in range(expected.width)
                     if picture.pixel(x, y) != expected.pixel(x, y))
        return list(itertools.islice(differing, 8)) or ["the pictures differ in size"]
    return check


class Viewer:
    """One run of the viewer in a fresh working directory holding config.txt, the data file and tahoma.ttf."""

    def __init__(self, xserver, config=None, data=None, data_name="data.csv", font=True):
        self.xserver = xserver
        self.directory = make_directory()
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
        """Starts the viewer with the mouse parked in the screen's far corner, so that no pointer left by an
        earlier case lands in the new window; each case then puts the mouse where it needs it."""
        self.xserver.park_pointer()
        env = dict(self.xserver.env, **self.own_environment(), **(extra_env or {}))
        self.output = open(os.path.join(self.directory, "output.txt"), "wb")
        self.process = start_process(self.command(), cwd=self.directory, env=env,
                                     stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT)
        return self

    # What a viewer of another build changes: how it is started, and how its window is found.
    window_timeout = STEP_TIMEOUT

    def command(self):
        return [viewer_binary()]

    def own_environment(self):
        return {}

    def window_pid(self):
        """The process id the window names as its own."""
        return self.process.pid

    def wait_window(self):
        """Waits until the window captioned Vindrasolek is mapped; then gives it the keyboard."""
        def found():
            if self.process.poll() is not None:
                raise AssertionError(f"the viewer ended with {self.process.returncode} before its window appeared; "
                                     f"log: {self.log()!r}; output: {self.output_text()!r}")
            windows = self.xserver.windows_named(CAPTION, self.window_pid())
            return windows[0] if len(windows) == 1 else None
        self.window = wait_until(found, self.window_timeout, "the viewer's window")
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
        self.move(min(250, self.size[0] // 2), layout.AXIS_TOP // 2)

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

    def pictures_through_a_cover(self, last, timeout):
        """Covers the window's right half, away from the mouse, so the viewer sees no pointer leave or enter,
        only the exposure; takes the cover away and waits until the window shows the last frame again.
        Returns the pictures seen once the cover went that show neither the cover on that half nor the
        last frame."""
        (x, y), (width, height) = self.origin, self.size
        left = width // 2
        covered = lambda picture: picture.count(COVER_WHITE, left, 0, width, 1) == width - left
        with self.xserver.cover(x + left, y, width - left, height):
            self.wait_picture(lambda p: [] if covered(p) else ["the window is not covered"], "the cover over the window")
        seen = []
        def check(picture):
            seen.append(picture)
            return same_picture(last)(picture)
        self.wait_picture(check, "the last frame after the cover went", timeout)
        return [picture for picture in seen if not covered(picture) and picture.rgb != last.rgb]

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

    def file(self, name):
        """A file of the working directory, as bytes."""
        with open(os.path.join(self.directory, name), "rb") as data:
            return data.read()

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


def launcher_binary():
    path = os.environ.get("VINDRASOLEK_LAUNCHER")
    if not path or not os.access(path, os.X_OK):
        raise AssertionError("VINDRASOLEK_LAUNCHER must name the built launcher")
    return path


class LaunchedViewer(Viewer):
    """The viewer started by the launcher from a fresh folder holding the data file, with its state folder there
    too: the launcher writes config.txt and links the font in its run directory, where the log is read."""

    def __init__(self, xserver, data, data_name="data.csv", arguments=()):
        super().__init__(xserver, data=data, data_name=data_name, font=False)
        self.arguments = list(arguments)
        self.state = os.path.join(self.directory, "state")

    def data_path(self):
        return os.path.join(self.directory, self.data_name)

    def start(self, extra_env=None):
        self.xserver.park_pointer()
        # As a desktop session starts it: what the launcher gives its viewer is not set beforehand.
        env = {name: value for name, value in self.xserver.env.items()
               if name not in ("SDL_VIDEODRIVER", "VINDRASOLEK_DRAW_THREADS", "VINDRASOLEK_SELECTION_FILE",
                               "VINDRASOLEK_PICTURE_FILE")}
        env.update(extra_env or {}, XDG_STATE_HOME=self.state)
        self.output = open(os.path.join(self.directory, "output.txt"), "wb")
        self.process = start_process([launcher_binary()] + self.arguments + ["--", self.data_path()],
                                     cwd=self.directory, env=env, stdin=subprocess.DEVNULL, stdout=self.output,
                                     stderr=subprocess.STDOUT)
        return self

    def window_pid(self):
        """The viewer is the launcher's one child; until it runs, the launcher's own id, which names no window."""
        try:
            with open(f"/proc/{self.process.pid}/task/{self.process.pid}/children") as children:
                pids = children.read().split()
        except FileNotFoundError:
            pids = []
        return int(pids[0]) if len(pids) == 1 else self.process.pid

    def run_directory(self):
        runs = os.listdir(os.path.join(self.state, "vindrasolek"))
        if len(runs) != 1:
            raise AssertionError(f"{len(runs)} run directories: {runs}")
        return os.path.join(self.state, "vindrasolek", runs[0])

    def log(self):
        try:
            with open(os.path.join(self.run_directory(), "log.txt"), "rb") as log:
                return log.read()
        except FileNotFoundError:
            return None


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
