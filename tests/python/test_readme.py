"""The README's Python snippet runs as printed and writes its levels."""

import os
import re
import subprocess
import sys

import numpy as np

import brevane
from conftest import MESH_DIR, ROOT


def test_readme_snippet_writes_levels_of_detail(tmp_path):
    readme = (ROOT / "README.md").read_text()
    snippets = [code for code in re.findall(r"```python\n(.*?)```", readme, re.S) if "read_off" in code]
    assert len(snippets) == 1
    mesh = "../shared/meshes/cow.off"
    assert mesh in snippets[0]
    code = snippets[0].replace(mesh, str(MESH_DIR / "cow.off"))
    subprocess.run([sys.executable, "-c", code], cwd=tmp_path, env=os.environ, check=True)

    counts = []
    for k in range(4):
        positions, indices = brevane.read_off(tmp_path / f"cow_lod{k}.off")
        # Each level keeps only the vertices it uses.
        np.testing.assert_array_equal(np.unique(indices), np.arange(len(positions)))
        counts.append(len(indices))
    with brevane.ProgressiveMesh(*brevane.read_off(MESH_DIR / "cow.off")) as pm:
        full = pm.triangle_count
    assert counts[0] == full and counts == sorted(counts, reverse=True)
    assert all(count >= int(ratio * full) for count, ratio in zip(counts, [1, 0.5, 0.25, 0.1]))
