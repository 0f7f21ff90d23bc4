"""Progressive meshes: levels of detail for any triangle budget, and the lift
of a segmentation from a coarse level back to full detail."""

import numbers
import threading
from ctypes import POINTER, byref, c_float, c_int32, c_uint32, sizeof
from typing import NamedTuple, Optional

import numpy as np

from brevane import _arrays, _library
from brevane.mesh import ATTRIBUTES, mesh_arrays


class Geometry(NamedTuple):
    """The full-detail mesh: one vertex per wedge (a position with one set of
    attribute values), attributes per vertex. W vertices, F triangles."""

    positions: np.ndarray  # (W, 3) float32
    indices: np.ndarray  # (F, 3) uint32
    tags: np.ndarray  # (F,) int32 (zeros when no tags were given)
    normals: Optional[np.ndarray]  # (W, 3) float32, or None when not given
    uv: Optional[np.ndarray]  # (W, 2)
    uv2: Optional[np.ndarray]  # (W, 2)
    colors: Optional[np.ndarray]  # (W, 4)


class Level(NamedTuple):
    """The triangles of one level of detail, over the vertices of geometry()."""

    indices: np.ndarray  # (L, 3) uint32, in ascending full-detail triangle order
    tags: np.ndarray  # (L,) int32
    sources: Optional[np.ndarray]  # (L,) uint32 full-detail triangle of each, or None


class Cancelled(Exception):
    """A progressive mesh's creation was stopped by its progress callable."""


class _Progress:
    """The ctypes callback around a progress callable. It never lets an
    exception unwind through the library: the exception is kept, the creation
    is cancelled, and the exception is raised again once the library returns."""

    def __init__(self, progress):
        self._progress = progress
        self.cancelled = False
        self.error = None
        self.function = _library.BrevaneProgress(self._call)

    def _call(self, _context, fraction):
        try:
            stop = self._progress(fraction)
        except BaseException as error:  # KeyboardInterrupt too: it stops the creation
            self.error = error
            return 1
        if stop:
            self.cancelled = True
            return 1
        return 0


def _stop_fields(stop_triangles, stop_ratio):
    """(stopTriangles, stopRatio) of the options record, checked."""
    if isinstance(stop_triangles, bool) or not isinstance(stop_triangles, numbers.Integral):
        raise ValueError(f"stop_triangles: expected an integer, got {stop_triangles!r}")
    if not 0 <= stop_triangles <= 2**32 - 1:
        raise ValueError(f"stop_triangles: {stop_triangles} is outside 0 to 2**32 - 1")
    if isinstance(stop_ratio, bool) or not isinstance(stop_ratio, numbers.Real):
        raise ValueError(f"stop_ratio: expected a number, got {stop_ratio!r}")
    if not 0.0 <= stop_ratio <= 1.0:
        raise ValueError(f"stop_ratio: {stop_ratio} is outside 0 to 1")
    return int(stop_triangles), float(stop_ratio)


class ProgressiveMesh:
    """A progressive mesh made from a triangle mesh.

    ProgressiveMesh(positions, indices, normals=None, uv=None, uv2=None,
    colors=None, tags=None, quality=True, progress=None, stop_triangles=0,
    stop_ratio=0.0): the arrays as for
    cleanup(): positions (V, 3) floating-point and finite, indices (T, 3)
    integers below V, attributes per vertex (V, k) or per corner (T, 3, k)
    with k = 3, 2, 2, 4, tags (T,) int32-range integers; C-contiguous. The
    mesh is cleaned, equal corners become one vertex (a wedge), and it is
    simplified by half-edge collapses, each recorded.

    quality=True (the default) uses the quality mode
    (Brevane_CreateProgressiveMeshWithOptions with BREVANE_QUALITY), whose
    levels stay closer to full detail; quality=False the faithful mode
    (Brevane_CreateProgressiveMesh, the same results as every other host of
    the 28 faithful exports). Every method works the same on either.

    progress: a callable taking the fraction done (a float from 0 to 1),
    called on the calling thread while the object is created; a true
    result cancels the creation, which then raises Cancelled. An exception it
    raises cancels the creation too and is raised again here.

    stop_triangles, stop_ratio: the simplification stops once the cleaned
    mesh has at most stop_triangles triangles, or at most
    floor(stop_ratio * triangle_count), whichever comes first (0, the
    default, for each: down to the coarsest level). Every level down to the
    stop is the one without it; a smaller budget gives the coarsest level
    built. A host that needs only levels down to some count is served
    sooner. stop_triangles is an integer from 0 to 2**32 - 1, stop_ratio a
    number from 0 to 1.

    Wrong input raises ValueError; MemoryError if the library returns no
    object.

    Use it as a context manager, or call close(), to free the library's
    object; it is also freed when the ProgressiveMesh is garbage-collected.
    The mesh moves between levels in place, so calls on one object are
    serialised by a lock.

    Attributes: triangle_count, the full-detail triangle count F.
    """

    def __init__(
        self,
        positions,
        indices,
        normals=None,
        uv=None,
        uv2=None,
        colors=None,
        tags=None,
        quality=True,
        progress=None,
        stop_triangles=0,
        stop_ratio=0.0,
    ):
        self._handle = None
        if progress is not None and not callable(progress):
            raise ValueError(f"progress: expected a callable taking the fraction done, got {progress!r}")
        stop = _stop_fields(stop_triangles, stop_ratio)
        library = _library.library()
        positions, indices, tags, attributes = mesh_arrays(positions, indices, normals, uv, uv2, colors, tags)
        # The library only reads the descriptor: the NumPy arrays serve as they are.
        desc = _library.MeshDesc()
        desc.vertexCount = len(positions)
        desc.positions = _arrays.pointer(positions, c_float)
        desc.triangleCount = len(indices)
        desc.indices = _arrays.pointer(indices, c_uint32)
        desc.triangleTags = _arrays.pointer(tags, c_int32)
        for name, _ in ATTRIBUTES:
            setattr(desc, name, _arrays.pointer(attributes[name], c_float))
        handle = self._create(library, desc, quality, progress, stop)
        self._library = library
        self._lock = threading.Lock()
        self._handle = handle
        self._attributes = tuple(name for name, _ in ATTRIBUTES if attributes[name] is not None)
        # The largest budget reaches full detail.
        self.triangle_count = len(self._triangles(2**32 - 1, False).indices)

    @staticmethod
    def _create(library, desc, quality, progress, stop):
        """The library's object. Flags 0 with a progress callback is the
        faithful simplification, with the same results as the plain export."""
        if not quality and progress is None and stop == (0, 0.0):
            handle = library.Brevane_CreateProgressiveMesh(byref(desc))
        else:
            options = _library.BrevaneOptions(sizeof(_library.BrevaneOptions), _library.QUALITY if quality else 0, 1.0)
            options.stopTriangles, options.stopRatio = stop
            reporter = None
            if progress is not None:
                reporter = _Progress(progress)
                options.progress = reporter.function
            handle = library.Brevane_CreateProgressiveMeshWithOptions(byref(desc), byref(options))
            if not handle and reporter is not None:
                if reporter.error is not None:
                    raise reporter.error
                if reporter.cancelled:
                    raise Cancelled("the progress callable cancelled the creation of the progressive mesh")
        if not handle:
            raise MemoryError("the library returned no progressive mesh")
        return handle

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def __del__(self):
        self.close()

    def close(self):
        """Frees the library's object (Brevane_DestroyProgressiveMesh). Calling
        it again does nothing; any other call afterwards raises ValueError."""
        if getattr(self, "_handle", None) is None:  # closed, or __init__ failed
            return
        with self._lock:
            handle, self._handle = self._handle, None
            if handle:
                self._library.Brevane_DestroyProgressiveMesh(handle)

    def _open_handle(self):
        if not self._handle:
            raise ValueError("the progressive mesh is closed")
        return self._handle

    def geometry(self):
        """The full-detail mesh as a Geometry (Brevane_PMGenerateGeometry): W
        vertices with positions and per-vertex attributes (None for those not
        given), and the F full-detail triangles with their tags. Levels index
        these vertices. Leaves the mesh at full detail."""
        with self._lock:
            out = _library.MeshDesc()
            self._library.Brevane_PMGenerateGeometry(self._open_handle(), byref(out))
            widths = dict(ATTRIBUTES)
            vertices, triangles = out.vertexCount, out.triangleCount
            blocks = [
                (_arrays.address(out.positions), np.float32, (vertices, 3)),
                (_arrays.address(out.indices), np.uint32, (triangles, 3)),
                (_arrays.address(out.triangleTags), np.int32, (triangles,)),
            ] + [(_arrays.address(getattr(out, name)), np.float32, (vertices, widths[name])) for name, _ in ATTRIBUTES]
            copies = _arrays.take_blocks(self._library, blocks)
        attributes = dict(zip((name for name, _ in ATTRIBUTES), copies[3:]))
        if any(copy is None for copy in copies[:3]) or any(attributes[name] is None for name in self._attributes):
            raise MemoryError("Brevane_PMGenerateGeometry returned no block for an array")
        return Geometry(
            positions=copies[0],
            indices=copies[1],
            tags=copies[2],
            **{name: attributes[name] if name in self._attributes else None for name, _ in ATTRIBUTES},
        )

    def level(self, target, sources=False):
        """The coarsest level with at least `target` triangles, as a Level
        (Brevane_PMUpdateTriangles, or ..WithSourceInfo with sources=True).

        A target of 0 gives the coarsest level; one at or above
        triangle_count gives full detail. With sources=True, Level.sources
        holds the full-detail triangle of each triangle (an index into
        geometry().indices). target: a non-negative integer. Leaves the mesh
        at the level reached.
        """
        count = _arrays.target(target)
        with self._lock:
            return self._triangles(count, bool(sources))

    def _triangles(self, count, with_sources):
        out = _library.MeshDesc()
        source = POINTER(c_uint32)()
        if with_sources:
            self._library.Brevane_PMUpdateTrianglesWithSourceInfo(self._open_handle(), count, byref(out), byref(source))
        else:
            self._library.Brevane_PMUpdateTriangles(self._open_handle(), count, byref(out))
        triangles = out.triangleCount
        blocks = [
            (_arrays.address(out.indices), np.uint32, (triangles, 3)),
            (_arrays.address(out.triangleTags), np.int32, (triangles,)),
        ]
        if with_sources:
            blocks.append((_arrays.address(source), np.uint32, (triangles,)))
        copies = _arrays.take_blocks(self._library, blocks)
        if any(copy is None for copy in copies):
            raise MemoryError("the library returned no block for a level")
        return Level(copies[0], copies[1], copies[2] if with_sources else None)

    def lift(self, labels, target):
        """Carries per-triangle labels of a level back to full detail
        (Brevane_LiftSegmentationFromLod) and returns them: one int32 label
        per full-detail triangle, (triangle_count,).

        labels: one integer (int32 range) per triangle of level(target), in
        its order. Triangles of that level keep their labels; every other
        triangle takes the label of a neighbour, the one whose orientation is
        closer to its own. A triangle that comes back with no neighbour
        across either of its other two edges gets -1. Leaves the mesh at full
        detail.
        """
        given = _arrays.labels(labels)
        count = _arrays.target(target)
        with self._lock:
            level = self._triangles(count, True)
            if len(given) != len(level.sources):
                raise ValueError(
                    f"labels: the level for target {target} has {len(level.sources)} triangles, got {len(given)} labels"
                )
            full = np.full(self.triangle_count, -1, dtype=np.int32)
            full[level.sources] = given
            self._library.Brevane_LiftSegmentationFromLod(self._open_handle(), _arrays.pointer(full, c_int32))
        return full
