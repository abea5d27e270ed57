"""test_launcher - the findings taken out through the built launcher: --selection and --picture after a Ctrl and
an Alt range, under paths with blanks and non-ASCII letters, and the old files left alone after a failed start and
when the launcher is ended by a signal"""

import os
import signal
import unittest

import harness
from harness import LaunchedViewer, ViewerTestCase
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


del PlotSession, Findings

if __name__ == "__main__":
    unittest.main(verbosity=2)
