"""Mesh cleanup, fitting positions into a cube, and the library's self-checks."""

import ctypes
import numbers
from ctypes import byref, c_float, c_int32, c_uint32
from typing import NamedTuple, Optional

import numpy as np

from brevane import _arrays, _library

# Attribute name, floats per corner.
ATTRIBUTES = (("normals", 3), ("uv", 2), ("uv2", 2), ("colors", 4))


class CleanedMesh(NamedTuple):
    """What cleanup returns. T' is the cleaned triangle count, V' the vertex count."""

    positions: np.ndarray  # (V', 3) float32
    indices: np.ndarray  # (T', 3) uint32
    tags: np.ndarray  # (T',) int32: the tag of each triangle's input triangle
    normals: Optional[np.ndarray]  # (T', 3, 3) float32 per corner, or None
    uv: Optional[np.ndarray]  # (T', 3, 2)
    uv2: Optional[np.ndarray]  # (T', 3, 2)
    colors: Optional[np.ndarray]  # (T', 3, 4)
    sources: np.ndarray  # (T',) uint32: the input triangle of each output triangle
    removed: np.ndarray  # (T - T',) uint32: the input triangles that were removed


def mesh_arrays(positions, indices, normals, uv, uv2, colors, tags):
    """The checked input arrays of a mesh: positions, indices, tags and the
    per-corner attributes (a dict by name, None where absent)."""
    checked_positions = _arrays.positions(positions)
    checked_indices = _arrays.indices(indices, len(checked_positions))
    given = {"normals": normals, "uv": uv, "uv2": uv2, "colors": colors}
    attributes = {
        name: _arrays.corner_attribute(name, given[name], width, checked_indices, len(checked_positions))
        for name, width in ATTRIBUTES
    }
    return checked_positions, checked_indices, _arrays.tags(tags, len(checked_indices)), attributes


def _library_copy(library, array, owned):
    """A copy of the array in a block from Brevane_Allocate, recorded in owned."""
    # At least one byte: a null block would read as an absent array.
    block = library.Brevane_Allocate(max(array.nbytes, 1))
    if not block:
        raise MemoryError("Brevane_Allocate returned no block")
    owned.append(block)
    ctypes.memmove(block, array.ctypes.data, array.nbytes)
    return block


def cleanup(positions, indices, normals=None, uv=None, uv2=None, colors=None, tags=None):
    """Cleans a triangle mesh: welds corners closer than 1e-6 (unless their
    triangles face nearly opposite ways), removes degenerate triangles and
    splits non-manifold edges and vertices (Brevane_CleanupGeometry).

    positions: (V, 3) floating-point; indices: (T, 3) integers below V;
    normals, uv, uv2, colors: 3, 2, 2 and 4 floats, each either per vertex,
    (V, k), or per triangle corner, (T, 3, k); tags: (T,) integers in the
    int32 range. Arrays must be C-contiguous; floats are rounded to float32.
    Wrong input raises ValueError before the library is called.

    Returns a CleanedMesh: the cleaned positions and indices, and for each
    output triangle the tag and the per-corner attributes of the input
    triangle it came from (sources); removed lists the input triangles that
    were dropped. Tags not given come back as zeros, attributes not given as
    None. The library's blocks are copied into NumPy arrays and freed.
    """
    library = _library.library()
    positions, indices, tags, attributes = mesh_arrays(positions, indices, normals, uv, uv2, colors, tags)
    input_triangles = len(indices)

    # The library frees and replaces the descriptor's arrays, so they are
    # library blocks. The tag block is replaced but not freed: it stays ours.
    owned = []
    desc = _library.MeshDesc()
    try:
        desc.vertexCount = len(positions)
        desc.positions = ctypes.cast(_library_copy(library, positions, owned), ctypes.POINTER(c_float))
        desc.triangleCount = input_triangles
        desc.indices = ctypes.cast(_library_copy(library, indices, owned), ctypes.POINTER(c_uint32))
        desc.triangleTags = _arrays.pointer(tags, c_int32)
        for name, _ in ATTRIBUTES:
            if attributes[name] is not None:
                block = _library_copy(library, attributes[name], owned)
                setattr(desc, name, ctypes.cast(block, ctypes.POINTER(c_float)))
    except BaseException:
        for block in owned:
            library.Brevane_Deallocate(block)
        raise

    source_map = _library.TriangleSourceMap()
    library.Brevane_CleanupGeometry(byref(desc), byref(source_map))

    vertices, triangles = desc.vertexCount, desc.triangleCount
    tag_block = _arrays.address(desc.triangleTags)
    if tags is not None and tag_block == tags.ctypes.data:
        tag_block = 0  # never free our own array
    present = [name for name, _ in ATTRIBUTES if attributes[name] is not None]
    widths = dict(ATTRIBUTES)
    blocks = [
        (_arrays.address(desc.positions), np.float32, (vertices, 3)),
        (_arrays.address(desc.indices), np.uint32, (triangles, 3)),
        (tag_block, np.int32, (triangles,)),
        (_arrays.address(source_map.sources), np.uint32, (input_triangles,)),
    ] + [(_arrays.address(getattr(desc, name)), np.float32, (triangles, 3, widths[name])) for name in present]
    copies = _arrays.take_blocks(library, blocks)
    if any(copy is None for copy in copies):
        raise MemoryError("Brevane_CleanupGeometry returned no block for an array")
    out_positions, out_indices, out_tags, sources = copies[:4]
    out_attributes = dict(zip(present, copies[4:]))
    return CleanedMesh(
        positions=out_positions,
        indices=out_indices,
        tags=out_tags,
        normals=out_attributes.get("normals"),
        uv=out_attributes.get("uv"),
        uv2=out_attributes.get("uv2"),
        colors=out_attributes.get("colors"),
        sources=sources[:triangles],
        removed=sources[triangles:],
    )


def fit_into_cube(positions, size, offset=(0.0, 0.0, 0.0)):
    """Moves and scales positions (Brevane_FitIntoCube) and returns them as a
    new (V, 3) float32 array; the input is not changed.

    Each coordinate becomes (p - centroid + offset) * scale, where the
    centroid is the mean of the vertices and scale makes the largest side of
    the bounding box size / 2. Positions come back unchanged when there are
    none or when the largest side is below 1e-6 or above 1e6. positions:
    (V, 3) floating-point, C-contiguous; offset: 3 floats; size: a number.
    """
    library = _library.library()
    fitted = np.array(_arrays.positions(positions), copy=True)
    offset = _arrays.floats("offset", offset, (3,), kinds="iuf")
    if not isinstance(size, numbers.Real):
        raise ValueError(f"size: expected a number, got {size!r}")
    library.Brevane_FitIntoCube(len(fitted), _arrays.pointer(fitted, c_float), _arrays.pointer(offset, c_float), size)
    return fitted


def self_check():
    """Runs every self-check of the library (the Brevane_Test... exports,
    each a small fixed case of one internal component) and returns a dict
    from each export's name to True when it passed."""
    library = _library.library()
    return {name: getattr(library, name)() == 1 for name in _library.SELF_CHECKS}
