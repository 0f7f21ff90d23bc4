"""Finding and loading the Brevane shared library, and its exports as ctypes sees them.

The library is looked for in this order; the first place that applies is used:

1. the path given to ``load_library(path)``;
2. the path in the environment variable ``BREVANE_LIBRARY``;
3. the build tree of the repository this package sits in: ``build/linux``,
   then ``build/test/linux`` (what ``scripts/test`` builds), then ``build/run``;
4. the installed tree: ``libBrevane.so.0`` through the system's loader
   (``LD_LIBRARY_PATH``, the ld.so cache), then ``/usr/local/lib/libBrevane.so.0``
   (where ``cmake --install`` puts it by default, before ``ldconfig`` runs).

On Windows the file is ``Brevane.dll`` (32-bit, so a 32-bit Python), the build
folders are ``build/windows`` and ``build/test/windows``, and the installed
tree is the DLL search path. A path given in 1 or 2 that does not load is an
error; nothing else is tried then.
"""

import ctypes
import os
import sys
import threading
from ctypes import CFUNCTYPE, POINTER, c_double, c_float, c_int, c_int32, c_ubyte, c_uint32, c_void_p
from pathlib import Path

_WINDOWS = sys.platform == "win32"
_FILE_NAME = "Brevane.dll" if _WINDOWS else "libBrevane.so"
_BUILD_FOLDERS = ("build/windows", "build/test/windows") if _WINDOWS else ("build/linux", "build/test/linux", "build/run")
_INSTALLED = ("Brevane.dll",) if _WINDOWS else ("libBrevane.so.0", "/usr/local/lib/libBrevane.so.0")


class MeshDesc(ctypes.Structure):
    """The mesh record of brevane.h: nine 4-byte fields in the 32-bit build."""

    _fields_ = [
        ("vertexCount", c_uint32),
        ("positions", POINTER(c_float)),
        ("triangleCount", c_uint32),
        ("indices", POINTER(c_uint32)),
        ("triangleTags", POINTER(c_int32)),
        ("normals", POINTER(c_float)),
        ("uv", POINTER(c_float)),
        ("uv2", POINTER(c_float)),
        ("colors", POINTER(c_float)),
    ]


class TriangleSourceMap(ctypes.Structure):
    _fields_ = [("sources", POINTER(c_uint32)), ("removed", POINTER(c_uint32))]


# BrevaneProgress: called with the host's context and the fraction done;
# non-zero cancels the creation. Brevane's exports and callbacks use the C
# calling convention on every platform.
BrevaneProgress = CFUNCTYPE(c_int, c_void_p, c_double)


class BrevaneOptions(ctypes.Structure):
    """The options record of Brevane_CreateProgressiveMeshWithOptions: size,
    flags, memoryWeight, progress, progressContext, stopTriangles, stopRatio."""

    _fields_ = [
        ("size", c_uint32),
        ("flags", c_uint32),
        ("memoryWeight", c_float),
        ("progress", BrevaneProgress),
        ("progressContext", c_void_p),
        ("stopTriangles", c_uint32),
        ("stopRatio", c_float),
    ]


# The flags of BrevaneOptions, as brevane.h defines them.
KEEP_HOST_CONNECTIVITY = 0x1
QUADRIC_MEMORY = 0x2
EXACT_ATTRIBUTES = 0x4
SOFT_SEAMS = 0x8
HARD_EDGES = 0x10
KEEP_THIN_TRIANGLES = 0x20
QUALITY = KEEP_HOST_CONNECTIVITY | QUADRIC_MEMORY | EXACT_ATTRIBUTES | SOFT_SEAMS | HARD_EDGES | KEEP_THIN_TRIANGLES


SELF_CHECKS = (
    "Brevane_TestMathBasic",
    "Brevane_TestTrigonometry",
    "Brevane_TestLog",
    "Brevane_TestArray",
    "Brevane_TestBlobArray",
    "Brevane_TestHashTab",
    "Brevane_TestPriorityQueue",
    "Brevane_TestMatrix4Invert",
    "Brevane_TestSparseMatrix",
    "Brevane_TestDegenerateRemoval",
    "Brevane_TestNonManifoldFixer",
    "Brevane_TestSplitConnected",
    "Brevane_TestTriMapBasic",
    "Brevane_TestTriMapVertexIndex",
    "Brevane_TestCollapseEdgeBasic",
    "Brevane_TestProgressiveMeshInternalCollapseEdge",
    "Brevane_TestSlidingWindowSimplePatchGenerate",
)

# Result and argument types of every export of brevane.h. A ProgressiveMesh
# is an opaque pointer (c_void_p); blocks are addresses (c_void_p).
PROTOTYPES = {
    "Brevane_Allocate": (c_void_p, [c_uint32]),
    "Brevane_Deallocate": (None, [c_void_p]),
    "Brevane_DestroyMeshDesc": (None, [POINTER(MeshDesc)]),
    "Brevane_FitIntoCube": (None, [c_uint32, POINTER(c_float), POINTER(c_float), c_float]),
    "Brevane_CleanupGeometry": (None, [POINTER(MeshDesc), POINTER(TriangleSourceMap)]),
    "Brevane_CreateProgressiveMesh": (c_void_p, [POINTER(MeshDesc)]),
    "Brevane_CreateProgressiveMeshWithOptions": (c_void_p, [POINTER(MeshDesc), POINTER(BrevaneOptions)]),
    "Brevane_DestroyProgressiveMesh": (None, [c_void_p]),
    "Brevane_PMGenerateGeometry": (None, [c_void_p, POINTER(MeshDesc)]),
    "Brevane_PMUpdateTriangles": (None, [c_void_p, c_uint32, POINTER(MeshDesc)]),
    "Brevane_PMUpdateTrianglesWithSourceInfo": (
        None,
        [c_void_p, c_uint32, POINTER(MeshDesc), POINTER(POINTER(c_uint32))],
    ),
    "Brevane_LiftSegmentationFromLod": (None, [c_void_p, POINTER(c_int32)]),
}
PROTOTYPES.update({name: (c_ubyte, []) for name in SELF_CHECKS})

_lock = threading.Lock()
_loaded = None  # (path as given to the loader, ctypes.CDLL)


def _candidates():
    """The places of steps 3 and 4 of the search, in order."""
    repository = Path(__file__).resolve().parent.parent.parent
    built = [repository / folder / _FILE_NAME for folder in _BUILD_FOLDERS]
    return [str(path) for path in built if path.exists()] + list(_INSTALLED)


def _open(path):
    # Brevane's exports use the C calling convention on every platform.
    library = ctypes.CDLL(path)
    for name, (result, arguments) in PROTOTYPES.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            raise OSError(f"{path} is not a Brevane library: it lacks {name}") from None
        function.restype = result
        function.argtypes = arguments
    return library


def load_library(path=None):
    """Loads the Brevane library and returns the path it was loaded from.

    With ``path`` (a file name or path) exactly that file is loaded; without it
    the search order of this module's docstring applies. Later calls of the
    module use the library loaded last; a ``ProgressiveMesh`` keeps the one it
    was created with. Raises ``OSError`` when no library loads.
    """
    global _loaded
    given = path if path is not None else os.environ.get("BREVANE_LIBRARY") or None
    with _lock:
        if given is not None:
            _loaded = (os.fspath(given), _open(os.fspath(given)))
            return _loaded[0]
        failures = []
        for candidate in _candidates():
            try:
                _loaded = (candidate, _open(candidate))
                return candidate
            except OSError as error:
                failures.append(f"  {candidate}: {error}")
        raise OSError("Brevane library not found; tried:\n" + "\n".join(failures))


def library():
    """The loaded library; loads it on first use."""
    if _loaded is None:
        load_library()
    return _loaded[1]


def library_path():
    """The path the library in use was loaded from; loads it on first use."""
    library()
    return _loaded[0]
