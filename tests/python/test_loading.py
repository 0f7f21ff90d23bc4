"""Where the package finds the library, and its view of the exports against
include/brevane.h, the list every export comes from."""

import ctypes.util
import os
import re
import shutil
import subprocess
import sys

import pytest

import brevane
import brevane._library
from conftest import ROOT


def test_prototypes_cover_every_export_of_the_header():
    header = (ROOT / "include" / "brevane.h").read_text()
    declared = re.findall(r"BREVANE_CALL (Brevane_\w+)\(", header)
    assert sorted(brevane._library.PROTOTYPES) == sorted(declared)
    assert list(brevane._library.SELF_CHECKS) == [name for name in declared if name.startswith("Brevane_Test")]


def test_options_record_is_the_header_s():
    header = (ROOT / "include" / "brevane.h").read_text()
    fields = re.search(r"typedef struct BrevaneOptions \{(.*?)\} BrevaneOptions;", header, re.S).group(1)
    names = re.findall(r"(\w+);", fields)
    assert [name for name, _ in brevane._library.BrevaneOptions._fields_] == names
    record = brevane._library.BrevaneOptions
    assert record.memoryWeight.offset == 8
    assert record.stopTriangles.offset == record.progressContext.offset + ctypes.sizeof(ctypes.c_void_p)
    assert ctypes.sizeof(record) == record.stopRatio.offset + 4
    callback = re.search(r"typedef int\s*\(BREVANE_CALL\s*\*\s*BrevaneProgress\)\((.*?)\);", header).group(1)
    assert re.sub(r"\s+", " ", callback) == "void* context, double fraction"
    assert brevane._library.BrevaneProgress._restype_ is ctypes.c_int
    assert brevane._library.BrevaneProgress._argtypes_ == (ctypes.c_void_p, ctypes.c_double)


def test_flags_are_the_header_s():
    header = (ROOT / "include" / "brevane.h").read_text()
    flags = dict(re.findall(r"#define BREVANE_(\w+) (0x[0-9a-f]+)u", header))
    assert flags, "no flag found in brevane.h"
    for name, value in flags.items():
        assert getattr(brevane._library, name) == int(value, 16), name
    parts = re.search(r"#define BREVANE_QUALITY\s+\\?\s*\(([^)]*)\)", header).group(1)
    combined = 0
    for name in re.findall(r"BREVANE_(\w+)", parts):
        combined |= getattr(brevane._library, name)
    assert brevane._library.QUALITY == combined


@pytest.fixture
def package_copy(tmp_path):
    """The package in a repository-shaped folder of its own, and a function
    that imports it in a fresh interpreter and returns the path loaded."""
    shutil.copytree(ROOT / "python" / "brevane", tmp_path / "repo" / "python" / "brevane")
    library = os.environ["BREVANE_LIBRARY"]

    def loaded_path(code="brevane.library_path()", **environment):
        env = {key: value for key, value in os.environ.items() if key not in ("BREVANE_LIBRARY", "LD_LIBRARY_PATH")}
        env.update(environment, PYTHONPATH=str(tmp_path / "repo" / "python"))
        result = subprocess.run(
            [sys.executable, "-c", f"import brevane; print({code})"], env=env, capture_output=True, text=True
        )
        return result.stdout.strip() if result.returncode == 0 else "error: " + result.stderr.strip().splitlines()[-1]

    return tmp_path, library, loaded_path


def link(target, path):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.symlink_to(target)
    return str(path)


def test_search_order(package_copy):
    folder, library, loaded_path = package_copy
    # Installed tree: by SONAME through the loader's path.
    installed = folder / "prefix" / "lib"
    link(library, installed / "libBrevane.so.0")
    assert loaded_path(LD_LIBRARY_PATH=str(installed)) == "libBrevane.so.0"
    # The build tree comes before it; build/linux before build/test/linux.
    tested = link(library, folder / "repo" / "build" / "test" / "linux" / "libBrevane.so")
    assert loaded_path(LD_LIBRARY_PATH=str(installed)) == tested
    built = link(library, folder / "repo" / "build" / "linux" / "libBrevane.so")
    assert loaded_path() == built
    # BREVANE_LIBRARY comes before the build tree, a path given to load_library before both.
    given = link(library, folder / "elsewhere" / "libBrevane.so")
    assert loaded_path(BREVANE_LIBRARY=given) == given
    assert loaded_path(f"brevane.load_library({tested!r})", BREVANE_LIBRARY=given) == tested
    # A path the user gives that does not load is an error, with no fallback.
    assert loaded_path(BREVANE_LIBRARY=str(folder / "missing.so")).startswith("error: OSError")
    not_brevane = ctypes.util.find_library("m")
    assert "is not a Brevane library: it lacks Brevane_Allocate" in loaded_path(BREVANE_LIBRARY=not_brevane)
