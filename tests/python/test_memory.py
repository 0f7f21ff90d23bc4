"""Many create / read / close cycles leave the process's memory flat: every
block the library hands out is freed, and so is every progressive mesh."""

import numpy as np

import brevane
from conftest import bumpy_grid

CYCLES = 1500
# A leak of even the smallest block a cycle reads (a level's tags, 200 bytes)
# would add 300 KiB over the cycles; the geometry alone is 20 KiB a cycle.
GROWTH_LIMIT_KIB = 256


def resident_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS in /proc/self/status")


def test_create_level_close_cycles_keep_memory_flat():
    positions, indices = bumpy_grid(10)  # 200 triangles
    uv = positions[:, :2] / 16
    tags = np.arange(len(indices), dtype=np.int32) % 3

    def cycle():
        with brevane.ProgressiveMesh(positions, indices, uv=uv, tags=tags) as pm:
            pm.geometry()
            for target in (150, 50, 0, 200):
                pm.level(target, sources=target % 100 == 50)
            coarse = pm.level(50)
            pm.lift(np.zeros(len(coarse.indices), np.int32), 50)
        brevane.cleanup(positions, indices, uv=uv, tags=tags)
        # A mesh left to the garbage collector is freed too.
        brevane.ProgressiveMesh(positions, indices).level(10)

    for _ in range(200):
        cycle()
    before = resident_kib()
    for _ in range(CYCLES):
        cycle()
    growth = resident_kib() - before
    print(f"resident memory grew by {growth} KiB over {CYCLES} cycles")
    assert growth < GROWTH_LIMIT_KIB
