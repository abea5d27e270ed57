"""test_windows_launcher - the Windows launcher as the zip ships it, under Wine on the tests' own Xvfb with a UTF-8
locale: a table with a Slovak name in a folder with blanks, a Ctrl and an Alt range, Escape, and the findings held
against the Linux launcher's for the same gestures; the refusals and their message box when there is no console.
VINDRASOLEK_WINDOWS_ZIP names the zip, VINDRASOLEK_LAUNCHER the Linux launcher; VINDRASOLEK_WINE_PREFIX, when
set, names the pass's Wine prefix (otherwise one is made in a scratch folder)."""

import glob
import os
import shutil
import signal
import subprocess
import unittest

import expected_log
import harness
from harness import LaunchedViewer, ViewerTestCase
from test_session import BRIGHT_GREEN, HEIGHT, SKY_BLUE, WIDTH, Findings, PlotSession, Scene
from wine import NO_MENU_BUILDER, WINE_TIMEOUT, built_file, end_wine, make_prefix
from xserver import STEP_TIMEOUT, make_directory, remove_directory, required_tool, start_process, wait_until

ZIP_FOLDER = "vindrasolek"
FOLDER = "Meranie žiakov"
TABLE_NAME = "tabulka č. 1.csv"
# The findings' paths as a Windows user types them, relative to the working folder.
SELECTION = FOLDER + "\\výber záznamov.csv"
PICTURE = FOLDER + "\\obrázok grafu.png"
# Wine turns letters outside the C locale's ASCII into '?' on their way to and from Unix.
UTF8_LOCALE = {"LC_ALL": "C.UTF-8"}
# What the launcher gives the viewer itself; a value of the test's own environment would be taken as the user's.
LAUNCHER_SETS = ("SDL_VIDEODRIVER", "VINDRASOLEK_DRAW_THREADS", "VINDRASOLEK_WAIT_FOR_EVENTS",
                 "VINDRASOLEK_SELECTION_FILE", "VINDRASOLEK_PICTURE_FILE")


def windows_zip():
    return built_file("VINDRASOLEK_WINDOWS_ZIP", "the zip")


def windows_path(unix_path):
    """A path of the build machine as Wine names it: drive Z: is the root."""
    return "Z:" + unix_path.replace("/", "\\")


def wine_environment(prefix):
    return {"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": NO_MENU_BUILDER, **UTF8_LOCALE}


def runs_folder(prefix):
    """The run folders of the prefix's one user, under %LOCALAPPDATA%."""
    users = glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Local"))
    users = [user for user in users if os.path.basename(os.path.dirname(os.path.dirname(user))) != "Public"]
    if len(users) != 1:
        raise AssertionError(f"the prefix has {len(users)} users' local folders: {users}")
    return os.path.join(users[0], "Vindrasolek", "runs")


def unpack_zip(into):
    subprocess.run([required_tool("unzip"), "-q", windows_zip(), "-d", into], check=True, timeout=STEP_TIMEOUT)
    return os.path.join(into, ZIP_FOLDER)


class WindowsLaunchedViewer(LaunchedViewer):
    """vindrasolek.com of the unpacked zip started from the zip's folder on the table in FOLDER, with the run
    folders of the prefix's user emptied before, so that the one run folder is this run's."""

    def __init__(self, xserver, prefix, data, arguments=(), folder=FOLDER, table_name=TABLE_NAME):
        # A scratch folder of the plain viewer's, into which the zip is unpacked; the Linux launcher's state
        # folder has no part here.
        harness.Viewer.__init__(self, xserver, font=False)
        # Wine's server and desktop outlive the last program of the prefix and are bound to their display.
        end_wine(prefix)
        self.prefix = prefix
        shutil.rmtree(runs_folder(prefix), ignore_errors=True)
        self.scratch = self.directory
        self.directory = unpack_zip(self.scratch)
        self.folder, self.table_name = folder, table_name
        os.makedirs(os.path.join(self.directory, folder))
        self.data_name, self.data = os.path.join(folder, table_name), data
        self.write_file(self.data_name, data)
        self.arguments = list(arguments)

    window_timeout = WINE_TIMEOUT

    def command(self):
        return [required_tool("wine"), "vindrasolek.com"] + self.arguments + ["--", self.folder + "\\" + self.table_name]

    def start(self, extra_env=None):
        self.xserver.park_pointer()
        env = {name: value for name, value in self.xserver.env.items() if name not in LAUNCHER_SETS}
        env.update(wine_environment(self.prefix), **(extra_env or {}))
        self.output = open(os.path.join(self.directory, "output.txt"), "wb")
        self.process = start_process(self.command(), cwd=self.directory, env=env, stdin=subprocess.DEVNULL,
                                             stdout=self.output, stderr=subprocess.STDOUT)
        return self

    def window_pid(self):
        """Wine's windows name no process id: the viewer's is the one window captioned Vindrasolek."""
        return None

    def data_path(self):
        return windows_path(os.path.join(self.directory, self.folder)) + "\\" + self.table_name

    def run_directory(self):
        runs = os.listdir(runs_folder(self.prefix))
        if len(runs) != 1:
            raise AssertionError(f"{len(runs)} run directories: {runs}")
        return os.path.join(runs_folder(self.prefix), runs[0])

    def close(self):
        super().close()
        end_wine(self.prefix)
        remove_directory(self.scratch)


class WindowsPrefix:
    """The pass's Wine prefix, or one of the test class's own."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.prefix = os.environ.get("VINDRASOLEK_WINE_PREFIX") or make_prefix()

    @classmethod
    def tearDownClass(cls):
        end_wine(cls.prefix)
        super().tearDownClass()


class WindowsLauncherFindings(WindowsPrefix, Findings):
    """The viewer's findings test, with the viewer started by the Windows launcher on the Slovak-named table and
    the findings given as options; the files are then held against the Linux launcher's for the same gestures."""

    normal_exit = 0
    test_timeout = 600
    selection_name, picture_name = SELECTION.replace("\\", "/"), PICTURE.replace("\\", "/")

    def start_session(self):
        viewer = WindowsLaunchedViewer(self.xserver, self.prefix, harness.TABLE,
                                       arguments=["--selection", SELECTION, "--picture", PICTURE])
        self.addCleanup(viewer.close)
        return viewer.start()

    def logged_data_path(self):
        return self.session.data_path()

    def check_told(self):
        # The paths as they were given, a backslash shown doubled as in every name the launcher shows.
        shown = {path: path.replace("\\", "\\\\") for path in (SELECTION, PICTURE)}
        self.assertEqual(self.session.output_text(),
                         f"vindrasolek: 2 of 4 records pass the ranges; written to {shown[SELECTION]}\r\n"
                         f"vindrasolek: picture written to {shown[PICTURE]}\r\n")
        self.assertEqual(sorted(os.listdir(self.session.run_directory())), ["config.txt", "log.txt", "tahoma.ttf"])
        self.assertEqual(self.session.file(os.path.join(self.session.run_directory(), "config.txt")),
                         f"{WIDTH} {HEIGHT}\n{self.session.data_path()}\n".encode())
        self.check_against_linux()

    def check_against_linux(self):
        """The Linux launcher, on the same table under the same names, given the same gestures, writes the same
        selection and a picture of the same pixels."""
        windows = self.session
        selection, picture = windows.file(self.selection_name), windows.file(self.picture_name)
        linux = LaunchedViewer(self.xserver, harness.TABLE, data_name=TABLE_NAME,
                               arguments=["--selection", "výber záznamov.csv", "--picture", "obrázok grafu.png"])
        self.addCleanup(linux.close)
        self.session = linux.start().wait_window()
        try:
            self.session.park()
            self.mark_and_end_linux()
        finally:
            self.session = windows
        self.assertEqual(selection, linux.file("výber záznamov.csv"))
        self.assertEqual(harness.png_picture(picture).rgb, harness.png_picture(linux.file("obrázok grafu.png")).rgb)

    def mark_and_end_linux(self):
        self.expect(Scene(), "the Linux launcher's plot as loaded")
        self.mark_range("Control_L", "north", Scene(), 15, 65, BRIGHT_GREEN)
        self.mark_range("Alt_L", "east", Scene(), 25, 85, SKY_BLUE)
        self.end_with_escape(self.session)
        self.assertExitCode(self.session, 0)



class WindowsLauncherEnds(WindowsPrefix, ViewerTestCase):
    """Ctrl-C reaches the viewer as a closed window and the launcher ends as a console program ended by it does,
    with the old findings left as they were; a launcher killed outright takes its viewer with it (its job)."""

    test_timeout = 600

    def launched(self):
        # Plain names: what is tested here does not depend on the viewer's reading of other letters.
        viewer = WindowsLaunchedViewer(self.xserver, self.prefix, harness.TABLE, arguments=["--selection", "old.csv"],
                                       folder="tables", table_name="data.csv")
        self.addCleanup(viewer.close)
        viewer.write_file("old.csv", b"old selection")
        return viewer.start().wait_window()

    def test_ctrl_c_closes_the_viewer(self):
        viewer = self.launched()
        viewer.park()
        # Wine turns SIGINT into the console's Ctrl-C event.
        viewer.process.send_signal(signal.SIGINT)
        # STATUS_CONTROL_C_EXIT, 0xC000013A, of which Unix keeps the low byte.
        self.assertEqual(viewer.wait_exit(WINE_TIMEOUT), 0xC000013A & 0xFF, viewer.output_text())
        self.assertEqual(viewer.file("old.csv"), b"old selection")
        # The viewer quit as after a closed window: its whole log, and no finding left in the run folder.
        self.assertEqual(viewer.log(), expected_log.started_run_log(
            WIDTH, HEIGHT, expected_log.data_file_lines(viewer.data_path(), True)))
        self.assertEqual(sorted(os.listdir(viewer.run_directory())), ["config.txt", "log.txt", "tahoma.ttf"])
        self.assertEqual(viewer.output_text(), "")

    def test_a_killed_launcher_takes_its_viewer_along(self):
        viewer = self.launched()
        viewer.process.send_signal(signal.SIGKILL)
        viewer.wait_exit(WINE_TIMEOUT)
        wait_until(lambda: not self.xserver.windows_named(harness.CAPTION, None), WINE_TIMEOUT,
                   "the viewer's window to close with its launcher")
        self.assertEqual(viewer.file("old.csv"), b"old selection")


class WindowsLauncherLines(WindowsPrefix, ViewerTestCase):
    """What the launcher says and how it ends without a window: its refusals on a console and in a message box,
    a viewer that cannot start, and a file that another program holds open."""

    test_timeout = 600

    def setUp(self):
        super().setUp()
        end_wine(self.prefix)
        self.folder = unpack_zip(make_directory())
        self.addCleanup(remove_directory, os.path.dirname(self.folder))
        os.makedirs(os.path.join(self.folder, FOLDER))
        with open(os.path.join(self.folder, FOLDER, TABLE_NAME), "wb") as table:
            table.write(harness.TABLE)

    def run_launcher(self, arguments, program="vindrasolek.com", extra_env=None, **kwargs):
        env = {name: value for name, value in os.environ.items() if name not in LAUNCHER_SETS and name != "DISPLAY"}
        env.update(wine_environment(self.prefix), **(extra_env or {}))
        done = subprocess.run([required_tool("wine"), program] + arguments, cwd=self.folder, env=env,
                              timeout=WINE_TIMEOUT, **kwargs)
        end_wine(self.prefix)
        return done

    def run_boxed(self, program, arguments, env):
        """A window program started by start, with no standard handles and no console to attach to, as
        Explorer starts it, under Wine's relay trace."""
        done = subprocess.run([required_tool("wine"), "start", "/wait", program] + arguments, cwd=self.folder,
                              env=dict(env, WINEDEBUG="+relay"), stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=WINE_TIMEOUT)
        end_wine(self.prefix)
        return done

    def test_refusals_on_the_console(self):
        table = FOLDER + "\\" + TABLE_NAME
        for arguments, line in [
            (["--size", "10x"], "malformed size '10x': give WIDTHxHEIGHT, the width from 1 to 16383 and the height "
                                "from 1 to 65535, as 1000x400"),
            (["--", FOLDER], f"'{FOLDER}' is a directory, not a table"),
            (["NUL"], "'NUL' is a device, not a table"),
            (["--selection", "NUL", table], "'NUL' is a device or other special file, not a regular file"),
            (["--picture", "COM1.png", table], "'COM1.png' is a device or other special file, not a regular file"),
            (["--selection", "\\\\.\\CON", table],
             "'\\\\\\\\.\\\\CON' is a device or other special file, not a regular file"),
            (["--picture", FOLDER, table], f"'{FOLDER}' is a directory"),
            (["--selection", table, table], f"'{FOLDER}\\\\{TABLE_NAME}' is the table itself"),
            (["--selection", "a.csv", "--picture", "A.CSV", table],
             "--selection and --picture name the same file, 'A.CSV'"),
        ]:
            with self.subTest(arguments=arguments):
                done = self.run_launcher(arguments, capture_output=True)
                # Lines end in CR LF, as the C runtime writes text on Windows.
                self.assertEqual((done.returncode, done.stdout, done.stderr.decode()),
                                 (2, b"", f"vindrasolek: {line}\r\n"))

    def test_help_and_version_on_the_console(self):
        done = self.run_launcher(["--version"], capture_output=True)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"vindrasolek 0.1.0\r\n", b""))
        done = self.run_launcher(["--help"], capture_output=True)
        self.assertEqual(done.returncode, 0)
        self.assertTrue(done.stdout.startswith(b"Usage: vindrasolek "), done.stdout)

    def test_a_viewer_that_cannot_start_shows_its_log_in_utf8(self):
        done = self.run_launcher([FOLDER + "\\" + TABLE_NAME], extra_env={"SDL_VIDEODRIVER": "nosuchdriver"},
                                 capture_output=True)
        self.assertEqual(done.returncode, 1)
        lines = done.stderr.decode().splitlines()
        self.assertEqual(lines[0], "vindrasolek: the viewer could not start", lines)
        self.assertTrue(lines[1].startswith("vindrasolek: its log, C:\\\\users\\\\"), lines[1])
        self.assertTrue(lines[1].endswith("\\\\log.txt:"), lines[1])
        # The log's Windows-1250 as UTF-8.
        self.assertIn(expected_log.SDL_INIT_FAILED + "No available video device", lines)
        self.assertIn(expected_log.TTF_QUIT, lines)

    def test_a_refusal_without_a_console_is_a_message_box(self):
        """Started from Explorer the window program has no console: the refusal goes to MessageBoxW, whose call
        Wine's relay trace shows with its text, and the exit code stays a refusal's. Without a display Wine's
        MessageBoxW returns at once, so nobody needs to dismiss the box."""
        wine_env = dict(os.environ, **wine_environment(self.prefix))
        wine_env.pop("DISPLAY", None)
        debug_key = "HKCU\\Software\\Wine\\Debug"
        subprocess.run([required_tool("wine"), "reg", "add", debug_key, "/v", "RelayInclude", "/t", "REG_SZ", "/d",
                        "user32.MessageBoxW", "/f"], env=wine_env, capture_output=True, check=True,
                       timeout=WINE_TIMEOUT)
        self.addCleanup(end_wine, self.prefix)
        self.addCleanup(subprocess.run, [required_tool("wine"), "reg", "delete", debug_key, "/v", "RelayInclude",
                                         "/f"], env=wine_env, capture_output=True, timeout=WINE_TIMEOUT)
        end_wine(self.prefix)
        calls = []
        for program, arguments, box in [
            # start gives a window program no standard handles and no console to attach to, as Explorer does.
            ("vindrasolek.exe", ["--size", "10x"],
             "vindrasolek: malformed size '10x': give WIDTHxHEIGHT, the width from 1 to 16383 and the height "
             "from 1 to 65535, as 1000x400"),
            ("vindrasolek.exe", ["--selection", "NUL", FOLDER + "\\" + TABLE_NAME],
             "vindrasolek: 'NUL' is a device or other special file, not a regular file"),
        ]:
            with self.subTest(arguments=arguments):
                done = self.run_boxed(program, arguments, wine_env)
                calls = [line for line in done.stderr.decode(errors="replace").splitlines()
                         if "Call user32.MessageBoxW(" in line]
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(len(calls), 1, calls)
                self.assertIn(f' L"{box}",', calls[0])
                self.assertIn('L"Vindrasolek"', calls[0])
        # A viewer that could not start: its lines and the log's, Windows-1250 decoded (the relay trace shows
        # the box's text cut short, with each letter beyond ASCII as its UTF-16 unit).
        done = self.run_boxed("vindrasolek.exe", ["iris.csv"], dict(wine_env, SDL_VIDEODRIVER="nosuchdriver"))
        calls = [line for line in done.stderr.decode(errors="replace").splitlines()
                 if "Call user32.MessageBoxW(" in line]
        self.assertEqual(done.returncode, 1)
        self.assertEqual(len(calls), 1, calls)
        self.assertIn(' L"vindrasolek: the viewer could not start\\r\\nvindrasolek: its log, C:\\\\\\\\users', calls[0])
        self.assertIn("\\r\\n=================\\r\\n   Vindrasolek\\r\\n=================\\r\\n"
                      "!SDL_Init: Nastala chyba pri inicializ\\00e1cii SDL", calls[0])
        # On a console the same refusal is a line and no box.
        done = subprocess.run([required_tool("wine"), "vindrasolek.com", "--size", "10x"], cwd=self.folder,
                              env=dict(wine_env, WINEDEBUG="+relay"), capture_output=True, timeout=WINE_TIMEOUT)
        self.assertEqual(done.returncode, 2)
        self.assertNotIn("Call user32.MessageBoxW(", done.stderr.decode(errors="replace"))


del PlotSession, Findings

if __name__ == "__main__":
    required_tool("wine")
    unittest.main(verbosity=2)
