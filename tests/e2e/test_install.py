"""test_install - the installed launcher, bin/vindrasolek, opens a table in a real X server and ends with 0
The build is installed into a temporary prefix with cmake --install (VINDRASOLEK_BUILD_DIR names the build);
with VINDRASOLEK_INSTALLED_LAUNCHER set, that launcher is used instead (the installed Debian package)."""

import os
import re
import struct
import shutil
import subprocess
import tempfile
import unittest

import expected_log
import harness
import layout
from harness import CAPTION, STEP_TIMEOUT, ViewerTestCase
from layout import DARK_GREEN

WIDTH, HEIGHT = 1000, 400
SAMPLE_COLUMNS = 5
# The icon sizes the installation holds, as the hicolor theme names them.
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def scratch(test):
    path = tempfile.mkdtemp(prefix="vindrasolek-install-")
    test.addCleanup(shutil.rmtree, path, True)
    return path


class InstalledLauncher(ViewerTestCase):

    def launcher(self):
        given = os.environ.get("VINDRASOLEK_INSTALLED_LAUNCHER")
        if given:
            return given
        build = os.environ.get("VINDRASOLEK_BUILD_DIR")
        self.assertTrue(build, "VINDRASOLEK_BUILD_DIR must name the build folder")
        prefix = scratch(self)
        done = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        icons = [f"share/icons/hicolor/{size}x{size}/apps/vindrasolek.png" for size in ICON_SIZES]
        for part in ["libexec/vindrasolek/vindrasolek", "share/vindrasolek/iris.csv",
                     "share/applications/vindrasolek.desktop", "share/man/man1/vindrasolek.1.gz",
                     "share/doc/vindrasolek/copyright", "share/metainfo/org.example.vindrasolek.metainfo.xml"] + icons:
            self.assertTrue(os.path.isfile(os.path.join(prefix, part)), f"{part} is not installed")
        for size, icon in zip(ICON_SIZES, icons):
            with open(os.path.join(prefix, icon), "rb") as png:
                header = png.read(24)
            self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n", icon)
            self.assertEqual(struct.unpack(">II", header[16:24]), (size, size), icon)
        return os.path.join(prefix, "bin", "vindrasolek")

    def viewer_environment(self, launcher):
        """The environment of the viewer the launcher process started, as a dict."""
        with open(f"/proc/{launcher.pid}/task/{launcher.pid}/children") as children:
            viewers = children.read().split()
        self.assertEqual(len(viewers), 1, viewers)
        with open(f"/proc/{viewers[0]}/environ", "rb") as environ:
            entries = [entry.split(b"=", 1) for entry in environ.read().split(b"\0") if b"=" in entry]
        return {name.decode(): value.decode(errors="replace") for name, value in entries}

    def run_launcher(self, arguments, columns):
        """Starts the launcher from a folder of its own, waits for the window and checks the axes of the plot;
        ends it with Escape and returns (exit code, stderr, run directory)."""
        work = scratch(self)
        state = os.path.join(work, "state")
        errors = open(os.path.join(work, "stderr.txt"), "w+b")
        self.addCleanup(errors.close)
        # As a desktop session starts it: what the launcher gives its viewer is not set beforehand.
        env = {name: value for name, value in self.xserver.env.items()
               if name not in ("SDL_VIDEODRIVER", "VINDRASOLEK_DRAW_THREADS", "VINDRASOLEK_WAIT_FOR_EVENTS")}
        env["XDG_STATE_HOME"] = state
        # No pointer left by an earlier case may land in the window and light records up.
        self.xserver.park_pointer()
        process = harness.start_process([self.launcher()] + arguments, cwd=work, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
        self.addCleanup(harness.stop_process, process)

        def window_shown():
            if process.poll() is not None:
                errors.seek(0)
                raise AssertionError(f"the launcher ended with {process.returncode}: {errors.read()!r}")
            windows = self.xserver.windows_named(CAPTION)
            return windows[0] if len(windows) == 1 else None
        window = harness.wait_until(window_shown, STEP_TIMEOUT, "the viewer's window")
        # The launcher names the X driver and turns on the drawing threads and the waiting for events.
        viewer_env = self.viewer_environment(process)
        self.assertEqual(viewer_env.get("SDL_VIDEODRIVER"), "x11")
        self.assertEqual(viewer_env.get("VINDRASOLEK_DRAW_THREADS"), str(min(len(os.sched_getaffinity(0)), 16)))
        self.assertEqual(viewer_env.get("VINDRASOLEK_WAIT_FOR_EVENTS"), "1")
        info = self.xserver.run([harness.required_tool("xwininfo"), "-id", str(window)]).decode()
        x, y, width, height = (int(re.search(rf"{label}:\s+(-?\d+)", info).group(1)) for label in
                               ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
        self.assertEqual((width, height), (WIDTH, HEIGHT))
        # Above the plot band and clear of the texts, the mouse makes no hover feedback.
        # xdotool's --sync would wait for ever for a move to where the mouse already is.
        if self.xserver.pointer() != (x + 250, y + layout.AXIS_TOP // 2):
            self.xserver.xdotool("mousemove", "--sync", x + 250, y + layout.AXIS_TOP // 2)

        def plot_drawn(picture):
            picture = picture.crop(x, y, width, height)
            axes = layout.axis_positions(WIDTH, columns)
            problems = [f"axis at x={ax} is {picture.pixel(ax, row)} at y={row}"
                        for ax in axes for row in layout.axis_rows(HEIGHT)
                        if picture.pixel(ax, row) != DARK_GREEN]
            # The records are grey where they cross the black between the first two axes.
            middle = (axes[0] + axes[1]) // 2
            lines = [row for row in layout.axis_rows(HEIGHT) if len(set(picture.pixel(middle, row))) == 1
                     and picture.pixel(middle, row)[0] > 0]
            if not lines:
                problems.append(f"no record crosses x={middle}")
            return problems
        try:
            harness.wait_until(lambda: not plot_drawn(self.xserver.screenshot()), STEP_TIMEOUT, "the plot")
        except AssertionError:
            picture = self.xserver.screenshot()
            path = os.path.join(harness.artifacts_dir(), f"launcher-{self._testMethodName}.png")
            picture.save_png(path)
            self.fail(f"the plot is not shown: {plot_drawn(picture)[:8]}; screenshot: {path}")
        self.xserver.xdotool("windowfocus", "--sync", window)
        self.xserver.xdotool("key", "Escape")
        code = process.wait(timeout=STEP_TIMEOUT)
        errors.seek(0)
        runs = os.listdir(os.path.join(state, "vindrasolek"))
        self.assertEqual(len(runs), 1, runs)
        return code, errors.read(), os.path.join(state, "vindrasolek", runs[0])

    def test_table_in_a_folder_with_blanks_and_non_ascii(self):
        folder = os.path.join(scratch(self), "moje tabuľky", "čísla 'é' \"q\"")
        os.makedirs(folder)
        path = os.path.join(folder, "-tabuľka s medzerou.csv")
        with open(path, "wb") as table:
            table.write(harness.TABLE)
        code, errors, run = self.run_launcher(["--", path], len(harness.TABLE_VALUES))
        self.assertEqual(code, 0, errors)
        self.assertEqual(errors, b"")
        with open(os.path.join(run, "config.txt"), "rb") as config:
            self.assertEqual(config.read(), f"{WIDTH} {HEIGHT}\n{path}\n".encode())
        with open(os.path.join(run, "log.txt"), "rb") as log:
            self.assertIn(expected_log.data_file_lines(path, True), log.read())
        with open(path, "rb") as table:
            self.assertEqual(table.read(), harness.TABLE)

    def test_both_findings_through_the_installed_launcher(self):
        folder = os.path.join(scratch(self), "nájdené 'veci'")
        os.makedirs(folder)
        table, selection, picture = (os.path.join(folder, name) for name in ("tabuľka.csv", "výber.csv", "graf.png"))
        with open(table, "wb") as out:
            out.write(harness.TABLE)
        with open(picture, "wb") as out:
            out.write(b"an older picture")
        code, errors, run = self.run_launcher(["--selection", selection, "--picture", picture, table],
                                              len(harness.TABLE_VALUES))
        self.assertEqual(code, 0, errors)
        records = len(next(iter(harness.TABLE_VALUES.values())))
        self.assertEqual(errors.decode(), f"vindrasolek: {records} of {records} records pass the ranges; written to "
                                          f"{selection}\nvindrasolek: picture written to {picture}\n")
        # Without ranges every record passes.
        with open(selection, "rb") as found:
            self.assertEqual(found.read(), harness.TABLE)
        with open(picture, "rb") as found:
            png = found.read()
        self.assertEqual(harness.png_header(png), (WIDTH, HEIGHT, 8, harness.PNG_RGB))
        plot = harness.png_picture(png)
        for x in layout.axis_positions(WIDTH, len(harness.TABLE_VALUES)):
            for y in layout.axis_rows(HEIGHT):
                self.assertEqual(plot.pixel(x, y), DARK_GREEN, f"the picture's axis at x={x}, y={y}")
        self.assertEqual(sorted(os.listdir(run)), ["config.txt", "log.txt", "tahoma.ttf"])

    def test_sample_without_a_file(self):
        code, errors, _ = self.run_launcher([], SAMPLE_COLUMNS)
        self.assertEqual(code, 0, errors)
        # The sample's column of words is meant to be categorical: the table check has nothing to say.
        self.assertNotIn(b'categorical', errors)


if __name__ == "__main__":
    unittest.main(verbosity=2)
