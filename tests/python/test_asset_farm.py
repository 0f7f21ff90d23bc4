"""python/examples/asset_farm.py on a local dask cluster of two worker
processes (127.0.0.1 only) writes the same files, byte for byte, as the same
example run in one process."""

import filecmp
import os
import shutil
import subprocess
import sys

from conftest import MESH_DIR, ROOT

EXAMPLE = ROOT / "python" / "examples" / "asset_farm.py"
MESHES = ["cow.off", "elk.off", "hand.off", "holes.off", "triceratops.off"]


def farm(input_dir, output_dir, *options):
    result = subprocess.run(
        [sys.executable, str(EXAMPLE), str(input_dir), str(output_dir), *options],
        env=os.environ, check=True, capture_output=True, text=True, timeout=300,
    )
    return result.stdout.splitlines()


def test_two_worker_processes_write_what_one_process_writes(tmp_path):
    inputs = tmp_path / "in"
    inputs.mkdir()
    for name in MESHES:
        shutil.copy(MESH_DIR / name, inputs / name)
    alone = farm(inputs, tmp_path / "alone", "--workers", "0")
    cluster = farm(inputs, tmp_path / "cluster", "--workers", "2")
    # One line per mesh (its triangles per level), then the count.
    assert cluster[:-1] == alone[:-1] and len(alone) == len(MESHES) + 1
    assert cluster[-1] == f"{len(MESHES)} meshes, {4 * len(MESHES)} levels in {tmp_path / 'cluster'}"
    files = sorted(path.name for path in (tmp_path / "alone").iterdir())
    assert files == sorted(f"{name[:-4]}_lod{k}.off" for name in MESHES for k in range(4))
    match, mismatch, errors = filecmp.cmpfiles(tmp_path / "alone", tmp_path / "cluster", files, shallow=False)
    assert mismatch == [] and errors == [] and len(match) == len(files)
