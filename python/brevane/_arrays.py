"""Checks and conversions of the NumPy arrays handed to Brevane, and copies of
the blocks it hands back.

Every check raises ValueError before the library sees the array. The
library's interface is 32-bit: counts and block sizes stay below 2**32.
"""

import ctypes
import operator

import numpy as np

_LIMIT = 2**32
_INT32 = np.iinfo(np.int32)
_UINT32_MAX = _LIMIT - 1


def _shape_text(shape):
    return "(" + ", ".join(str(d) for d in shape) + ("," if len(shape) == 1 else "") + ")"


def _checked(name, value, shape, kinds, kind_text):
    """value as an array of the given shape (str entries: any length) and dtype kind, C-contiguous."""
    array = np.asarray(value)
    if array.ndim != len(shape) or any(
        not isinstance(want, str) and got != want for got, want in zip(array.shape, shape)
    ):
        raise ValueError(f"{name}: expected shape {_shape_text(shape)}, got {_shape_text(array.shape)}")
    if array.dtype.kind not in kinds:
        raise ValueError(f"{name}: expected {kind_text}, got dtype {array.dtype}")
    if not array.flags.c_contiguous:
        raise ValueError(f"{name}: the array is not C-contiguous (np.ascontiguousarray makes a copy that is)")
    return array


def _fits(name, array):
    if array.nbytes >= _LIMIT:
        raise ValueError(f"{name}: {array.nbytes} bytes, more than the library's 32-bit sizes hold")
    return array


def floats(name, value, shape, kinds="f"):
    """A float32 array of a floating-point input (or of the dtype kinds given);
    other widths are rounded to float32."""
    array = _checked(name, value, shape, kinds, "floating-point values" if kinds == "f" else "numbers")
    if array.dtype != np.float32:
        with np.errstate(over="ignore"):
            converted = array.astype(np.float32)
        if np.any(np.isinf(converted) & np.isfinite(array)):
            raise ValueError(f"{name}: values beyond the float32 range")
        array = converted
    return _fits(name, array)


def integers(name, value, shape, low, high, dtype):
    """An array of `dtype` from an integer input whose values lie in [low, high)."""
    array = _checked(name, value, shape, "iu", "integer values")
    if array.size:
        smallest, largest = int(array.min()), int(array.max())
        if smallest < low or largest >= high:
            bad = smallest if smallest < low else largest
            raise ValueError(f"{name}: value {bad} outside [{low}, {high})")
    return _fits(name, array.astype(dtype, copy=False))


def positions(value):
    """Vertex positions as float32; a NaN or infinite coordinate is refused,
    as the tool's readers refuse it: the library would drop or misplace the
    triangles around such a vertex without a word."""
    array = floats("positions", value, ("V", 3))
    finite = np.isfinite(array).all(axis=1)
    if not finite.all():
        vertex = int(np.argmin(finite))
        raise ValueError(f"positions: vertex {vertex} has a coordinate that is not finite ({array[vertex].tolist()})")
    return array


def indices(value, vertex_count):
    return integers("indices", value, ("T", 3), 0, vertex_count, np.uint32)


def tags(value, triangle_count):
    if value is None:
        return None
    return integers("tags", value, (triangle_count,), _INT32.min, _INT32.max + 1, np.int32)


def labels(value):
    return integers("labels", value, ("T",), _INT32.min, _INT32.max + 1, np.int32)


def corner_attribute(name, value, width, triangle_indices, vertex_count):
    """A per-corner (T, 3, width) float32 array from one given per vertex,
    (V, width), or per corner, (T, 3, width); None stays None.

    The library takes attributes per triangle corner; a per-vertex attribute
    is expanded by giving each corner the value of its vertex.
    """
    if value is None:
        return None
    array = np.asarray(value)
    triangle_count = len(triangle_indices)
    if array.ndim == 2:
        per_vertex = floats(name, array, (vertex_count, width))
        return _fits(name, per_vertex[triangle_indices])
    if array.ndim == 3:
        return floats(name, array, (triangle_count, 3, width))
    raise ValueError(
        f"{name}: expected shape {_shape_text((vertex_count, width))} per vertex or "
        f"{_shape_text((triangle_count, 3, width))} per corner, got {_shape_text(array.shape)}"
    )


def target(value):
    """A triangle budget as the library's unsigned 32-bit count. Budgets above
    2**32 - 1 mean full detail, as 2**32 - 1 does, so they are clamped."""
    if isinstance(value, (bool, np.bool_)):
        raise ValueError(f"target: expected a triangle count, got {value!r}")
    try:
        count = operator.index(value)
    except TypeError:
        raise ValueError(f"target: expected an integer triangle count, got {value!r}") from None
    if count < 0:
        raise ValueError(f"target: expected a count of 0 or more, got {count}")
    return min(count, _UINT32_MAX)


def pointer(array, ctype):
    """A ctypes pointer to the array's data; None (a null pointer) for None."""
    return None if array is None else array.ctypes.data_as(ctypes.POINTER(ctype))


def address(ctypes_pointer):
    """The address a ctypes pointer holds; 0 for null."""
    return ctypes.cast(ctypes_pointer, ctypes.c_void_p).value or 0


def take_blocks(library, blocks):
    """Copies blocks the library handed out into new NumPy arrays and frees
    every one of them with Brevane_Deallocate, also when a copy fails.

    blocks: (address, dtype, shape) triples. Returns one array per block, or
    None for a null address with a non-zero size (an absent array).
    """
    try:
        return [_copy(block_address, dtype, shape) for block_address, dtype, shape in blocks]
    finally:
        for block_address, _, _ in blocks:
            if block_address:
                library.Brevane_Deallocate(block_address)


def _copy(block_address, dtype, shape):
    dtype = np.dtype(dtype)
    count = int(np.prod(shape))
    if count == 0:
        return np.empty(shape, dtype)
    if not block_address:
        return None
    buffer = (ctypes.c_char * (count * dtype.itemsize)).from_address(block_address)
    return np.frombuffer(buffer, dtype).reshape(shape).copy()
