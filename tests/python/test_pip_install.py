"""`pip install ./python` with no network: the installed package imports from
any folder, without the repository on its path, and finds the library from a
setting (BREVANE_LIBRARY) or from the installed tree (the loader's path)."""

import os
from pathlib import Path

from conftest import installed_python, run_outside  # noqa: F401 (a fixture)

REPORT = "import brevane; print(brevane.__file__); print(brevane.library_path()); print(all(brevane.self_check().values()))"


def test_installed_package_finds_the_library_by_setting_and_by_the_loader(installed_python, tmp_path):
    library = Path(os.environ["BREVANE_LIBRARY"])
    venv = installed_python.parent.parent
    by_setting = run_outside(installed_python, ["-c", REPORT], tmp_path).split("\n")
    assert Path(by_setting[0]).is_relative_to(venv) and by_setting[1:3] == [str(library), "True"]

    prefix = tmp_path / "prefix" / "lib"
    prefix.mkdir(parents=True)
    (prefix / "libBrevane.so.0").symlink_to(library)
    by_loader = run_outside(
        installed_python, ["-c", REPORT], tmp_path, unset=["BREVANE_LIBRARY"], LD_LIBRARY_PATH=str(prefix)
    ).split("\n")
    assert Path(by_loader[0]).is_relative_to(venv) and by_loader[1:3] == ["libBrevane.so.0", "True"]
