"""Brevane from Python: triangle-mesh cleanup, progressive meshes, levels of
detail and segmentation lift, over NumPy arrays.

A pure-Python package over ctypes and the shared library (libBrevane.so, or
Brevane.dll on Windows). Where the library comes from: see load_library; in
short, a path you give (load_library(path) or BREVANE_LIBRARY), then the
repository's build tree, then the installed tree.

    import brevane
    positions, indices = brevane.read_off("mesh.off")
    with brevane.ProgressiveMesh(positions, indices) as pm:
        full = pm.geometry()                  # vertices shared by every level
        half = pm.level(pm.triangle_count // 2)
        brevane.write_off("half.off", full.positions, half.indices)

Progressive meshes are made in the quality mode unless quality=False asks
for the faithful one; progress=callable reports the fraction done and can
cancel.

Arrays: positions (V, 3) and attributes are floating-point (rounded to
float32; positions finite), indices (T, 3) integers below V, tags and labels
integers in the int32 range; all C-contiguous. Attributes (normals 3, uv 2, uv2 2, colors 4
floats) may be given per vertex, (V, k), or per triangle corner, (T, 3, k).
Wrong input raises ValueError before the library is called. Every block the
library hands out is copied into a NumPy array and freed at once, so no
array points into library memory.
"""

from brevane._library import library_path, load_library
from brevane.mesh import CleanedMesh, cleanup, fit_into_cube, self_check
from brevane.off import read_off, write_off
from brevane.progressive import Cancelled, Geometry, Level, ProgressiveMesh

__version__ = "0.1.0"
__all__ = [
    "Cancelled",
    "CleanedMesh",
    "Geometry",
    "Level",
    "ProgressiveMesh",
    "cleanup",
    "fit_into_cube",
    "library_path",
    "load_library",
    "read_off",
    "self_check",
    "write_off",
]
