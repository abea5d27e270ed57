"""wine - the Wine prefix of the Windows tests: made, ended by its processes' ids, and read without Wine
The registry is read from the hive files Wine saves in the prefix (user.reg for the user, system.reg for the
machine); paths of drive C: are mapped to the prefix's drive_c folder."""

import os
import re
import signal
import subprocess
import time

from xserver import STEP_TIMEOUT, make_directory, required_tool

# Starting a process of a new prefix takes long on a busy machine.
WINE_TIMEOUT = 120.0
# winemenubuilder would turn shortcuts and file associations made in the prefix into menu entries and MIME
# types in the real home folder.
NO_MENU_BUILDER = "winemenubuilder.exe=d"


def built_file(variable, what):
    """The path the environment variable names, which must be a file that scripts/windows made."""
    path = os.environ.get(variable)
    if not path or not os.path.isfile(path):
        raise AssertionError(f"{variable} must name {what} that scripts/windows makes")
    return path


def prefix_processes(prefix):
    """Ids of this user's processes whose environment names the prefix as WINEPREFIX."""
    wanted = b"WINEPREFIX=" + os.fsencode(prefix)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


def end_wine(prefix):
    """wineserver -k for the prefix, then SIGKILL to each process of it that is left, by its id."""
    subprocess.run([required_tool("wineserver"), "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=STEP_TIMEOUT, check=False)
    deadline = time.monotonic() + STEP_TIMEOUT
    while (left := prefix_processes(prefix)) and time.monotonic() < deadline:
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.1)


def wait_for_wine(prefix):
    """Waits until every program of the prefix has ended and its server has saved the registry and quit."""
    subprocess.run([required_tool("wineserver"), "-w"], env=dict(os.environ, WINEPREFIX=prefix),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=WINE_TIMEOUT, check=True)


def make_prefix():
    """A new prefix in a scratch folder. Without a display and without Mono or Gecko, wineboot asks nothing."""
    prefix = os.path.join(make_directory(), "wine")
    environment = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
    environment.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES=f"mscoree,mshtml=;{NO_MENU_BUILDER}")
    subprocess.run([required_tool("wineboot"), "-i"], check=True, timeout=600, env=environment,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return prefix


def unix_path(prefix, windows_path):
    """The prefix's file behind a path on drive C:."""
    drive, _, rest = windows_path.partition("\\")
    if drive.upper() != "C:":
        raise AssertionError(f"{windows_path!r} is not on drive C:")
    return os.path.join(prefix, "drive_c", *rest.split("\\"))


# --- The registry as Wine saves it ---

_KEY_LINE = re.compile(r"^\[(.*)\](?: \d+)?$")
_VALUE_LINE = re.compile(r'^(@|"(?:[^"\\]|\\.)*")=(.*)$')
_STRING_DATA = re.compile(r'^(?:str\(\d+\):)?"((?:[^"\\]|\\.)*)"$')
_ESCAPE = re.compile(r"\\(x[0-9a-fA-F]{1,4}|[0-7]{1,3}|.)")
_NAMED_ESCAPES = {"a": "\a", "b": "\b", "e": "\x1b", "f": "\f", "n": "\n", "r": "\r", "t": "\t", "v": "\v"}


def _unescape(text):
    def one(match):
        escape = match.group(1)
        if escape[0] == "x":
            return chr(int(escape[1:], 16))
        if escape[0] in "01234567":
            return chr(int(escape, 8))
        return _NAMED_ESCAPES.get(escape, escape)
    return _ESCAPE.sub(one, text)


class Hive:
    """One hive file: key paths relative to the hive's root, each with its values' data as saved. Names of keys
    and values are compared as Windows compares them, without regard to case."""

    def __init__(self, path):
        # lower-case key path -> (key path, {lower-case value name: (value name, data as saved)})
        self.keys = {}
        values = None
        with open(path, encoding="utf-8", errors="surrogateescape") as hive:
            lines = iter(hive.read().splitlines())
        for line in lines:
            if key := _KEY_LINE.match(line):
                name = _unescape(key.group(1))
                values = {}
                self.keys[name.lower()] = (name, values)
            elif values is not None and (value := _VALUE_LINE.match(line)):
                name = "" if value.group(1) == "@" else _unescape(value.group(1)[1:-1])
                data = value.group(2)
                # Long binary data goes on over lines that end with a backslash.
                while data.endswith("\\"):
                    data = data[:-1] + next(lines, "").strip()
                values[name.lower()] = (name, data)

    def has_key(self, key):
        return key.lower() in self.keys

    def values(self, key):
        """{lower-case value name: data as saved} of the key; empty when there is no such key."""
        return {lower: data for lower, (_, data) in self.keys.get(key.lower(), ("", {}))[1].items()}

    def value(self, key, name=""):
        """The text of a string value (name "" is the key's default value); None when it is not there.
        Data of any other type is given as saved, such as dword:00000001."""
        data = self.values(key).get(name.lower())
        if data is None:
            return None
        string = _STRING_DATA.match(data)
        return _unescape(string.group(1)) if string else data

    def contents(self):
        """Every key and value, without the times Wine saves with them: hives with the same contents are equal."""
        return {lower: dict(self.values(lower)) for lower in self.keys}

    def mentions(self, word):
        """The keys and values whose path, name or data names the word, in any case, as readable lines."""
        word = word.lower()
        found = []
        for key, values in self.keys.values():
            if word in key.lower():
                found.append(f"[{key}]")
            for name, data in values.values():
                if word in name.lower() or word in _unescape(data).lower():
                    found.append(f"[{key}] {name or '@'}={data}")
        return found
