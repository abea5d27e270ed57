"""test_config - how config.txt sets or keeps the window size and names the data file"""

import unittest

import expected_log
import harness
import layout
from harness import ViewerTestCase
from layout import DARK_GREEN


# label, config.txt (None: no file), window size, size in the log and the layout, data path in the log, opened
CASES = [
    ("two numbers", b"800 600\ndata.csv\n", (800, 600), (800, 600), "data.csv", True),
    ("blanks around and between", b"  640   480  \ndata.csv\n", (640, 480), (640, 480), "data.csv", True),
    ("CR LF line ends", b"720 360\r\ndata.csv\r\n", (720, 360), (720, 360), "data.csv", True),
    ("numbers joined by x", b"800x600\ndata.csv\n", (1000, 400), (1000, 400), "data.csv", True),
    ("numbers joined by a tab", b"800\t600\ndata.csv\n", (1000, 400), (1000, 400), "data.csv", True),
    ("three numbers", b"800 600 700\ndata.csv\n", (1000, 400), (1000, 400), "data.csv", True),
    ("no config.txt", None, (1000, 400), (1000, 400), "", False),
    ("one line only", b"640 480\n", (640, 480), (640, 480), "", False),
    ("blank ending the path", b"800 600\ndata.csv \n", (800, 600), (800, 600), "data.csv ", False),
    # The window gets the width's low 16 bits; the log and the layout keep the whole number.
    ("width beyond 16 bits", b"65636 400\ndata.csv\n", (100, 400), (65636, 400), "data.csv", True),
]


class WindowSizeFromConfig(ViewerTestCase):

    test_timeout = 300

    def test_config_variants(self):
        for label, config, window, size, path, opened in CASES:
            with self.subTest(label), self.viewer(config=config, data=harness.TABLE) as viewer:
                viewer.start().wait_window()
                self.assertEqual(viewer.size, window)
                if opened:
                    viewer.wait_picture(self.first_axis_spans(size), f"first axis, {label}")
                self.end_with_escape(viewer)
                self.assertExitCode(viewer, 1)
                self.assertEqual(viewer.log(),
                                 expected_log.started_run_log(*size, expected_log.data_file_lines(path, opened)))
                self.assertDataUnchanged(viewer)

    @staticmethod
    def first_axis_spans(size):
        """The first axis line runs from its top to the axis bottom of the configured size, and no further."""
        height = size[1]
        x = layout.FIRST_AXIS_X
        rows = layout.axis_rows(height)
        def check(picture):
            problems = [f"axis pixel at y={y} is {picture.pixel(x, y)}" for y in rows
                        if picture.pixel(x, y) != DARK_GREEN]
            problems += [f"axis line reaches y={y}" for y in (rows[0] - 1, rows[-1] + 1)
                         if picture.pixel(x, y) == DARK_GREEN]
            return problems
        return check


if __name__ == "__main__":
    unittest.main(verbosity=2)
