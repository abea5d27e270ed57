# benchlib - what the benchmark scripts share: installing, building, running, reading callgrind files
"""Helpers for bench/run, bench/own_cost and bench/compare_pandas; not a script of its own."""

import os
import re
import shutil
import subprocess
import sys

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
REPO_ROOT = os.path.dirname(BENCH_DIR)
BUILD_DIR = os.path.join(REPO_ROOT, "build-bench")

# Debian packages the benchmarks need on top of the viewer's own.
BENCH_PACKAGES = ["libbenchmark-dev", "valgrind"]

# The libraries whose calls set the floor of a frame; everything they call counts as theirs.
LIBRARY_OBJECTS = re.compile(r"/lib(SDL|SDL_ttf|SDL_gfx|freetype|png|z|brotli\w*|bz2)[-.][^/]*$")
# Library calls that drawing as such does not need, made on the program's own account: the size check
# before each text is rendered (it keeps texts too wide for an SDL 1.2 surface away from SDL_ttf).
OWN_LIBRARY_CALLS = {"TTF_SizeUTF8"}


def install(extra=()):
    """Installs the viewer's and the benchmarks' packages that are missing, through scripts/common.sh."""
    packages = " ".join(list(BENCH_PACKAGES) + list(extra))
    script = 'source "$1/scripts/common.sh"; install_packages "${viewer_packages[@]}" ' + packages
    subprocess.run(["bash", "-c", script, "bash", REPO_ROOT], check=True)


def build():
    """Configures and builds the benchmarks into build-bench: optimised, with line tables for callgrind."""
    jobs = os.environ.get("VINDRASOLEK_JOBS", str(os.cpu_count() or 2))
    subprocess.run(["cmake", "-S", REPO_ROOT, "-B", BUILD_DIR, "-DCMAKE_BUILD_TYPE=Release",
                    "-DCMAKE_CXX_FLAGS=-g", "-DVINDRASOLEK_BENCH=ON", "-DVINDRASOLEK_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD_DIR, "-j", jobs], check=True, stdout=subprocess.DEVNULL)


def tool(name):
    """Path of a built benchmark program."""
    return os.path.join(BUILD_DIR, "bench", name)


def key_values(text):
    """The key=value lines of a probe's output; a key seen several times gives a list."""
    values = {}
    for line in text.splitlines():
        key, sep, value = line.partition("=")
        if sep:
            values.setdefault(key.strip(), []).append(value.strip())
    return values


def system_python():
    """The distribution's python3 (where apt puts python3-pandas), found on the system's default PATH."""
    default_path = os.confstr("CS_PATH") if "CS_PATH" in os.confstr_names else os.defpath
    return shutil.which("python3", path=default_path) or sys.executable


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


class CallgrindCosts:
    """Instructions of one callgrind file, split into the libraries' and the program's own.

    library: the inclusive cost of the program's calls into SDL, SDL_ttf, SDL_gfx, and so everything those
    call (FreeType, their runtime calls), but for OWN_LIBRARY_CALLS. own: the rest of the collected total,
    that is the self cost of the program's functions (its sources and the standard library templates
    compiled into it), the C and C++ runtime it calls itself (malloc, memcmp, stream formatting) and
    OWN_LIBRARY_CALLS. executable_self and
    source_self: the self cost of the executable's functions and of lines in the src/ folder, narrower
    views of the same.
    """

    def __init__(self, path, executable):
        self.total = 0
        self.library = 0
        self.executable_self = 0
        self.source_self = 0
        self.self_by_function = {}
        # Inclusive cost of the calls the executable makes, by caller and callee.
        self.calls = {}
        self._read(path, os.path.realpath(executable))
        self.own = self.total - self.library

    def _read(self, path, executable):
        names = {"ob": {}, "fl": {}, "fn": {}}
        source_prefix = os.path.join(REPO_ROOT, "src") + os.sep

        def name_of(kind, field):
            match = re.match(r"\((\d+)\)\s*(.*)", field)
            if not match:
                return field
            ident, name = match.groups()
            if name:
                names[kind][ident] = name
            return names[kind].get(ident, field)

        ob = fn = fi = ""
        call_ob = call_fn = None
        in_call = False
        with open(path, encoding="utf-8", errors="replace") as lines:
            for line in lines:
                line = line.rstrip("\n")
                if not line:
                    continue
                if line[0].isdigit() or line[0] in "+-*":
                    fields = line.split()
                    cost = int(fields[1]) if len(fields) > 1 else 0
                    in_executable = ob == executable
                    if in_call:
                        # A call's line carries its inclusive cost; the callee's object was named before it.
                        callee_ob = call_ob if call_ob is not None else ob
                        if (in_executable and LIBRARY_OBJECTS.search(callee_ob)
                                and call_fn not in OWN_LIBRARY_CALLS):
                            self.library += cost
                        if in_executable and call_fn is not None:
                            pair = (fn, call_fn)
                            self.calls[pair] = self.calls.get(pair, 0) + cost
                        in_call = False
                        call_ob = call_fn = None
                    elif in_executable:
                        self.executable_self += cost
                        self.self_by_function[fn] = self.self_by_function.get(fn, 0) + cost
                        if fi.startswith(source_prefix):
                            self.source_self += cost
                    continue
                if line.startswith(("summary:", "totals:")):
                    self.total = max(self.total, int(line.split(":", 1)[1].split()[0]))
                    continue
                key, _, value = line.partition("=")
                if key == "ob":
                    ob = name_of("ob", value)
                elif key in ("fl", "fi", "fe"):
                    fi = name_of("fl", value)
                elif key == "fn":
                    fn = name_of("fn", value)
                    call_ob = call_fn = None
                elif key == "cob":
                    call_ob = name_of("ob", value)
                elif key in ("cfi", "cfl"):
                    name_of("fl", value)
                elif key == "cfn":
                    call_fn = name_of("fn", value)
                elif key == "calls":
                    in_call = True

    def calls_to(self, prefixes, but_from=()):
        """Inclusive instructions of the executable's calls to functions whose names start with one of
        prefixes, leaving out calls made by functions whose names start with one of but_from."""
        return sum(cost for (caller, callee), cost in self.calls.items()
                   if callee.startswith(tuple(prefixes)) and not caller.startswith(tuple(but_from or ("\0",))))

    def share(self, part):
        return part / self.total if self.total else 0.0


def generated_file(kind, records):
    """A generated table in build-bench/data, written by the project's generator unless already there."""
    folder = os.path.join(BUILD_DIR, "data")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "%s-%d.csv" % (kind, records))
    subprocess.run([tool("vindrasolek_generate_table"), kind, str(records), path], check=True)
    return path


def probe_load(path, loads=1):
    """Runs the load probe in a fresh process: each load's seconds, and the memory of the first."""
    output = subprocess.run([tool("vindrasolek_load_probe"), path, str(loads)], check=True,
                            capture_output=True, text=True).stdout
    values = key_values(output)
    return {
        "seconds": [float(v) for v in values["seconds"]],
        "records": int(values["records"][0]),
        "cells": int(values["cells"][0]),
        "peak_bytes": int(values["peak_bytes"][0]),
        "heap_bytes": int(values["heap_bytes"][0]),
    }
