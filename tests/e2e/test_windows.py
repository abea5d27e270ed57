"""test_windows - the Windows viewer as its zip ships it, started alone with a config.txt of CR LF lines, under Wine on the tests' own Xvfb, held against the
Linux build on the same files: the same window to the pixel, the same log bytes, the same exit codes.
VINDRASOLEK_WINDOWS_ZIP names the zip, VINDRASOLEK_VIEWER the Linux build; VINDRASOLEK_WINE_PREFIX, when
set, names the Wine prefix made for the run (otherwise one is made in a scratch folder); only the Wine
processes are given it as WINEPREFIX. Every process of the prefix is ended by its id when the tests end."""

import os
import subprocess
import time
import unittest

import expected_log
import harness
from harness import ViewerTestCase
from wine import WINE_TIMEOUT, built_file, end_wine, make_prefix
from xserver import STEP_TIMEOUT, artifacts_dir, remove_directory, required_tool

ZIP_FOLDER = "vindrasolek"
EXE = "vindrasolek-viewer.exe"
# What the viewer alone reads in its folder: the zip has no config.txt, since the launcher writes one per run.
CONFIG = b"1000 400\r\niris.csv\r\n"
# A stable frame: this many screenshots in a row, this far apart, show the same pixels.
STABLE_SHOTS = 3
STABLE_INTERVAL = 0.3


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
        return {"WINEPREFIX": self.prefix, "WINEDEBUG": "-all"}

    def window_pid(self):
        """Wine's windows name no process id: the viewer's is the one window captioned Vindrasolek."""
        return None

    def close(self):
        super().close()
        end_wine(self.prefix)
        # The zip was unpacked one folder below the scratch folder.
        remove_directory(os.path.dirname(self.directory))


class WindowsViewerTestCase(ViewerTestCase):

    test_timeout = 600

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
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

    def run_to_escape(self, viewer):
        """The window's stable frame, then Escape: the exit code and the log."""
        viewer.start().wait_window()
        self.assertEqual(viewer.size, (1000, 400))
        picture = self.stable_frame(viewer)
        self.end_with_escape(viewer)
        return picture, viewer.wait_exit(WINE_TIMEOUT), viewer.log()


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
        if windows_picture.rgb != linux_picture.rgb:
            for name, picture in (("windows", windows_picture), ("linux", linux_picture)):
                picture.save_png(os.path.join(artifacts_dir(), f"windows-run-{name}.png"))
            differing = sum(1 for a, b in zip(windows_picture.rgb, linux_picture.rgb) if a != b)
            self.fail(f"the Windows window differs from the Linux one in {differing} bytes; both saved in "
                      f"{artifacts_dir()}")

    def test_an_unknown_video_driver_ends_the_start_up_with_the_linux_lines(self):
        windows = self.windows_viewer()
        linux = self.linux_viewer(windows)
        driver = {"SDL_VIDEODRIVER": "nosuchdriver"}
        windows.start(driver)
        linux.start(driver)
        self.assertEqual((windows.wait_exit(WINE_TIMEOUT), linux.wait_exit()), (0, 0))
        self.assertIsNotNone(expected_log.sdl_init_error(linux.log()), linux.log())
        self.assertEqual(windows.log(), linux.log())


if __name__ == "__main__":
    harness.required_tool("wine")
    unittest.main(verbosity=2)
