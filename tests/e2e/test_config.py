"""test_config - how config.txt sets or keeps the window size and names the data file"""

import unittest

import harness
from harness import DARK_GREEN, ViewerTestCase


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
        for label, config, window, layout, path, opened in CASES:
            with self.subTest(label), self.viewer(config=config, data=harness.TABLE) as viewer:
                viewer.start().wait_window()
                self.assertEqual(viewer.size, window)
                if opened:
                    viewer.wait_picture(self.first_axis_spans(layout), f"first axis, {label}")
                self.end_with_escape(viewer)
                self.assertExitCode(viewer, 1)
                self.assertEqual(viewer.log(), harness.normal_log(*layout, path, opened))
                self.assertDataUnchanged(viewer)

    @staticmethod
    def first_axis_spans(layout):
        """The first axis line runs from y = 20 to y = height - 80 of the configured size, and no further."""
        height = layout[1]
        def check(picture):
            problems = [f"axis pixel at y={y} is {picture.pixel(32, y)}" for y in range(20, height - 79)
                        if picture.pixel(32, y) != DARK_GREEN]
            problems += [f"axis line reaches y={y}" for y in (19, height - 79) if picture.pixel(32, y) == DARK_GREEN]
            return problems
        return check


if __name__ == "__main__":
    unittest.main(verbosity=2)
