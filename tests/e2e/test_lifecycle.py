"""test_lifecycle - a whole run of the real viewer: its window, its log, how it ends and its exit code"""

import time
import unittest

import expected_log
import harness
import layout
from harness import ViewerTestCase
from layout import BRIGHT_GREEN, DARK_GREEN

CONFIG = b"1000 400\ndata.csv\n"


def axes_drawn(width, height, shown):
    """A check that the plot shows that many axis lines over their whole height."""
    def check(picture):
        return [f"no axis line at x={x}, y={y}: {picture.pixel(x, y)}"
                for x in layout.axis_positions(width, shown)
                for y in (layout.AXIS_TOP, (layout.AXIS_TOP + layout.axis_bottom(height)) // 2, layout.axis_bottom(height))
                if picture.pixel(x, y) != DARK_GREEN]
    return check


class NormalRun(ViewerTestCase):

    def test_escape_ends_the_run_when_released_not_when_pressed(self):
        viewer = self.viewer(config=CONFIG, data=harness.TABLE).start().wait_window()
        self.assertEqual(viewer.size, (1000, 400))
        self.assertEqual(viewer.caption(), "Vindrasolek")
        viewer.wait_picture(axes_drawn(1000, 400, 3), "the first frames")

        viewer.park()
        viewer.key_down("Escape")
        # While Escape is down the viewer keeps handling the mouse and drawing frames.
        y = layout.mouse_row(400, 50)
        viewer.move(500, y)
        viewer.wait_picture(lambda picture: [f"no hover band at y={row}" for row in layout.band_rows(400, y)
                                             if picture.pixel(500, row) != BRIGHT_GREEN],
                            "hover band while Escape is held")
        time.sleep(0.5)
        self.assertTrue(viewer.running(), "the viewer ended while Escape was still held")

        viewer.key_up("Escape")
        self.assertExitCode(viewer, 1)
        self.assertEqual(viewer.log(), expected_log.started_run_log(1000, 400, expected_log.data_file_lines("data.csv", True)))
        self.assertDataUnchanged(viewer)

    def test_closing_the_window_ends_the_run_and_replaces_the_old_log(self):
        viewer = self.viewer(config=CONFIG, data=harness.TABLE)
        viewer.write_file("log.txt", expected_log.started_run_log(1000, 400, expected_log.data_file_lines("older.csv", True)) * 2)
        viewer.start().wait_window()
        viewer.wait_picture(axes_drawn(1000, 400, 3), "the first frames")

        viewer.xserver.send_delete_window(viewer.window)
        self.assertExitCode(viewer, 1)
        self.assertEqual(viewer.log(), expected_log.started_run_log(1000, 400, expected_log.data_file_lines("data.csv", True)))
        self.assertDataUnchanged(viewer)


class FailedStartUp(ViewerTestCase):

    def test_unknown_video_driver_fails_sdl_init(self):
        # An X display is there: only the driver SDL is told to use does not exist.
        viewer = self.viewer(config=CONFIG, data=harness.TABLE).start({"SDL_VIDEODRIVER": "nosuchdriver"})
        self.assertExitCode(viewer, 0)
        # The reason is SDL's own text, which differs between SDL implementations; around it, our six lines.
        log = viewer.log()
        error = expected_log.sdl_init_error(log)
        self.assertIsNotNone(error, f"log: {log!r}")
        self.assertNotEqual(error, b"", "SDL's reason is empty")
        self.assertDataUnchanged(viewer)


if __name__ == "__main__":
    unittest.main(verbosity=2)
