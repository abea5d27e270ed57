"""test_session - a user works the plot of a small table with the mouse, Ctrl and Alt, sees the result, takes it out
Every column spans 0 to 100 and the window is 1000 by 400, so a value v stands at row 320 - 3v upright
and 20 + 3v flipped, and each whole percent of mouse height is three pixel rows."""

import unittest
from dataclasses import dataclass, replace

import expected_log
import harness
import layout
from harness import ViewerTestCase
from layout import BLACK, BRIGHT_GREEN, DARK_GREEN, LIGHT_GRAY, MID_GRAY, OFF_WHITE, PALE_RED, SKY_BLUE
from layout import axis_positions, mouse_row, mouse_value

WIDTH, HEIGHT = 1000, 400
VALUES = harness.TABLE_VALUES
FILE_ORDER = list(VALUES)
CONFIG = f"{WIDTH} {HEIGHT}\ndata.csv\n".encode()
ALL_RECORDS = frozenset(range(4))
LEGEND = sorted(FILE_ORDER)  # the legend lists the columns by name, whatever the axis order
BUTTONS = ["Reverse", "Restore", "Flip"]

# Rows where no range mark of these tests lies, to find every axis line on: at 7 and 93 percent.
CLEAR_ROWS = tuple(layout.percent_row(HEIGHT, percent) for percent in (7, 93))
# How near another record's line may pass a sample before the sample tells nothing.
SEPARATION = 7


def value_row(name, value, flipped):
    """The row of a value on a column's axis; every column spans 0 to 100."""
    return layout.value_row(HEIGHT, value, min(VALUES[name]), max(VALUES[name]), flipped)


def mark_row(name, t, flipped):
    """The row of the range end that a mouse at whole percent t sets."""
    return value_row(name, mouse_value(t, min(VALUES[name]), max(VALUES[name])), flipped)


@dataclass(frozen=True)
class Scene:
    """What the plot should show with the mouse parked: axes, orientations, drawn records, range marks."""
    order: tuple = tuple(FILE_ORDER)  # shown columns, left to right
    flipped: frozenset = frozenset()
    drawn: frozenset = ALL_RECORDS
    marks: tuple = ()  # (column, low, high, colour), in the order they are drawn
    hidden: frozenset = frozenset()

    def axis_x(self, name):
        return axis_positions(WIDTH, len(self.order))[self.order.index(name)]

    def row(self, name, record):
        return value_row(name, VALUES[name][record], name in self.flipped)


def segment_samples(scene):
    """For every pair of neighbouring axes: sample x positions and each record's row there."""
    xs = axis_positions(WIDTH, len(scene.order))
    for k in range(len(scene.order) - 1):
        left, right = scene.order[k], scene.order[k + 1]
        for fraction in (0.1, 0.5, 0.9):
            x = xs[k] + round(fraction * (xs[k + 1] - xs[k]))
            rows = {}
            for r in ALL_RECORDS:
                y1, y2 = scene.row(left, r), scene.row(right, r)
                rows[r] = y1 + (y2 - y1) * (x - xs[k]) / (xs[k + 1] - xs[k])
            yield x, rows


def column_near(picture, x, y, reach=2):
    return [picture.pixel(x, row) for row in range(round(y) - reach, round(y) + reach + 1)]


def check_records(picture, scene):
    """Records drawn where they should be and nowhere else."""
    problems = []
    for x, rows in segment_samples(scene):
        for r, y in rows.items():
            if any(abs(rows[other] - y) < SEPARATION for other in scene.drawn - {r}):
                continue
            brightest = max(max(p) for p in column_near(picture, x, y))
            if r in scene.drawn and brightest < 12:
                problems.append(f"record {r} missing at x={x}, y={y:.1f}")
            if r not in scene.drawn and brightest > 0:
                problems.append(f"record {r} drawn at x={x}, y={y:.1f} though filtered out")
    return problems


def check_axes(picture, scene):
    """Axis lines exactly where the shown axes stand, with the range marks on them, and no other."""
    problems = []
    xs = axis_positions(WIDTH, len(scene.order))
    for y in CLEAR_ROWS:
        found = [x for x in range(WIDTH) if picture.pixel(x, y) == DARK_GREEN]
        if found != xs:
            problems.append(f"axis lines at row {y} are at {found}, expected {xs}")
    for name, x in zip(scene.order, xs):
        expected = {y: DARK_GREEN for y in layout.axis_rows(HEIGHT)}
        ticks = {}
        for column, low, high, colour in scene.marks:
            if column != name:
                continue
            ends = sorted((mark_row(name, low, name in scene.flipped), mark_row(name, high, name in scene.flipped)))
            expected.update({y: colour for y in range(ends[0], ends[1] + 1)})
            ticks.update({y: colour for y in ends})
        for y, colour in expected.items():
            if picture.pixel(x, y) != colour:
                problems.append(f"axis {name} at x={x}, y={y} is {picture.pixel(x, y)}, expected {colour}")
                break
        for dx in [d for d in range(-layout.TICK_HALF_WIDTH, layout.TICK_HALF_WIDTH + 1) if d != 0]:
            for y in layout.axis_rows(HEIGHT):
                seen = picture.pixel(x + dx, y)
                if seen in (BRIGHT_GREEN, SKY_BLUE) and ticks.get(y) != seen:
                    problems.append(f"stray mark pixel {seen} at x={x + dx}, y={y}")
                elif y in ticks and seen != ticks[y]:
                    problems.append(f"tick of {name} at x={x + dx}, y={y} is {seen}, expected {ticks[y]}")
    return problems


def bar_items(picture):
    """Bounding boxes (left, top, right, bottom) of the control bar's items, left to right."""
    rows = layout.bar_rows(HEIGHT)
    lit = [x for x in range(WIDTH) if any(picture.pixel(x, y) != BLACK for y in rows)]
    spans = []
    for x in lit:
        if spans and x - spans[-1][1] <= 6:
            spans[-1][1] = x
        else:
            spans.append([x, x])
    boxes = []
    for left, right in spans:
        ys = [y for y in rows if any(picture.pixel(x, y) != BLACK for x in range(left, right + 1))]
        boxes.append((left, ys[0], right, ys[-1]))
    return boxes


def check_bar(picture, scene):
    """One legend entry per column in name order, lettered as shown or hidden, then the three buttons."""
    boxes = bar_items(picture)
    if len(boxes) != len(LEGEND) + len(BUTTONS):
        return [f"control bar has {len(boxes)} items, expected {len(LEGEND) + len(BUTTONS)}"]
    problems = []
    for label, box in zip(LEGEND + BUTTONS, boxes):
        left, top, right, bottom = box
        pixels = [picture.pixel(x, y) for x in range(left, right + 1) for y in range(top, bottom + 1)]
        if label in BUTTONS:
            right_letters = PALE_RED in pixels
        elif label in scene.hidden:
            # Grey letters on a near-black rim: nothing brighter than the letters.
            right_letters = MID_GRAY in pixels and max(map(max, pixels)) <= max(MID_GRAY)
        else:
            right_letters = OFF_WHITE in pixels
        if not right_letters:
            state = "hidden" if label in scene.hidden else "shown"
            problems.append(f"bar item {label} at x={left}..{right} is not lettered as {state}")
    return problems


def shows(scene):
    return lambda picture: check_axes(picture, scene) + check_records(picture, scene) + check_bar(picture, scene)


def band_line(x, y, flipped=False, edges=True):
    """The hover band line on the axis at x for the mouse at height y; with edges, the plain axis line
    goes on right above and below it."""
    band = layout.band_rows(HEIGHT, y, flipped)
    def check(picture):
        problems = [f"band line missing at x={x}, y={row}" for row in band if picture.pixel(x, row) != BRIGHT_GREEN]
        if edges:
            problems += [f"band line overruns to y={row}" for row in (band[0] - 1, band[-1] + 1)
                         if picture.pixel(x, row) != DARK_GREEN]
        return problems
    return check


def no_band_line(x, y):
    band = layout.band_rows(HEIGHT, y)
    return lambda picture: [f"band line still at x={x}, y={row}" for row in band
                            if picture.pixel(x, row) == BRIGHT_GREEN]


def whole_axis(x, colour):
    return lambda picture: [f"axis at x={x}, y={y} is {picture.pixel(x, y)}, expected {colour}"
                            for y in layout.axis_rows(HEIGHT) if picture.pixel(x, y) != colour][:3]


def range_ends(x, rows, colour):
    """Ticks across the axis at x on each of the rows."""
    return lambda picture: [f"no tick at x={x + dx}, y={y}" for y in rows for dx in (-2, 2)
                            if picture.pixel(x + dx, y) != colour]


def no_range_ends(x, rows):
    return lambda picture: [f"tick still at x={x + dx}, y={y}" for y in rows for dx in (-2, 2)
                            if picture.pixel(x + dx, y) in (BRIGHT_GREEN, SKY_BLUE)]


class PlotSession(ViewerTestCase):
    """The viewer on the small table, and the gestures the tests are made of."""

    # Variables the viewer starts with besides the X server's.
    extra_env = {}

    # The exit code of a normal end, and the data path the log names.
    normal_exit = 1

    def start_session(self):
        return self.viewer(config=CONFIG, data=harness.TABLE).start(self.extra_env)

    def logged_data_path(self):
        return "data.csv"

    def setUp(self):
        super().setUp()
        self.session = self.start_session().wait_window()
        self.session.park()
        self.expect(Scene(), "the plot as loaded")

    def tearDown(self):
        self.end_with_escape(self.session)
        self.assertExitCode(self.session, self.normal_exit)
        self.assertEqual(self.session.log(), expected_log.started_run_log(
            WIDTH, HEIGHT, expected_log.data_file_lines(self.logged_data_path(), True)))
        self.assertDataUnchanged(self.session)
        super().tearDown()

    def expect(self, scene, what):
        return self.session.wait_picture(shows(scene), what)

    def click_and_expect(self, x, y, scene, what):
        # Names and the bar lie below the plot band, so the mouse can stay there: no feedback is drawn.
        self.session.click(x, y)
        self.expect(scene, what)

    def click_bar_item(self, label, scene, what):
        left, top, right, bottom = bar_items(self.session.screenshot())[(LEGEND + BUTTONS).index(label)]
        self.click_and_expect((left + right) // 2, (top + bottom) // 2, scene, what)

    def click_axis_name(self, name, current, scene, what):
        # The name's rectangle is centred on its axis; a click 8 rows into it hits it.
        self.click_and_expect(current.axis_x(name), layout.name_top(HEIGHT) + 8, scene, what)

    def hover(self, x, y, flipped=False, edges=True):
        self.session.move(x, y)
        return self.session.wait_picture(band_line(x, y, flipped, edges), f"hover band at {x}, {y}")

    def mark_range(self, key, name, scene, low, high, colour):
        """Drags along an axis from whole percent low to high with the key held, waiting for each step to show."""
        x = scene.axis_x(name)
        flipped = name in scene.flipped
        start, end = mouse_row(HEIGHT, low, flipped), mouse_row(HEIGHT, high, flipped)
        self.hover(x, start, flipped)
        self.session.key_down(key)
        self.session.wait_picture(no_band_line(x, start), f"{key} held: the band gives way to the value")
        self.session.press()
        self.session.wait_picture(range_ends(x, [mark_row(name, low, flipped)], colour), "range begun")
        self.session.move(x, end)
        self.session.wait_picture(range_ends(x, [mark_row(name, low, flipped), mark_row(name, high, flipped)], colour),
                                  "range dragged")
        self.session.release()
        self.session.key_up(key)
        # The hover band returns with both up; only then may the mouse move on.
        self.session.wait_picture(band_line(x, end, flipped, edges=False), "range committed")
        self.session.park()

    def right_click(self, scene, name, percent):
        """A right click on the axis at whole percent; waits until the marks of the ranges it hits are gone."""
        x, flipped = scene.axis_x(name), name in scene.flipped
        self.hover(x, mouse_row(HEIGHT, percent, flipped), flipped, edges=False)
        self.session.xserver.xdotool("click", 3)
        ticks = [mark_row(name, end, flipped) for column, low, high, _ in scene.marks
                 if column == name and low <= percent <= high for end in (low, high)]
        self.session.wait_picture(no_range_ends(x, ticks), f"ranges on {name} at {percent} removed")
        self.session.park()



class UserSession(PlotSession):

    def test_hovering_lights_the_records_in_the_band(self):
        # Mouse at whole percent 20 of north: the band spans 16 to 24 and holds record 2 alone.
        x, y = Scene().axis_x("north"), mouse_row(HEIGHT, 20)
        picture = self.hover(x, y)
        problems = []
        for sample_x, rows in segment_samples(Scene()):
            for r, sample_y in rows.items():
                if any(abs(rows[other] - sample_y) < SEPARATION for other in ALL_RECORDS - {r}):
                    continue
                tint = max(p[1] - p[0] for p in column_near(picture, sample_x, sample_y))
                if r == 2 and tint < 15:
                    problems.append(f"record 2 not lit at x={sample_x}, y={sample_y:.1f}")
                if r != 2 and tint > 2:
                    problems.append(f"record {r} lit at x={sample_x}, y={sample_y:.1f}")
        self.assertEqual(problems, [])
        # The read-out "16 - 24" stands right of and below the mouse.
        left, top = x + layout.READOUT_RIGHT_OF_MOUSE, y + layout.READOUT_BELOW_MOUSE
        self.assertGreater(picture.count(LIGHT_GRAY, left, top, left + 100, top + 25), 20)
        self.assertEqual(picture.count(LIGHT_GRAY, x - 60, top, left - 2, top + 25), 0)

        self.session.park()
        self.expect(Scene(), "nothing lit once the mouse leaves the plot")

    def test_legend_hides_and_shows_an_axis(self):
        without_east = Scene(order=("north", "south"), hidden=frozenset({"east"}))
        self.click_bar_item("east", without_east, "east hidden from the legend")
        self.click_bar_item("east", Scene(), "east shown again")

    def test_flip_by_name_flip_reverse_restore(self):
        north_flipped = Scene(flipped=frozenset({"north"}))
        self.click_axis_name("north", Scene(), north_flipped, "north flipped by its name")
        others_flipped = Scene(flipped=frozenset({"east", "south"}))
        self.click_bar_item("Flip", others_flipped, "Flip inverts every axis")
        reversed_ = replace(others_flipped, order=("south", "east", "north"))
        self.click_bar_item("Reverse", reversed_, "Reverse")
        self.click_axis_name("east", reversed_, replace(reversed_, flipped=frozenset({"south"})),
                             "east flipped back by its name after Reverse")
        self.click_bar_item("east", replace(reversed_, order=("south", "north"), flipped=frozenset({"south"}),
                                            hidden=frozenset({"east"})), "east hidden after Reverse")
        self.click_bar_item("Restore", Scene(), "Restore: file order, all shown, none flipped")

    def test_dragging_one_axis_onto_another_swaps_them(self):
        scene = Scene()
        north, east = scene.axis_x("north"), scene.axis_x("east")
        self.hover(north, mouse_row(HEIGHT, 50))
        self.session.press()
        self.session.wait_picture(whole_axis(north, BRIGHT_GREEN), "the dragged axis lights")
        self.session.move(east, mouse_row(HEIGHT, 50))
        self.session.wait_picture(lambda p: whole_axis(east, BRIGHT_GREEN)(p) + whole_axis(north, BRIGHT_GREEN)(p),
                                  "the swap target lights too")
        self.session.release()
        # North now stands where the mouse is, and its hover band shows the release was handled.
        self.session.wait_picture(band_line(east, mouse_row(HEIGHT, 50)), "the swap done")
        self.session.park()
        swapped = Scene(order=("east", "north", "south"))
        self.expect(swapped, "north and east swapped")

        # A drag that ends nearest to the axis it began on swaps nothing.
        self.hover(swapped.axis_x("south"), mouse_row(HEIGHT, 50))
        self.session.press()
        self.session.wait_picture(whole_axis(swapped.axis_x("south"), BRIGHT_GREEN), "south lights")
        self.session.move(swapped.axis_x("south") - 200, mouse_row(HEIGHT, 60))
        self.session.wait_picture(whole_axis(swapped.axis_x("south"), BRIGHT_GREEN), "south still nearest")
        self.session.release()
        self.session.wait_picture(band_line(swapped.axis_x("south"), mouse_row(HEIGHT, 60)), "the drag ended")
        self.session.park()
        self.expect(swapped, "a drag back to the same axis")

    def test_ranges_select_records_and_a_right_click_removes_them(self):
        scene = Scene()
        # Alt on east over 75..85 keeps record 2 (east 80) alone.
        self.mark_range("Alt_L", "east", scene, 75, 85, SKY_BLUE)
        scene = replace(scene, drawn=frozenset({2}), marks=(("east", 75, 85, SKY_BLUE),))
        self.expect(scene, "an any-of range on east")

        # A second any-of range, on south over 65..85 downwards, adds record 3 (south 70).
        self.mark_range("Alt_L", "south", scene, 85, 65, SKY_BLUE)
        scene = replace(scene, drawn=frozenset({2, 3}), marks=scene.marks + (("south", 65, 85, SKY_BLUE),))
        self.expect(scene, "any-of ranges on two columns")

        # Ctrl on north over 55..65: of those two, only record 3 (north 60) remains.
        self.mark_range("Control_L", "north", scene, 55, 65, BRIGHT_GREEN)
        with_all_of = replace(scene, drawn=frozenset({3}), marks=(("north", 55, 65, BRIGHT_GREEN),) + scene.marks)
        self.expect(with_all_of, "an all-of range on north")

        # A right click on north at 60 takes the all-of range away.
        self.right_click(with_all_of, "north", 60)
        self.expect(scene, "north's range removed by a right click")

        # A right click on east at 80 takes its any-of range away: record 2 goes with it.
        self.right_click(scene, "east", 80)
        scene = replace(scene, drawn=frozenset({3}), marks=(("south", 65, 85, SKY_BLUE),))
        self.expect(scene, "east's range removed by a right click")

        # An all-of range that no record of the any-of range meets leaves nothing drawn.
        self.mark_range("Control_L", "north", scene, 15, 25, BRIGHT_GREEN)
        self.expect(replace(scene, drawn=frozenset(), marks=(("north", 15, 25, BRIGHT_GREEN),) + scene.marks),
                    "all-of and any-of ranges that no record meets together")

        # Restore clears the all-of range and keeps the any-of one.
        self.click_bar_item("Restore", scene, "Restore keeps the any-of range")


class Findings(PlotSession):
    """The selection and the picture the viewer writes after a normal end, in its working directory."""

    extra_env = {"VINDRASOLEK_SELECTION_FILE": "selection.csv", "VINDRASOLEK_PICTURE_FILE": "picture.png"}
    # Where the findings are found after the end, in the session's folder.
    selection_name, picture_name = "selection.csv", "picture.png"

    def check_told(self):
        """Checks what the session said after its end; the viewer itself says nothing of its findings."""

    def mark_and_end(self, end):
        # Ctrl on north over 15..65 keeps records 2 and 3; Alt on east over 25..85 keeps both of them.
        self.mark_range("Control_L", "north", Scene(), 15, 65, BRIGHT_GREEN)
        self.mark_range("Alt_L", "east", Scene(), 25, 85, SKY_BLUE)
        scene = Scene(drawn=frozenset({2, 3}), marks=(("north", 15, 65, BRIGHT_GREEN), ("east", 25, 85, SKY_BLUE)))
        last_frame = self.expect(scene, "both ranges marked")
        end()
        self.assertExitCode(self.session, self.normal_exit)
        self.assertEqual(self.session.file(self.selection_name), b"north,east,south\n20,80,40\n60,30,70\n")
        self.check_told()
        png = self.session.file(self.picture_name)
        self.assertEqual(harness.png_header(png), (WIDTH, HEIGHT, 8, harness.PNG_RGB))
        picture = harness.png_picture(png)
        differing = [(x, y) for y in range(HEIGHT) for x in range(WIDTH)
                     if picture.pixel(x, y) != last_frame.pixel(x, y)]
        self.assertEqual(differing[:5], [], f"{len(differing)} pixels differ from the last frame on the screen")

    def test_escape_writes_the_passing_records_and_the_last_frame(self):
        self.mark_and_end(lambda: self.end_with_escape(self.session))

    def test_the_close_button_writes_them_too(self):
        self.mark_and_end(lambda: self.session.xserver.send_delete_window(self.session.window))


if __name__ == "__main__":
    unittest.main(verbosity=2)
