"""test_waiting - the viewer started with VINDRASOLEK_WAIT_FOR_EVENTS=1: asleep while nobody touches it, the
same screens as without the variable, and a window uncovered while it sleeps showing the last frame"""

import os
import signal
import sys
import time
import unittest
from dataclasses import replace

import expected_log
import harness
import layout
from harness import ViewerTestCase
from xserver import XServer
from layout import BRIGHT_GREEN, mouse_row
from test_session import CONFIG, HEIGHT, WIDTH, Scene, band_line, mark_row, no_band_line, range_ends, shows

WAITING = {"VINDRASOLEK_WAIT_FOR_EVENTS": "1"}
# Empty is as good as unset, whatever the environment of the tests holds.
NEVER_WAITING = {"VINDRASOLEK_WAIT_FOR_EVENTS": ""}
# The small table with its four records 50 001 times over.
MANY_RECORDS = harness.TABLE + b"".join(harness.TABLE.splitlines(keepends=True)[1:]) * 50000
# A viewer left alone this long spends less CPU time than the limit: a resource bound, read from /proc.
IDLE_SECONDS = 5.0
IDLE_CPU_LIMIT = 0.05
# Moves sent each right after the frame of the one before, and how long each may take to show.
MOVES_AFTER_FRAMES = 300
MOVE_FRAME_TIMEOUT = 5.0
# The colour of the window put over the viewer's.
# How long an uncovered window may take to show the last frame again.
REPAINT_TIMEOUT = 5.0


def cpu_seconds(pid):
    """User and system time the process has spent, from /proc/PID/stat."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rpartition(")")[2].split()
    # Fields 14 and 15 of the line; the split starts at field 3, the state.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class WaitingViewer(ViewerTestCase):

    @classmethod
    def setUpClass(cls):
        cls.xserver = XServer(backing_store=False)

    def start(self, env=WAITING):
        viewer = self.viewer(config=CONFIG, data=harness.TABLE).start(env).wait_window()
        viewer.wait_picture(shows(Scene()), "the plot as loaded")
        return viewer

    def end(self, viewer):
        self.end_with_escape(viewer)
        self.assertExitCode(viewer, 1)
        self.assertEqual(viewer.log(), expected_log.started_run_log(WIDTH, HEIGHT, expected_log.data_file_lines("data.csv", True)))

    def hover_north(self, viewer, percent=20):
        x, y = Scene().axis_x("north"), mouse_row(HEIGHT, percent)
        viewer.move(x, y)
        return viewer.wait_picture(band_line(x, y), f"hover band at {x}, {y}")

    def test_an_idle_viewer_sleeps_and_wakes_to_the_mouse(self):
        viewer = self.start()
        before = cpu_seconds(viewer.process.pid)
        time.sleep(IDLE_SECONDS)
        spent = cpu_seconds(viewer.process.pid) - before
        print(f"CPU time of a viewer idle for {IDLE_SECONDS:.0f} s: {spent:.3f} s", file=sys.stderr)
        self.assertLess(spent, IDLE_CPU_LIMIT)
        self.assertTrue(viewer.running())
        self.hover_north(viewer)
        viewer.park()
        viewer.wait_picture(shows(Scene()), "the band gone once the mouse leaves the plot")
        self.end(viewer)

    def test_a_window_uncovered_while_asleep_shows_the_last_frame(self):
        # So many records that a frame takes long enough for screenshots to see the window before it ends.
        viewer = self.viewer(config=CONFIG, data=MANY_RECORDS).start(WAITING).wait_window()
        last = self.hover_north(viewer)
        # The window system's repaint comes before the frame that the wake-up draws, and shows the last one:
        # the half uncovered is never black, nor anything else than the cover or the last frame.
        wrong = viewer.pictures_through_a_cover(last, REPAINT_TIMEOUT)
        if wrong:
            path = os.path.join(harness.artifacts_dir(), "uncovered-window.png")
            wrong[0].save_png(path)
            self.fail(f"the window showed neither the cover nor the last frame: {path}")
        self.end(viewer)

    def test_a_quit_signal_ends_a_sleeping_viewer_normally(self):
        viewer = self.start()
        os.kill(viewer.process.pid, signal.SIGTERM)
        self.assertExitCode(viewer, 1)
        self.assertEqual(viewer.log(), expected_log.started_run_log(WIDTH, HEIGHT, expected_log.data_file_lines("data.csv", True)))

    def test_a_quit_signal_right_before_the_sleep_ends_it(self):
        # The signal comes after the viewer's last look at its queue, as it goes to sleep; no input follows.
        shim = os.environ.get("VINDRASOLEK_SIGNAL_BEFORE_SLEEP")
        if not shim or not os.path.exists(shim):
            raise AssertionError("VINDRASOLEK_SIGNAL_BEFORE_SLEEP must name the built preload library")
        # A sanitized viewer would refuse a library loaded before its runtime.
        asan = os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
        viewer = self.viewer(config=CONFIG, data=harness.TABLE).start(dict(WAITING, LD_PRELOAD=shim, ASAN_OPTIONS=asan))
        self.assertExitCode(viewer, 1)
        self.assertEqual(viewer.log(), expected_log.started_run_log(WIDTH, HEIGHT, expected_log.data_file_lines("data.csv", True)))

    def test_drawing_threads_leave_the_quit_signals_to_the_sleeping_thread(self):
        # A signal sent to the process goes to any thread that does not hold it back: the helpers hold back
        # SIGINT and SIGTERM, the main thread, whose sleep they must end, takes them.
        viewer = self.viewer(config=CONFIG, data=harness.TABLE)
        viewer.start(dict(WAITING, VINDRASOLEK_DRAW_THREADS="4")).wait_window()
        quit_bits = (1 << (signal.SIGINT - 1)) | (1 << (signal.SIGTERM - 1))
        held = {}
        for task in os.listdir(f"/proc/{viewer.process.pid}/task"):
            with open(f"/proc/{viewer.process.pid}/task/{task}/status") as status:
                mask = next(int(line.split()[1], 16) for line in status if line.startswith("SigBlk:"))
            held[int(task)] = mask & quit_bits == quit_bits
        self.assertFalse(held.pop(viewer.process.pid), "the main thread holds the quit signals back")
        self.assertGreaterEqual(len(held), 3, "fewer than three drawing threads")
        self.assertTrue(all(held.values()), f"threads that take the quit signals: {held}")
        os.kill(viewer.process.pid, signal.SIGTERM)
        self.assertExitCode(viewer, 1)

    def test_every_move_sent_right_after_a_frame_gets_its_frame(self):
        # A move that comes while the viewer goes to sleep, after its last look at the queue, must wake it:
        # each move here follows the frame of the one before at once, and each must be drawn within the
        # bound, with no other input to wake the viewer.
        viewer = self.start()
        x = Scene().axis_x("north")
        for step in range(MOVES_AFTER_FRAMES):
            y = mouse_row(HEIGHT, 15 + (step * 37) % 70)
            viewer.move(x, y)
            viewer.wait_picture(band_line(x, y), f"the band of move {step + 1} at {x}, {y}", MOVE_FRAME_TIMEOUT)
        self.end(viewer)

    def test_gestures_show_the_same_screens_with_and_without_waiting(self):
        screens = {}
        for mode, env in (("bare", NEVER_WAITING), ("waiting", WAITING)):
            viewer = self.start(env)
            screens[mode] = self.walk(viewer)
            self.end(viewer)
            viewer.close()
        for step, (bare, waiting) in enumerate(zip(screens["bare"], screens["waiting"])):
            if bare.rgb != waiting.rgb:
                for mode, picture in (("bare", bare), ("waiting", waiting)):
                    picture.save_png(os.path.join(harness.artifacts_dir(), f"same-screens-{step}-{mode}.png"))
                self.fail(f"step {step}: {harness.same_picture(bare)(waiting)[:4]}")

    def walk(self, viewer):
        """Screens of a few gestures, each taken once it shows what the gesture does."""
        screens = [viewer.wait_picture(shows(Scene()), "the plot as loaded")]
        screens.append(self.hover_north(viewer))
        x, start, end = Scene().axis_x("north"), mouse_row(HEIGHT, 15), mouse_row(HEIGHT, 65)
        viewer.move(x, start)
        viewer.wait_picture(band_line(x, start), "hover at the drag's start")
        viewer.key_down("Control_L")
        viewer.wait_picture(no_band_line(x, start), "Ctrl held: the band gives way to the value")
        viewer.press()
        viewer.move(x, end)
        ends = [mark_row("north", 15, False), mark_row("north", 65, False)]
        screens.append(viewer.wait_picture(range_ends(x, ends, BRIGHT_GREEN), "the range dragged"))
        viewer.release()
        viewer.key_up("Control_L")
        viewer.park()
        ranged = replace(Scene(), drawn=frozenset({2, 3}), marks=(("north", 15, 65, BRIGHT_GREEN),))
        screens.append(viewer.wait_picture(shows(ranged), "the range committed"))
        viewer.click(ranged.axis_x("north"), layout.name_top(HEIGHT) + 8)
        screens.append(viewer.wait_picture(shows(replace(ranged, flipped=frozenset({"north"}))), "north flipped"))
        return screens


if __name__ == "__main__":
    unittest.main(verbosity=2)
