"""screenshot - pictures the viewer on a table with a Ctrl range marked and the mouse hovering, as a PNG
Usage: screenshot.py TABLE.csv OUTPUT.png, with VINDRASOLEK_VIEWER and VINDRASOLEK_TEST_FONT set;
the build's target "screenshot" runs it on examples/iris.csv into docs/screenshot.png."""

import os
import sys

import harness
import layout
import xserver
from layout import BRIGHT_GREEN

WIDTH, HEIGHT = 1000, 400
RANGE_AXIS, RANGE_PERCENTS = 2, (30, 62)  # the third axis, over 30 to 62 percent of its span
HOVER_AXIS, HOVER_PERCENT = 1, 45


def ticks_at(x, count):
    """At least count rows carry a range tick left of the axis at x."""
    def check(picture):
        rows = [y for y in layout.axis_rows(HEIGHT) if picture.pixel(x - 2, y) == BRIGHT_GREEN]
        return [] if len(rows) >= count else [f"{len(rows)} tick rows at x={x}"]
    return check


def hover_band_at(x, y):
    return lambda picture: [f"no band at y={row}" for row in layout.band_rows(HEIGHT, y)
                            if picture.pixel(x, row) != BRIGHT_GREEN]


def take(table_path, output_path):
    with open(table_path, "rb") as table:
        data = table.read()
    shown = len(data.splitlines()[0].split(b","))
    xs = layout.axis_positions(WIDTH, shown)
    server = xserver.XServer()
    try:
        with harness.Viewer(server, config=f"{WIDTH} {HEIGHT}\ndata.csv\n".encode(), data=data) as viewer:
            viewer.start().wait_window()
            x = xs[RANGE_AXIS]
            start, end = (layout.mouse_row(HEIGHT, t) for t in RANGE_PERCENTS)
            viewer.move(x, start)
            viewer.wait_picture(hover_band_at(x, start), "hover before the range")
            viewer.key_down("Control_L")
            viewer.press()
            viewer.wait_picture(ticks_at(x, 1), "range begun")
            viewer.move(x, end)
            viewer.wait_picture(ticks_at(x, 2), "range dragged")
            viewer.release()
            viewer.key_up("Control_L")

            x, y = xs[HOVER_AXIS], layout.mouse_row(HEIGHT, HOVER_PERCENT)
            viewer.move(x, y)
            picture = viewer.wait_picture(hover_band_at(x, y), "hover band")
            picture.save_png(output_path)
            viewer.xserver.xdotool("key", "Escape")
            if viewer.wait_exit() != 1:
                raise AssertionError(f"the viewer ended with {viewer.process.returncode}")
    finally:
        server.stop()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[2])), exist_ok=True)
    take(sys.argv[1], sys.argv[2])
    print(f"wrote {sys.argv[2]}")
