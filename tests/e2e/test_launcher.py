"""test_launcher - the findings taken out through the built launcher: --selection and --picture after a Ctrl and
an Alt range, under paths with blanks and non-ASCII letters, and the old files left alone after a failed start and
when the launcher is ended by a signal"""

import os
import signal
import subprocess
import time
import unittest

import harness
from harness import LaunchedViewer, ViewerTestCase
from xserver import XServer
from test_session import Findings, PlotSession

FOLDER = "nájdené veci"
SELECTION = os.path.join(FOLDER, "výber záznamov.csv")
PICTURE = os.path.join(FOLDER, "obrázok grafu.png")
TABLE_NAME = "tabuľka s medzerou.csv"


class LauncherFindings(Findings):
    """The viewer's findings test, with the viewer started by the launcher and the files given as options."""

    extra_env = {}
    normal_exit = 0
    selection_name, picture_name = SELECTION, PICTURE

    def start_session(self):
        viewer = LaunchedViewer(self.xserver, harness.TABLE, data_name=TABLE_NAME,
                                arguments=["--selection", SELECTION, "--picture", PICTURE])
        self.addCleanup(viewer.close)
        os.makedirs(os.path.join(viewer.directory, FOLDER))
        return viewer.start(self.extra_env)

    def logged_data_path(self):
        return self.session.data_path()

    def check_told(self):
        # Records 2 and 3 of the four pass; the paths as they were given.
        self.assertEqual(self.session.output_text(),
                         f"vindrasolek: 2 of 4 records pass the ranges; written to {SELECTION}\n"
                         f"vindrasolek: picture written to {PICTURE}\n")
        run = self.session.run_directory()
        self.assertEqual(sorted(os.listdir(run)), ["config.txt", "log.txt", "tahoma.ttf"])
        for name in (SELECTION, PICTURE):
            self.assertEqual(os.stat(os.path.join(self.session.directory, name)).st_mode & 0o777,
                             0o666 & ~current_umask())


class WindowFitsTheTable(unittest.TestCase):
    """Without --size the launcher opens the window as wide as the table's control bar and axis names need, within
    the display the X server tells: its work area, else its monitor; with --size, the size given."""

    test_timeout = 300

    def eighteen_columns(self):
        path = os.path.join(os.environ["VINDRASOLEK_MATPLOTLIB_SAMPLES"], "percent_bachelors_degrees_women_usa.csv")
        with open(path, "rb") as table:
            return table.read()

    def launched_width(self, screen, table, arguments=(), work_area=None):
        """The launched window's width on an X screen of the size given, and what the launcher said."""
        xserver = XServer(screen_size=screen)
        self.addCleanup(xserver.stop)
        if work_area is not None:
            # As a window manager publishes it: x, y, width and height of the one desktop.
            xserver.run([harness.required_tool("xprop"), "-root", "-format", "_NET_WORKAREA", "32c", "-set",
                         "_NET_WORKAREA", ",".join(str(n) for n in work_area)])
        viewer = LaunchedViewer(xserver, table, arguments=arguments)
        self.addCleanup(viewer.close)
        viewer.start().wait_window()
        width = viewer.size[0]
        viewer.park()
        xserver.xdotool("key", "Escape")
        self.assertEqual(viewer.wait_exit(), 0, viewer.output_text())
        return width, viewer.output_text()

    def test_widths_chosen_for_tables_and_displays(self):
        wide = self.eighteen_columns()
        narrow = b"sepalLength,sepalWidth,species\n5.1,3.5,setosa\n4.9,3.0,setosa\n"
        # The 18 names need more than 2560 pixels to fit their spacing, the bar alone about 2300.
        for label, screen, table, arguments, work_area, width in [
            ("18 columns on a 2560-pixel monitor", (2560, 1440), wide, (), None, 2560),
            ("18 columns in a work area narrower than the monitor", (2560, 1440), wide, (), (0, 0, 2400, 1400), 2400),
            ("3 columns keep the default", (2560, 1440), narrow, (), None, 1000),
            ("--size keeps the size given", (2560, 1440), wide, ("--size", "1200x400"), None, 1200),
        ]:
            with self.subTest(label):
                seen, said = self.launched_width(screen, table, arguments, work_area)
                self.assertEqual(seen, width)
                self.assertNotIn("control bar", said)

    def test_a_display_too_narrow_for_the_bar_is_taken_whole_and_told(self):
        seen, said = self.launched_width((1920, 1080), self.eighteen_columns())
        self.assertEqual(seen, 1920)
        lines = [line for line in said.splitlines() if "control bar" in line]
        self.assertEqual(len(lines), 1, said)
        self.assertTrue(lines[0].startswith("vindrasolek: the control bar does not fit the display's 1920 pixels: "),
                        lines[0])
        self.assertIn('"Flip"', lines[0])
        self.assertTrue(lines[0].endswith(" fall off the window's right edge"), lines[0])


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


class LauncherWithoutANormalEnd(ViewerTestCase):
    """Old files stay as they were when the viewer could not start, and when a signal ended the launcher: it
    passes the signal on and installs nothing, though its viewer quits and writes."""

    def launched(self):
        viewer = LaunchedViewer(self.xserver, harness.TABLE,
                                arguments=["--selection", "old.csv", "--picture", "old.png"])
        self.addCleanup(viewer.close)
        viewer.write_file("old.csv", b"old selection")
        viewer.write_file("old.png", b"old picture")
        return viewer

    def assertOldFilesStay(self, viewer):
        self.assertEqual(viewer.file("old.csv"), b"old selection")
        self.assertEqual(viewer.file("old.png"), b"old picture")
        self.assertEqual(sorted(os.listdir(viewer.run_directory())), ["config.txt", "log.txt", "tahoma.ttf"])

    def test_after_a_signal_to_the_launcher(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                viewer = self.launched()
                viewer.start().wait_window()
                viewer.park()
                viewer.process.send_signal(sig)
                self.assertEqual(viewer.wait_exit(), -sig, viewer.output_text())
                self.assertOldFilesStay(viewer)
                self.assertEqual(viewer.output_text(), "")
                viewer.close()

    def test_after_a_failed_start(self):
        viewer = self.launched().start({"SDL_VIDEODRIVER": "nosuchdriver"})
        self.assertEqual(viewer.wait_exit(), 1)
        self.assertOldFilesStay(viewer)
        self.assertTrue(viewer.output_text().startswith("vindrasolek: the viewer could not start\n"),
                        viewer.output_text())


class LauncherReadsAPipe(ViewerTestCase):
    """A table from a named pipe is read by the launcher into its run directory, whose copy the viewer opens; a
    writer that waits already is read whole, and a signal ends the launcher while the pipe sends nothing."""

    def piped(self, table, hold_open):
        viewer = LaunchedViewer(self.xserver, None, data_name="pipe.csv")
        self.addCleanup(viewer.close)
        os.mkfifo(viewer.data_path())
        # The writer waits in its open for a reader before the launcher starts.
        hold = "; exec sleep 600" if hold_open else ""
        writer = subprocess.Popen(["sh", "-c", f"exec > \"$1\"; printf '%s' \"$0\"{hold}", table, viewer.data_path()])
        self.addCleanup(lambda: writer.poll() is None and writer.kill())
        time.sleep(0.2)
        return viewer, writer

    def test_a_waiting_writer_is_read_whole_and_the_viewer_gets_the_copy(self):
        table = "a,b\n1,2\n3,4\n"
        viewer, writer = self.piped(table, False)
        viewer.start().wait_window()
        self.assertEqual(writer.wait(timeout=10), 0, "the writer was ended by SIGPIPE")
        run = viewer.run_directory()
        with open(os.path.join(run, "table.csv"), "rb") as copy:
            self.assertEqual(copy.read(), table.encode())
        with open(os.path.join(run, "config.txt"), "rb") as config:
            self.assertEqual(config.read().split(b"\n")[1], os.path.join(run, "table.csv").encode())
        viewer.park()
        viewer.process.send_signal(signal.SIGTERM)
        self.assertEqual(viewer.wait_exit(), -signal.SIGTERM, viewer.output_text())
        self.assertEqual(viewer.output_text(), "vindrasolek: read from a pipe: 12 bytes\n")

    def test_a_signal_ends_the_launcher_while_the_pipe_sends_nothing(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                viewer, _ = self.piped("a,b\n1,", True)
                viewer.start()
                time.sleep(0.5)
                viewer.process.send_signal(sig)
                # A guard, not a measurement: the launcher ends at once.
                self.assertEqual(viewer.wait_exit(timeout=10), -sig, viewer.output_text())
                self.assertEqual(os.listdir(viewer.run_directory()), [])
                viewer.close()


class LauncherLosesTheDisplay(unittest.TestCase):
    """A display that goes while the viewer runs is a failure: Xlib ends the viewer with the exit code of a normal
    end, yet the viewer never shut down, so the launcher shows its log, exits with 1 and installs nothing."""

    test_timeout = 120

    def test_the_x_server_killed_while_the_viewer_runs(self):
        for waits in (True, False):
            with self.subTest(sleeps_between_frames=waits):
                xserver = XServer()
                self.addCleanup(xserver.stop)
                viewer = LaunchedViewer(xserver, harness.TABLE,
                                        arguments=["--quiet", "--selection", "old.csv", "--picture", "old.png"])
                self.addCleanup(viewer.close)
                viewer.write_file("old.csv", b"old selection")
                viewer.write_file("old.png", b"old picture")
                viewer.start({"VINDRASOLEK_WAIT_FOR_EVENTS": "1" if waits else "0"}).wait_window()
                xserver.process.kill()
                xserver.process.wait()
                self.assertEqual(viewer.wait_exit(), 1, viewer.output_text())
                told = viewer.output_text()
                self.assertIn("the viewer ended with exit code 1 without shutting down", told)
                self.assertIn("its log, ", told)
                self.assertEqual(viewer.file("old.csv"), b"old selection")
                self.assertEqual(viewer.file("old.png"), b"old picture")


del PlotSession, Findings

if __name__ == "__main__":
    unittest.main(verbosity=2)
