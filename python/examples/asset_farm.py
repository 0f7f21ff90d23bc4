"""Levels of detail for every OFF mesh of a folder, one task per file on a
dask.distributed cluster.

    python3 asset_farm.py INPUT_DIR OUTPUT_DIR [--scheduler ADDRESS | --workers N]
                          [--ratios 1,0.5,0.25,0.1] [--faithful]

Each task reads one mesh, makes its progressive mesh through the binding and
writes OUTPUT_DIR/<name>_lod<k>.off, one file per ratio of the full-detail
triangle count, each level with only the vertices it uses. Every mesh is
independent, so the cluster does the scheduling, the retries and the scaling.

--scheduler tcp://host:8786 sends the tasks to a running cluster (started with
`dask scheduler` and `dask worker tcp://host:8786` on each machine); every
worker needs the brevane package and the library (pip install ./python, and
the library installed or BREVANE_LIBRARY set), and INPUT_DIR and OUTPUT_DIR at
the same path (a shared file system). Without it a local cluster of N worker
processes (default 2) runs on 127.0.0.1; --workers 0 runs every file in this
process, without dask.
"""

import argparse
import sys
from pathlib import Path

import numpy as np

import brevane


def build_levels(mesh_path, output_dir, ratios, quality=True):
    """Writes the levels of one mesh; returns (file name, triangles per level)."""
    mesh_path, output_dir = Path(mesh_path), Path(output_dir)
    positions, indices = brevane.read_off(mesh_path)
    counts = []
    with brevane.ProgressiveMesh(positions, indices, quality=quality) as pm:
        full = pm.geometry()
        for k, ratio in enumerate(ratios):
            level = pm.level(int(ratio * pm.triangle_count))
            used, corners = np.unique(level.indices, return_inverse=True)
            brevane.write_off(output_dir / f"{mesh_path.stem}_lod{k}.off", full.positions[used], corners.reshape(-1, 3))
            counts.append(len(level.indices))
    return mesh_path.name, counts


def run(files, output_dir, ratios, quality, scheduler=None, workers=2):
    """(file name, triangles per level) for each file, in the order given."""
    if workers == 0 and scheduler is None:
        return [build_levels(path, output_dir, ratios, quality) for path in files]
    from dask.distributed import Client, LocalCluster

    if scheduler is not None:
        client, cluster = Client(scheduler), None
    else:
        # Processes, not threads: each task has an interpreter of its own.
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                               dashboard_address=None)
        client = Client(cluster)
    try:
        # pure=False: a file given twice is still built, and a rerun rebuilds.
        tasks = client.map(build_levels, [str(path) for path in files], output_dir=str(output_dir),
                           ratios=ratios, quality=quality, pure=False)
        return client.gather(tasks)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("input_dir", type=Path)
    parser.add_argument("output_dir", type=Path)
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", help="address of a running dask scheduler, e.g. tcp://host:8786")
    where.add_argument("--workers", type=int, default=2, help="worker processes of the local cluster (0: none)")
    parser.add_argument("--ratios", default="1,0.5,0.25,0.1", help="fractions of the full-detail triangle count")
    parser.add_argument("--faithful", action="store_true", help="the faithful mode instead of the quality mode")
    options = parser.parse_args(argv)
    ratios = [float(r) for r in options.ratios.split(",")]
    files = sorted(options.input_dir.glob("*.off"))
    if not files:
        parser.error(f"no .off file in {options.input_dir}")
    options.output_dir.mkdir(parents=True, exist_ok=True)
    results = run(files, options.output_dir, ratios, not options.faithful, options.scheduler, options.workers)
    for name, counts in results:
        print(name, " ".join(map(str, counts)))
    print(f"{len(results)} meshes, {sum(len(counts) for _, counts in results)} levels in {options.output_dir}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
