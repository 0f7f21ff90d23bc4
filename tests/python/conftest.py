"""Shared fixtures of the Python binding's tests. The ctest entries set
BREVANE_LIBRARY (the library under test), BREVANE_MESH_DIR and BREVANE_PM_LEVELS
(the C reference program); PYTHONPATH leads to python/."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import brevane._library

ROOT = Path(__file__).resolve().parents[2]
MESH_DIR = Path(os.environ["BREVANE_MESH_DIR"])


def bumpy_grid(quads):
    """A (quads + 1)^2-vertex grid of 2 * quads^2 triangles with integer x, y
    and heights in quarters: positions (V, 3) float32, indices (T, 3) uint32."""
    i, j = np.meshgrid(np.arange(quads + 1), np.arange(quads + 1), indexing="ij")
    heights = ((i * i + 3 * j) % 5) * 0.25
    positions = np.stack([j, i, heights], axis=-1).reshape(-1, 3).astype(np.float32)
    a = (np.arange(quads)[:, None] * (quads + 1) + np.arange(quads)[None, :]).ravel()
    b, c = a + 1, a + quads + 1
    d = c + 1
    indices = np.stack([np.stack([a, b, d], 1), np.stack([a, d, c], 1)], 1).reshape(-1, 3)
    return positions, indices.astype(np.uint32)


class Tripwire:
    """Stands in for the library: any use of it fails the test."""

    def __getattr__(self, name):
        raise AssertionError(f"the library was called ({name}) although the input was wrong")


@pytest.fixture
def no_library_calls(monkeypatch):
    """Module functions fail the test if they reach the library."""
    monkeypatch.setattr(brevane._library, "library", lambda: Tripwire())


@pytest.fixture(scope="module")
def installed_python(tmp_path_factory):
    """The interpreter of a new venv (over Debian's site packages, for NumPy)
    into which `pip install --no-build-isolation ./python` put the package,
    built from a copy of python/ so that the tree stays clean; offline."""
    folder = tmp_path_factory.mktemp("pip")
    shutil.copytree(ROOT / "python", folder / "source", ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(folder / "venv")], check=True)
    python = folder / "venv" / "bin" / "python"
    environment = {**os.environ, "PIP_NO_INDEX": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1"}
    environment.pop("PYTHONPATH", None)
    subprocess.run(
        [str(python), "-m", "pip", "install", "-q", "--no-build-isolation", str(folder / "source")],
        check=True, env=environment, cwd=folder,
    )
    return python


def run_outside(python, arguments, cwd, unset=(), **environment):
    """Runs the interpreter in cwd without PYTHONPATH (so that only installed
    packages import) and the variables in unset; returns its standard output."""
    env = {key: value for key, value in os.environ.items() if key not in ("PYTHONPATH", *unset)}
    env.update(environment)
    return subprocess.run([str(python), *arguments], cwd=cwd, env=env, check=True, capture_output=True, text=True).stdout
