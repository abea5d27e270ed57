"""layout - where the viewer draws what and in which colour, the one place the end-to-end tests take it from
Rows and columns are window coordinates; every function mirrors how the viewer computes the same thing. The
numbers and colours come from the build (VINDRASOLEK_LAYOUT names the JSON it writes from the viewer's headers)."""

import json
import os

with open(os.environ["VINDRASOLEK_LAYOUT"], encoding="utf-8") as _file:
    _BUILT = json.load(_file)
_NUMBERS = _BUILT["numbers"]
_COLOURS = {name: tuple(rgb) for name, rgb in _BUILT["colours"].items()}

# Every colour the viewer draws with, as (red, green, blue); black is the cleared screen.
BLACK, DARK_GREEN, OFF_WHITE, MID_GRAY, PALE_RED, LIGHT_GRAY, BRIGHT_GREEN, SKY_BLUE = (
    _COLOURS[name] for name in ("black", "darkGreen", "offWhite", "midGray", "paleRed", "lightGray", "brightGreen",
                                "skyBlue"))

# The first shown axis stands this far from the left edge, the last as far from the right one.
FIRST_AXIS_X = _NUMBERS["firstAxisX"]
SIDE_ROOM = 2 * FIRST_AXIS_X
# Every axis runs from AXIS_TOP down to the window height less AXIS_BOTTOM_MARGIN.
AXIS_TOP = _NUMBERS["axisTop"]
AXIS_BOTTOM_MARGIN = _NUMBERS["axisBottomMargin"]
AXIS_LENGTH_MARGIN = AXIS_TOP + AXIS_BOTTOM_MARGIN
# The axis names begin this far below the axis bottom.
NAME_BELOW_AXIS = _NUMBERS["nameBelowAxis"]
# A range mark's ticks reach this far either side of its axis.
TICK_HALF_WIDTH = _NUMBERS["tickHalfWidth"]
# The control bar's items lie in the window's last rows.
BAR_ROWS = _NUMBERS["controlBarAboveBottom"]
# The hover band spans the whole percents this far either side of the mouse's.
BAND_HALF_WIDTH = _NUMBERS["bandHalfWidth"]
# The read-out stands this far right of the mouse and below it.
READOUT_RIGHT_OF_MOUSE = _NUMBERS["readoutGapRight"]
READOUT_BELOW_MOUSE = _NUMBERS["readoutBelowMouse"]


def axis_bottom(height):
    return height - AXIS_BOTTOM_MARGIN


def axis_rows(height):
    """Every row an axis line covers, top to bottom."""
    return range(AXIS_TOP, axis_bottom(height) + 1)


def name_top(height):
    return axis_bottom(height) + NAME_BELOW_AXIS


def bar_rows(height):
    return range(height - BAR_ROWS, height)


def axis_positions(width, shown):
    """x of each shown axis: the first at FIRST_AXIS_X, then one spacing apart, the spacing an integer
    division of the room between the first and the last."""
    if shown == 1:
        return [FIRST_AXIS_X]
    spacing = (width - SIDE_ROOM) // (shown - 1)
    return [FIRST_AXIS_X + k * spacing for k in range(shown)]


def percent_row(height, percent, flipped=False):
    """The pixel row of a percent on an axis, truncated toward zero."""
    length = height - AXIS_LENGTH_MARGIN
    if flipped:
        return int(length / 100 * percent + AXIS_TOP)
    return int(axis_bottom(height) - length / 100 * percent)


def value_percent(value, low, high):
    """Where a value lies between a column's minimum and maximum, in percent: subtract, divide, then multiply."""
    return (value - low) / (high - low) * 100


def value_row(height, value, low, high, flipped=False):
    """The pixel row of a value of a column spanning low to high."""
    return percent_row(height, value_percent(value, low, high), flipped)


def mouse_value(t, low, high):
    """The value a mouse at whole percent t reads on a column spanning low to high."""
    return low + (high - low) / 100 * t


def whole_percent(height, y, flipped=False):
    """The whole percent that a mouse height reads on an axis."""
    along = (y - AXIS_TOP) if flipped else (axis_bottom(height) - y)
    return int(along / (height - AXIS_LENGTH_MARGIN) * 100)


def mouse_row(height, t, flipped=False):
    """A mouse height in the middle of whole percent t on an axis."""
    offset = (height - AXIS_LENGTH_MARGIN) * (t + 0.5) / 100
    y = int(AXIS_TOP + offset) if flipped else int(axis_bottom(height) - offset)
    assert whole_percent(height, y, flipped) == t, (height, t, flipped, y)
    return y


def band_rows(height, y, flipped=False):
    """Rows of the hover band line that the mouse at height y draws on its axis, top to bottom."""
    t = whole_percent(height, y, flipped)
    ends = [percent_row(height, max(t - BAND_HALF_WIDTH, 0), flipped),
            percent_row(height, min(t + BAND_HALF_WIDTH, 100), flipped)]
    return range(min(ends), max(ends) + 1)
