"""The README's examples run as printed: the Python script through the package
installed with pip, from a folder outside the checkout, writing into the
folder it is given; the C example compiled against the library."""

import os
import re
import subprocess
from pathlib import Path

import numpy as np

import brevane
from conftest import MESH_DIR, ROOT, installed_python, run_outside  # noqa: F401 (a fixture)

README = (ROOT / "README.md").read_text()


def snippet(language, word):
    found = [code for code in re.findall(rf"```{language}\n(.*?)```", README, re.S) if word in code]
    assert len(found) == 1, f"expected one {language} example with {word}"
    return found[0]


def test_python_example_writes_levels_into_the_folder_named(installed_python, tmp_path):
    script = tmp_path / "levels.py"
    script.write_text(snippet("python", "read_off"))
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    run_outside(installed_python, [str(script), str(MESH_DIR / "cow.off"), "out/cow-levels"], elsewhere)

    written = sorted(path.name for path in (elsewhere / "out" / "cow-levels").iterdir())
    assert written == [f"cow_lod{k}.off" for k in range(4)]
    counts = []
    for name in written:
        positions, indices = brevane.read_off(elsewhere / "out" / "cow-levels" / name)
        # Each level keeps only the vertices it uses.
        np.testing.assert_array_equal(np.unique(indices), np.arange(len(positions)))
        counts.append(len(indices))
    with brevane.ProgressiveMesh(*brevane.read_off(MESH_DIR / "cow.off")) as pm:
        full = pm.triangle_count
        expected = [len(pm.level(int(ratio * full)).indices) for ratio in (1, 0.5, 0.25, 0.1)]
    assert counts == expected and counts[0] == full and counts == sorted(counts, reverse=True)


def test_c_example_builds_and_runs(tmp_path):
    source = tmp_path / "example.c"
    source.write_text(snippet("c", "int main"))
    library = Path(os.environ["BREVANE_LIBRARY"])
    program = tmp_path / "example"
    subprocess.run(
        ["cc", "-std=c99", "-Wall", "-Wextra", "-Werror", f"-I{ROOT / 'include'}", str(source), "-o", str(program),
         str(library), f"-Wl,-rpath,{library.parent}"],
        check=True,
    )
    output = subprocess.run([str(program)], check=True, capture_output=True, text=True).stdout
    match = re.fullmatch(r"(\d+) vertices, a level of (\d+) triangles\n", output)
    assert match and int(match.group(1)) == 5 and 2 <= int(match.group(2)) < 4
