"""test_windows_installer - the per-user installer under Wine: a silent install puts the zip's files, a
Start-menu shortcut and the user's own keys in place and nothing machine-wide; a silent uninstall takes all of
it away. VINDRASOLEK_WINDOWS_SETUP names the installer, VINDRASOLEK_WINDOWS_ZIP the zip whose files it ships;
VINDRASOLEK_WINE_PREFIX, when set, names the Wine prefix to use, otherwise one is made. No display is needed."""

import os
import re
import shutil
import struct
import subprocess
import time
import unittest
import zipfile

import wine
from wine import WINE_TIMEOUT, Hive
from xserver import required_tool

PRODUCT = "Vindrasolek"
ZIP_FOLDER = "vindrasolek"
# "Open with" and the shortcut start the launcher, never the viewer beside it.
LAUNCHER = "vindrasolek.exe"
UNINSTALLER = "uninstall.exe"
PROGID = "Vindrasolek.csv"
CLASSES = r"Software\Classes"
UNINSTALL_KEY = rf"Software\Microsoft\Windows\CurrentVersion\Uninstall\{PRODUCT}"
SHELL_FOLDERS = r"Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
# The hive files Wine loads when its server starts: putting them back restores the registry.
HIVE_FILES = ("system.reg", "user.reg", "userdef.reg")
# NSIS's uninstaller runs from a copy of itself in the user's temporary folder and leaves that copy to be
# deleted at the next start of the system.
UNINSTALLER_COPY = re.compile(r"^users/[^/]+/Temp/~nsu\d*\.tmp/(Un\.exe)?$")


def zip_files():
    """{name: bytes} of the files in the zip's folder."""
    with zipfile.ZipFile(wine.built_file("VINDRASOLEK_WINDOWS_ZIP", "the zip")) as archive:
        return {name[len(ZIP_FOLDER) + 1:]: archive.read(name) for name in archive.namelist()
                if name.startswith(ZIP_FOLDER + "/") and not name.endswith("/")}


def read_shortcut(path):
    """The target and the working folder a shell link (.lnk) names."""
    with open(path, "rb") as link:
        data = link.read()
    flags = struct.unpack_from("<I", data, 20)[0]
    has_id_list, has_link_info, is_unicode = 0x1, 0x2, 0x80
    at = 76
    if flags & has_id_list:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & has_link_info:
        size, _header_size, info_flags, _volume, base_path = struct.unpack_from("<5I", data, at)
        if info_flags & 0x1:
            target = data[at + base_path:data.index(b"\0", at + base_path)].decode("latin-1")
        at += size
    texts = {}
    width = 2 if flags & is_unicode else 1
    for flag, name in ((0x4, "name"), (0x8, "relative path"), (0x10, "working folder"), (0x20, "arguments"),
                       (0x40, "icon")):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            text = data[at + 2:at + 2 + count * width]
            # Wine counts the terminating NUL too.
            texts[name] = text.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            at += 2 + count * width
    return target, texts.get("working folder")


def drive_c_paths(prefix):
    """Every file and folder of drive C:, relative to it, folders with a slash at the end."""
    root = os.path.join(prefix, "drive_c")
    paths = set()
    for folder, folders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        base = "" if relative == "." else relative + "/"
        paths.update(base + name + "/" for name in folders)
        paths.update(base + name for name in files)
    return paths


def hive_differences(before, after):
    """The keys whose values differ between two hives' contents, as readable lines."""
    return [f"{key}: {before.get(key)} -> {after.get(key)}"
            for key in sorted(set(before) | set(after)) if before.get(key) != after.get(key)]


def run_wine(prefix, *args):
    """A Windows program run in the prefix without a display until it and every program it started have
    ended (the uninstaller goes on in a copy of itself): its exit code and its output."""
    environment = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
    environment.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES=wine.NO_MENU_BUILDER)
    result = subprocess.run([required_tool("wine"), *args], env=environment, timeout=WINE_TIMEOUT,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    wine.wait_for_wine(prefix)
    return result.returncode, result.stdout.decode(errors="replace")


class InstallerTestCase(unittest.TestCase):
    """Each test starts from the prefix as it was and leaves it so: its hive files and drive C: are put back."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = os.environ.get("VINDRASOLEK_WINE_PREFIX") or wine.make_prefix()
        cls.setup = wine.built_file("VINDRASOLEK_WINDOWS_SETUP", "the installer")
        # vindrasolek-X.Y.Z-setup.exe
        cls.version = re.fullmatch(r"vindrasolek-(.+)-setup\.exe", os.path.basename(cls.setup)).group(1)
        cls.shipped = zip_files()
        # Every Windows profile has the user's class key and programs folder; a new Wine prefix has neither
        # until a program makes them, and the uninstaller leaves them as shared places.
        wine.end_wine(cls.prefix)
        code, output = run_wine(cls.prefix, "reg", "add", r"HKCU\Software\Classes", "/f")
        if code != 0:
            raise AssertionError(f"reg add failed: {output!r}")
        user = Hive(os.path.join(cls.prefix, "user.reg"))
        os.makedirs(wine.unix_path(cls.prefix, user.value(SHELL_FOLDERS, "Local AppData") + r"\Programs"),
                    exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        wine.end_wine(cls.prefix)

    def setUp(self):
        wine.end_wine(self.prefix)
        self.saved_hives = {}
        for name in HIVE_FILES:
            with open(os.path.join(self.prefix, name), "rb") as hive:
                self.saved_hives[name] = hive.read()
        self.saved_paths = drive_c_paths(self.prefix)
        self.addCleanup(self.restore_prefix)
        user = self.user_hive()
        self.install_folder = user.value(SHELL_FOLDERS, "Local AppData") + rf"\Programs\{PRODUCT}"
        self.shortcut = user.value(SHELL_FOLDERS, "Programs") + rf"\{PRODUCT}.lnk"

    def restore_prefix(self):
        wine.end_wine(self.prefix)
        for name, data in self.saved_hives.items():
            with open(os.path.join(self.prefix, name), "wb") as hive:
                hive.write(data)
        root = os.path.join(self.prefix, "drive_c")
        for path in sorted(drive_c_paths(self.prefix) - self.saved_paths, reverse=True):
            if path.endswith("/"):
                shutil.rmtree(os.path.join(root, path), ignore_errors=True)
            elif os.path.lexists(os.path.join(root, path)):
                os.remove(os.path.join(root, path))

    def user_hive(self):
        return Hive(os.path.join(self.prefix, "user.reg"))

    def machine_hive(self):
        return Hive(os.path.join(self.prefix, "system.reg"))

    def file(self, windows_path):
        return wine.unix_path(self.prefix, windows_path)

    def run_wine(self, what, *args):
        """A program that must end with exit code 0."""
        code, output = run_wine(self.prefix, *args)
        self.assertEqual(code, 0, f"{what} failed: {output!r}")

    def install(self):
        self.run_wine("the silent install", self.setup, "/S")

    def uninstall(self):
        """The uninstaller as the user's list of apps starts it when asked for no questions."""
        command = self.user_hive().value(UNINSTALL_KEY, "QuietUninstallString")
        self.assertIsNotNone(command, "no uninstaller registered")
        program, arguments = re.fullmatch(r'"([^"]+)" (.*)', command).groups()
        self.run_wine("the silent uninstall", program, *arguments.split())

    def reg_add(self, key, *arguments):
        """One value written into the user's hive with Wine's own reg."""
        self.run_wine(f"reg add {key}", "reg", "add", rf"HKCU\{key}", *arguments, "/f")

    def assert_nothing_of_ours_machine_wide(self, saved_mentions):
        """No key or value of the machine's hive names us that did not before."""
        made = [line for line in self.machine_hive().mentions(PRODUCT) if line not in saved_mentions]
        self.assertEqual(made, [], "keys of ours under HKEY_LOCAL_MACHINE")

    def assert_user_hive(self, want, when):
        differences = hive_differences(want, self.user_hive().contents())
        self.assertEqual(differences, [], f"the user's keys {when}")


class SilentInstall(InstallerTestCase):

    def test_the_zips_files_go_into_the_users_programs_folder(self):
        self.install()
        folder = self.file(self.install_folder)
        installed = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as file:
                installed[name] = file.read()
        self.assertEqual(sorted(installed), sorted([*self.shipped, UNINSTALLER]))
        for name, data in self.shipped.items():
            self.assertTrue(installed[name] == data, f"{name} is not the zip's")
        # Notepad of older Windows shows a text with bare LF line ends as one line, and reads a text
        # without a byte-order mark in the ANSI code page.
        readme = installed["README.txt"]
        self.assertTrue(readme.startswith(b"\xef\xbb\xbf"), "README.txt has no UTF-8 byte-order mark")
        readme[3:].decode("utf-8")
        self.assertTrue(readme.endswith(b"\r\n"), "README.txt ends without CR LF")
        self.assertEqual(readme.count(b"\n"), readme.count(b"\r\n"), "README.txt has lines without CR LF")
        self.assertNotIn(b"\r\r", readme)

    def test_the_start_menu_shortcut_starts_the_launcher_in_its_folder(self):
        self.install()
        self.assertEqual(read_shortcut(self.file(self.shortcut)),
                         (rf"{self.install_folder}\{LAUNCHER}", self.install_folder))

    def test_csv_files_offer_the_launcher_under_open_with_and_keep_their_default_program(self):
        # A user whose .csv files open in another program, which "Open with" lists too.
        other_open_with = rf"{CLASSES}\.csv\OpenWithProgids"
        self.reg_add(rf"{CLASSES}\.csv", "/ve", "/d", "Other.csv")
        self.reg_add(other_open_with, "/v", "Other.csv", "/d", "")
        own_keys = self.user_hive().contents()
        self.install()
        user = self.user_hive()
        command = rf'"{self.install_folder}\{LAUNCHER}" "%1"'
        for key in (rf"{CLASSES}\{PROGID}\shell\open\command",
                    rf"{CLASSES}\Applications\{LAUNCHER}\shell\open\command"):
            with self.subTest(key=key):
                self.assertEqual(user.value(key), command)
        self.assertEqual(sorted(user.values(other_open_with)), sorted(["other.csv", PROGID.lower()]))
        self.assertEqual(user.value(rf"{CLASSES}\.csv"), "Other.csv", "the default program was taken")
        self.uninstall()
        self.assert_user_hive(own_keys, "after the uninstall")

    def test_the_uninstaller_is_registered_in_the_users_apps(self):
        self.install()
        user = self.user_hive()
        uninstaller = rf'"{self.install_folder}\{UNINSTALLER}"'
        for name, want in (("DisplayName", PRODUCT), ("DisplayVersion", self.version),
                           ("InstallLocation", self.install_folder), ("UninstallString", uninstaller),
                           ("QuietUninstallString", uninstaller + " /S")):
            with self.subTest(name=name):
                self.assertEqual(user.value(UNINSTALL_KEY, name), want)
        self.assertTrue(os.path.isfile(self.file(rf"{self.install_folder}\{UNINSTALLER}")))

    def test_nothing_is_written_machine_wide(self):
        # Wine runs every program as an administrator, so a machine-wide write would not fail here.
        saved_mentions = self.machine_hive().mentions(PRODUCT)
        self.install()
        self.assert_nothing_of_ours_machine_wide(saved_mentions)
        made = sorted(drive_c_paths(self.prefix) - self.saved_paths)
        folder = self.file(self.install_folder)
        want = [os.path.relpath(self.file(self.shortcut), os.path.join(self.prefix, "drive_c"))]
        want += [os.path.relpath(os.path.join(folder, name), os.path.join(self.prefix, "drive_c"))
                 for name in [*self.shipped, UNINSTALLER]]
        # The install folder and the parents it needed, all in the user's own profile.
        parents = [path for path in made if path.endswith("/")]
        self.assertEqual(sorted(path for path in made if not path.endswith("/")), sorted(want))
        for path in parents:
            self.assertTrue(path.startswith("users/") and not path.startswith("users/Public/"), path)


class SilentUninstall(InstallerTestCase):

    def test_no_file_and_no_key_of_ours_is_left(self):
        for installs in (1, 2):
            with self.subTest(installs=installs):
                try:
                    saved_user = self.user_hive().contents()
                    saved_mentions = self.machine_hive().mentions(PRODUCT)
                    for _ in range(installs):
                        self.install()
                    self.uninstall()
                    self.assert_user_hive(saved_user, f"after {installs} installs and the uninstall")
                    self.assert_nothing_of_ours_machine_wide(saved_mentions)
                    left = sorted(path for path in drive_c_paths(self.prefix) - self.saved_paths
                                  if not UNINSTALLER_COPY.match(path))
                    self.assertEqual(left, [], "files left after the uninstall")
                    self.assertEqual(sorted(self.saved_paths - drive_c_paths(self.prefix)), [], "files removed")
                finally:
                    self.restore_prefix()


class OpenWith(InstallerTestCase):
    """The command registered for .csv files, run as Explorer runs it on a table with a Slovak name in a folder
    with blanks, on the tests' own Xvfb: the window shows what the Linux launcher shows for the same table."""

    def test_the_registered_command_opens_a_slovak_named_table(self):
        # The window tests need the Linux build's layout and launcher, which the other tests here do not.
        import harness
        from xserver import XServer, make_directory, remove_directory, wait_until
        xserver = XServer()
        self.addCleanup(xserver.stop)
        self.install()
        command = self.user_hive().value(rf"{CLASSES}\{PROGID}\shell\open\command")
        program = re.fullmatch(r'"([^"]+)" "%1"', command).group(1)
        folder = make_directory()
        self.addCleanup(remove_directory, folder)
        os.makedirs(os.path.join(folder, "Meranie žiakov"))
        table = os.path.join(folder, "Meranie žiakov", "tabulka č. 1.csv")
        with open(table, "wb") as out:
            out.write(harness.TABLE)

        linux = harness.LaunchedViewer(xserver, harness.TABLE, data_name="tabulka č. 1.csv")
        self.addCleanup(linux.close)
        linux.start().wait_window()
        linux.park()
        shots = []
        deadline = time.monotonic() + WINE_TIMEOUT
        while len(shots) < 3 or len(set(shots[-3:])) != 1:
            self.assertLess(time.monotonic(), deadline, "the Linux launcher's window never settled")
            shots.append(linux.screenshot().rgb)
            time.sleep(0.3)
        xserver.xdotool("key", "Escape")
        self.assertEqual(linux.wait_exit(), 0)

        # Explorer starts the command in no folder of the table's, with the path as %1 names it.
        wine.end_wine(self.prefix)
        environment = {name: value for name, value in xserver.env.items() if name != "SDL_VIDEODRIVER"}
        environment.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES=wine.NO_MENU_BUILDER,
                           LC_ALL="C.UTF-8")
        windows = harness.Viewer(xserver, font=False)
        self.addCleanup(windows.close)
        windows.command = lambda: [required_tool("wine"), "start", "/wait", "/d", "C:\\", program,
                                   "Z:" + table.replace("/", "\\")]
        windows.own_environment = lambda: environment
        windows.window_pid = lambda: None
        windows.window_timeout = WINE_TIMEOUT
        windows.start().wait_window()
        windows.park()
        windows.wait_picture(lambda picture: [] if picture.rgb == shots[-1] else ["differs from the Linux window"],
                             "the Linux launcher's plot", timeout=WINE_TIMEOUT)
        xserver.xdotool("key", "Escape")
        self.assertEqual(windows.wait_exit(WINE_TIMEOUT), 0, windows.output_text())
        wait_until(lambda: not xserver.windows_named(harness.CAPTION, None), WINE_TIMEOUT, "the window to close")


if __name__ == "__main__":
    required_tool("wine")
    unittest.main(verbosity=2)
