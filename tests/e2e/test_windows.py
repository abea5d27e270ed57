"""test_windows - the Windows viewer as its zip ships it, started alone with a config.txt of CR LF lines, under Wine on the tests' own Xvfb, held against the
Linux build on the same files: the same window to the pixel, the same log bytes, the same exit codes.
VINDRASOLEK_WINDOWS_ZIP names the zip, VINDRASOLEK_VIEWER the Linux build; VINDRASOLEK_WINE_PREFIX, when
set, names the Wine prefix made for the run (otherwise one is made in a scratch folder); only the Wine
processes are given it as WINEPREFIX. Every process of the prefix is ended by its id when the tests end."""

import os
import subprocess
import sys
import time
import unittest

import expected_log
import harness
import layout
from harness import ViewerTestCase
from wine import WINE_TIMEOUT, built_file, end_wine, make_prefix
from xserver import STEP_TIMEOUT, XServer, artifacts_dir, remove_directory, required_tool

ZIP_FOLDER = "vindrasolek"
EXE = "vindrasolek-viewer.exe"
# What the viewer alone reads in its folder: the zip has no config.txt, since the launcher writes one per run.
CONFIG = b"1000 400\r\niris.csv\r\n"
# A stable frame: this many screenshots in a row, this far apart, show the same pixels.
STABLE_SHOTS = 3
STABLE_INTERVAL = 0.3
WIDTH, HEIGHT = 1000, 400
# The sample table's columns.
SAMPLE_COLUMNS = 5
# A viewer asked to wait for events, left alone this long, spends less CPU time than the limit: 1 % of
# a core. A resource bound, read from /proc: a Windows process under Wine is a Linux process.
IDLE_SECONDS = 10.0
IDLE_CPU_LIMIT = 0.01 * IDLE_SECONDS
WAITING = {"VINDRASOLEK_WAIT_FOR_EVENTS": "1"}
DRAW_THREADS = 4
# A drawing thread that drew frame after frame for a few seconds has spent at least this much CPU time.
DRAWING_CPU = 0.05
# The colour of the window put over the viewer's, and how long an uncovered window may take to show the
# last frame again.
REPAINT_TIMEOUT = 10.0
# A folder and a table with blanks and Slovak letters, as UTF-8 names them.
SLOVAK_FOLDER = "Meranie \u017eiakov"
SLOVAK_TABLE = "tabulka \u010d. 1.csv"
UTF8_BOM = b"\xef\xbb\xbf"


def windows_zip():
    return built_file("VINDRASOLEK_WINDOWS_ZIP", "the zip")


class WindowsViewer(harness.Viewer):
    """One run of the zip's viewer under Wine, in a fresh folder holding the unpacked zip and nothing else."""

    def __init__(self, xserver, prefix):
        super().__init__(xserver, font=False)
        # Wine's server and desktop outlive the last program of the prefix by a few seconds, bound to the X
        # display they started on; a viewer that met them would be given no window on its own display.
        end_wine(prefix)
        # Unpacked as a user unpacks it.
        subprocess.run([required_tool("unzip"), "-q", windows_zip(), "-d", self.directory], check=True,
                       timeout=STEP_TIMEOUT)
        self.directory = os.path.join(self.directory, ZIP_FOLDER)
        self.write_file("config.txt", CONFIG)
        self.prefix = prefix

    window_timeout = WINE_TIMEOUT

    def command(self):
        return [required_tool("wine"), os.path.join(".", EXE)]

    def own_environment(self):
        # Wine names the prefix's files in the locale's encoding: under the C locale a letter such as "č"
        # would turn into "?".
        return {"WINEPREFIX": self.prefix, "WINEDEBUG": "-all", "LC_ALL": "C.UTF-8"}

    def window_pid(self):
        """Wine's windows name no process id: the viewer's is the one window captioned Vindrasolek."""
        return None

    def close(self):
        super().close()
        end_wine(self.prefix)
        # The zip was unpacked one folder below the scratch folder.
        remove_directory(os.path.dirname(self.directory))


def cpu_seconds(pid, thread=None):
    """User and system time a process (or one of its threads) has spent, from /proc."""
    path = f"/proc/{pid}/stat" if thread is None else f"/proc/{pid}/task/{thread}/stat"
    with open(path) as stat:
        fields = stat.read().rpartition(")")[2].split()
    # Fields 14 and 15 of the line; the split starts at field 3, the state.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_cpu_seconds(pid):
    """{thread id: CPU time} of every thread of the process but the first, which runs main."""
    return {int(task): cpu_seconds(pid, task) for task in os.listdir(f"/proc/{pid}/task") if int(task) != pid}


def threads_table(records=10000, columns=4):
    """A table of numbers, the same bytes in every run, whose frames the drawing threads share."""
    lines = [",".join(f"c{k}" for k in range(columns))]
    for r in range(records):
        lines.append(",".join(str((r * 7919 + k * 104729) % 1000 / 10) for k in range(columns)))
    return ("\n".join(lines) + "\n").encode()


class WindowsViewerTestCase(ViewerTestCase):

    test_timeout = 600
    # Whether the X server keeps the pixels of covered windows, so that uncovering them needs no repaint.
    backing_store = True

    @classmethod
    def setUpClass(cls):
        cls.xserver = XServer(backing_store=cls.backing_store)
        cls.prefix = os.environ.get("VINDRASOLEK_WINE_PREFIX")
        cls.own_prefix = not cls.prefix
        if cls.own_prefix:
            cls.prefix = make_prefix()

    @classmethod
    def tearDownClass(cls):
        end_wine(cls.prefix)
        super().tearDownClass()

    def windows_viewer(self):
        viewer = WindowsViewer(self.xserver, self.prefix)
        self.addCleanup(viewer.close)
        return viewer

    def linux_viewer(self, windows):
        """The Linux build in a folder of its own holding the very files of the Windows viewer's folder."""
        viewer = self.viewer(font=False)
        for name in ("config.txt", "iris.csv", "tahoma.ttf"):
            viewer.write_file(name, windows.file(name))
        return viewer

    def stable_frame(self, viewer):
        """The window once the same frame, not all black, shows in several screenshots in a row."""
        shots = []
        deadline = time.monotonic() + WINE_TIMEOUT
        while True:
            picture = viewer.screenshot()
            shots = (shots + [picture.rgb])[-STABLE_SHOTS:]
            if len(shots) == STABLE_SHOTS and len(set(shots)) == 1 and picture.rgb.strip(b"\0"):
                return picture
            if time.monotonic() > deadline:
                raise AssertionError("the window never showed one frame for long")
            time.sleep(STABLE_INTERVAL)

    def run_to_escape(self, viewer, env=None):
        """The window's stable frame, then Escape: the exit code and the log."""
        viewer.start(env).wait_window()
        self.assertEqual(viewer.size, (WIDTH, HEIGHT))
        picture = self.stable_frame(viewer)
        self.end_with_escape(viewer)
        return picture, viewer.wait_exit(WINE_TIMEOUT), viewer.log()

    def assertSamePicture(self, windows_picture, linux_picture, name):
        """The two windows' pixels are equal; otherwise both are saved next to the test's output."""
        if windows_picture.rgb == linux_picture.rgb:
            return
        for system, picture in (("windows", windows_picture), ("linux", linux_picture)):
            picture.save_png(os.path.join(artifacts_dir(), f"{name}-{system}.png"))
        differing = sum(1 for a, b in zip(windows_picture.rgb, linux_picture.rgb) if a != b)
        self.fail(f"the Windows window differs from the Linux one in {differing} bytes; both saved in "
                  f"{artifacts_dir()}")


class WindowsRun(WindowsViewerTestCase):

    def test_the_zip_shows_the_linux_plot_and_writes_its_log(self):
        windows = self.windows_viewer()
        linux = self.linux_viewer(windows)
        windows_picture, windows_code, windows_log = self.run_to_escape(windows)
        linux_picture, linux_code, linux_log = self.run_to_escape(linux)

        self.assertEqual((windows_code, linux_code), (1, 1), f"output under Wine: {windows.output_text()!r}")
        # config.txt ends its lines with CR LF; both read the same size and data path from it.
        self.assertEqual(linux_log, expected_log.started_run_log(1000, 400, expected_log.data_file_lines(
            "iris.csv", True)))
        self.assertEqual(windows_log, linux_log)
        self.assertSamePicture(windows_picture, linux_picture, "windows-run")

    def test_an_unknown_video_driver_ends_the_start_up_with_the_linux_lines(self):
        windows = self.windows_viewer()
        linux = self.linux_viewer(windows)
        driver = {"SDL_VIDEODRIVER": "nosuchdriver"}
        windows.start(driver)
        linux.start(driver)
        self.assertEqual((windows.wait_exit(WINE_TIMEOUT), linux.wait_exit()), (0, 0))
        self.assertIsNotNone(expected_log.sdl_init_error(linux.log()), linux.log())
        self.assertEqual(windows.log(), linux.log())


    def test_drawing_threads_draw_the_linux_pixels(self):
        windows = self.windows_viewer()
        linux = self.linux_viewer(windows)
        # Enough records that every pair's segments and the plan are worth the threads: the sample's are
        # drawn by the main thread alone.
        for viewer in (windows, linux):
            viewer.write_file("threads.csv", threads_table())
            viewer.write_file("config.txt", b"1000 400\r\nthreads.csv\r\n")
        threads = {"VINDRASOLEK_DRAW_THREADS": str(DRAW_THREADS)}
        windows.start(threads).wait_window()
        windows_picture = self.stable_frame(windows)
        # The main thread draws one band of the lines and the others one band each, frame after frame.
        drawing = [spent for spent in thread_cpu_seconds(windows.process.pid).values() if spent >= DRAWING_CPU]
        self.assertGreaterEqual(len(drawing), DRAW_THREADS - 1, f"CPU time of the threads: {drawing}")
        self.end_with_escape(windows)
        linux_picture, linux_code, linux_log = self.run_to_escape(linux, threads)
        self.assertEqual((windows.wait_exit(WINE_TIMEOUT), linux_code), (1, 1))
        self.assertEqual(windows.log(), linux_log)
        self.assertSamePicture(windows_picture, linux_picture, "windows-threads")


class WindowsWaiting(WindowsViewerTestCase):

    # A window uncovered shows again only by the viewer's own repaint.
    backing_store = False

    def hover_first_axis(self, viewer, idle_picture):
        """Moves the mouse onto the first axis; the frame that shows its band once it is stable."""
        viewer.move(layout.axis_positions(WIDTH, SAMPLE_COLUMNS)[0], layout.mouse_row(HEIGHT, 20))
        viewer.wait_picture(lambda picture: [] if picture.rgb != idle_picture.rgb else ["no new frame"],
                            "a frame after the mouse moved", timeout=WINE_TIMEOUT)
        return self.stable_frame(viewer)

    def test_an_idle_viewer_sleeps_and_wakes_to_the_mouse(self):
        windows = self.windows_viewer()
        linux = self.linux_viewer(windows)
        # As the launcher starts it: waiting, with drawing threads.
        env = dict(WAITING, VINDRASOLEK_DRAW_THREADS=str(DRAW_THREADS))
        windows.start(env).wait_window()
        windows.park()
        idle_picture = self.stable_frame(windows)
        before = cpu_seconds(windows.process.pid)
        time.sleep(IDLE_SECONDS)
        spent = cpu_seconds(windows.process.pid) - before
        print(f"CPU time of the Windows viewer idle for {IDLE_SECONDS:.0f} s under Wine: {spent:.3f} s",
              file=sys.stderr)
        self.assertLess(spent, IDLE_CPU_LIMIT)
        windows_picture = self.hover_first_axis(windows, idle_picture)
        self.end_with_escape(windows)

        linux.start(env).wait_window()
        linux.park()
        linux_idle = self.stable_frame(linux)
        self.assertSamePicture(idle_picture, linux_idle, "windows-idle")
        linux_picture = self.hover_first_axis(linux, linux_idle)
        self.end_with_escape(linux)
        self.assertEqual((windows.wait_exit(WINE_TIMEOUT), linux.wait_exit()), (1, 1))
        self.assertEqual(windows.log(), linux.log())
        self.assertSamePicture(windows_picture, linux_picture, "windows-woken")


    def test_a_window_uncovered_while_asleep_shows_the_last_frame(self):
        windows = self.windows_viewer()
        windows.start(WAITING).wait_window()
        windows.park()
        last = self.hover_first_axis(windows, self.stable_frame(windows))
        # The half uncovered is never black, nor anything else than the cover or the last frame.
        wrong = windows.pictures_through_a_cover(last, REPAINT_TIMEOUT)
        if wrong:
            wrong[0].save_png(os.path.join(artifacts_dir(), "windows-uncovered.png"))
            self.fail(f"the window showed neither the cover nor the last frame; saved in {artifacts_dir()}")
        self.end_with_escape(windows)
        self.assertEqual(windows.wait_exit(WINE_TIMEOUT), 1)

    def test_closing_the_window_ends_a_sleeping_viewer_normally(self):
        windows = self.windows_viewer()
        windows.start(WAITING).wait_window()
        self.stable_frame(windows)
        windows.xserver.send_delete_window(windows.window)
        self.assertEqual(windows.wait_exit(WINE_TIMEOUT), 1)
        self.assertEqual(windows.log(), expected_log.started_run_log(WIDTH, HEIGHT, expected_log.data_file_lines(
            "iris.csv", True)))


class WindowsNames(WindowsViewerTestCase):

    def test_a_notepad_config_opens_a_table_in_a_slovak_folder(self):
        windows = self.windows_viewer()
        linux = self.linux_viewer(windows)
        table = windows.file("iris.csv")
        for viewer in (windows, linux):
            folder = os.path.join(viewer.directory, SLOVAK_FOLDER)
            os.mkdir(folder)
            with open(os.path.join(folder, SLOVAK_TABLE), "wb") as out:
                out.write(table)
        # Notepad saves UTF-8 with CR LF, and once put a byte-order mark first; the path in Windows' way.
        windows_path = f"{SLOVAK_FOLDER}\\{SLOVAK_TABLE}".encode()
        windows.write_file("config.txt", UTF8_BOM + b"1000 400\r\n" + windows_path + b"\r\n")
        linux_path = f"{SLOVAK_FOLDER}/{SLOVAK_TABLE}".encode()
        linux.write_file("config.txt", b"1000 400\r\n" + linux_path + b"\r\n")

        windows_picture, windows_code, windows_log = self.run_to_escape(windows)
        linux_picture, linux_code, linux_log = self.run_to_escape(linux)
        self.assertEqual((windows_code, linux_code), (1, 1), f"output under Wine: {windows.output_text()!r}")
        # The log holds the path's bytes as config.txt holds them: UTF-8, which Windows-1250 does not read.
        for log, path in ((windows_log, windows_path), (linux_log, linux_path)):
            self.assertEqual(log, expected_log.started_run_log(WIDTH, HEIGHT, expected_log.data_file_lines(
                path, True)))
        self.assertSamePicture(windows_picture, linux_picture, "windows-slovak")


if __name__ == "__main__":
    harness.required_tool("wine")
    unittest.main(verbosity=2)
