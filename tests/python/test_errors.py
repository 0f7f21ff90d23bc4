"""Wrong input raises ValueError with a message naming the fault, before the
library is called; input inside the contract is taken as it is."""

import numpy as np
import pytest

import brevane
from conftest import Tripwire, bumpy_grid

POSITIONS, INDICES = bumpy_grid(3)  # 16 vertices, 18 triangles
V, T = len(POSITIONS), len(INDICES)


def with_(**changes):
    """Keyword arguments of a valid mesh with some replaced."""
    return {"positions": POSITIONS, "indices": INDICES, **changes}


MESH_CASES = [
    (with_(positions=POSITIONS[:, :2].copy()), r"positions: expected shape \(V, 3\), got \(16, 2\)"),
    (with_(positions=POSITIONS.ravel()), r"positions: expected shape \(V, 3\), got \(48,\)"),
    (with_(positions=POSITIONS.astype(np.int32)), r"positions: expected floating-point values, got dtype int32"),
    (with_(positions=POSITIONS.astype(np.complex64)), "positions: expected floating-point values"),
    (with_(positions=np.asfortranarray(POSITIONS)), "positions: the array is not C-contiguous"),
    (with_(positions=np.repeat(POSITIONS, 2, axis=0)[::2]), "positions: the array is not C-contiguous"),
    (with_(positions=POSITIONS.astype(np.float64) * 1e39), "positions: values beyond the float32 range"),
    (with_(positions=np.where(np.arange(V)[:, None] == 5, np.nan, POSITIONS)), r"positions: vertex 5 has a coordinate that is not finite \(\[nan, nan, nan\]\)"),
    (with_(positions=np.full((V, 3), np.nan, np.float32)), "positions: vertex 0 has a coordinate that is not finite"),
    (with_(positions=np.concatenate([POSITIONS[:15], [[0, -np.inf, 1]]])), r"positions: vertex 15 has a coordinate that is not finite \(\[0.0, -inf, 1.0\]\)"),
    (with_(indices=INDICES.astype(np.float32)), "indices: expected integer values, got dtype float32"),
    (with_(indices=INDICES.astype(bool)), "indices: expected integer values, got dtype bool"),
    (with_(indices=INDICES[:, :2].copy()), r"indices: expected shape \(T, 3\)"),
    (with_(indices=np.where(INDICES == 5, V, INDICES)), r"indices: value 16 outside \[0, 16\)"),
    (with_(indices=INDICES.astype(np.int64) - 1), r"indices: value -1 outside \[0, 16\)"),
    (with_(indices=INDICES.T), "indices: expected shape"),
    (with_(indices=INDICES.T.copy().T), "indices: the array is not C-contiguous"),
    (with_(tags=np.zeros(T - 1, np.int32)), r"tags: expected shape \(18,\), got \(17,\)"),
    (with_(tags=np.full(T, 2**31, np.int64)), r"tags: value 2147483648 outside"),
    (with_(tags=np.zeros(T, np.float32)), "tags: expected integer values"),
    (with_(normals=np.zeros((V, 2), np.float32)), r"normals: expected shape \(16, 3\), got \(16, 2\)"),
    (with_(uv=np.zeros((V + 1, 2), np.float32)), r"uv: expected shape \(16, 2\), got \(17, 2\)"),
    (with_(uv2=np.zeros((T, 3, 3), np.float32)), r"uv2: expected shape \(18, 3, 2\), got \(18, 3, 3\)"),
    (with_(colors=np.zeros((V, 3), np.float32)), r"colors: expected shape \(16, 4\), got \(16, 3\)"),
    (with_(colors=np.zeros(V * 4, np.float32)), r"colors: expected shape \(16, 4\) per vertex or \(18, 3, 4\) per corner"),
    (with_(uv=np.zeros((V, 2), np.int16)), "uv: expected floating-point values"),
]


@pytest.mark.parametrize("make", [brevane.cleanup, brevane.ProgressiveMesh], ids=["cleanup", "ProgressiveMesh"])
@pytest.mark.parametrize("arguments, message", MESH_CASES)
def test_wrong_mesh_input_raises_before_the_library(no_library_calls, make, arguments, message):
    with pytest.raises(ValueError, match=message):
        make(**arguments)


@pytest.mark.parametrize(
    "arguments, message",
    [
        ({"positions": POSITIONS[:, :1], "size": 1.0}, "positions: expected shape"),
        ({"positions": np.concatenate([[[np.inf, 0, 0]], POSITIONS]), "size": 1.0}, "positions: vertex 0 has a coordinate"),
        ({"positions": POSITIONS, "size": 1.0, "offset": (0.0, 0.0)}, r"offset: expected shape \(3,\)"),
        ({"positions": POSITIONS, "size": "1"}, "size: expected a number"),
    ],
)
def test_wrong_fit_input_raises_before_the_library(no_library_calls, arguments, message):
    with pytest.raises(ValueError, match=message):
        brevane.fit_into_cube(**arguments)


@pytest.fixture
def mesh_without_library():
    """A progressive mesh whose library is swapped for a tripwire while the test runs."""
    pm = brevane.ProgressiveMesh(POSITIONS, INDICES)
    library, pm._library = pm._library, Tripwire()
    yield pm
    pm._library = library
    pm.close()


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda pm: pm.level(-1), "target: expected a count of 0 or more, got -1"),
        (lambda pm: pm.level(2.5), "target: expected an integer triangle count, got 2.5"),
        (lambda pm: pm.level(float("nan")), "target: expected an integer"),
        (lambda pm: pm.level(None), "target: expected an integer"),
        (lambda pm: pm.level(True), "target: expected a triangle count"),
        (lambda pm: pm.lift(np.zeros((2, 2), np.int32), 4), r"labels: expected shape \(T,\)"),
        (lambda pm: pm.lift(np.zeros(4, np.float64), 4), "labels: expected integer values"),
        (lambda pm: pm.lift(np.full(4, -(2**31) - 1), 4), "labels: value -2147483649 outside"),
        (lambda pm: pm.lift(np.zeros(4, np.int32), -4), "target: expected a count of 0 or more"),
    ],
)
def test_wrong_call_input_raises_before_the_library(mesh_without_library, call, message):
    with pytest.raises(ValueError, match=message):
        call(mesh_without_library)


def test_labels_of_the_wrong_length_and_a_closed_mesh():
    with brevane.ProgressiveMesh(POSITIONS, INDICES) as pm:
        count = len(pm.level(6).indices)
        with pytest.raises(ValueError, match=f"labels: the level for target 6 has {count} triangles, got {count + 1}"):
            pm.lift(np.zeros(count + 1, np.int32), 6)
    for call in (pm.geometry, lambda: pm.level(3), lambda: pm.lift([0], 0)):
        with pytest.raises(ValueError, match="the progressive mesh is closed"):
            call()
    pm.close()  # a second close does nothing


def test_input_inside_the_contract_is_accepted():
    # Other widths and byte orders, lists, budgets beyond 32 bits, and an
    # empty mesh.
    wild = POSITIONS.astype(">f8")
    wild[0] = [-3e38, 3e38, 1e-45]
    cleaned = brevane.cleanup(wild, INDICES.astype(np.int64).tolist(), tags=np.arange(T, dtype=np.uint8))
    assert cleaned.positions.dtype == np.float32 and len(cleaned.sources) + len(cleaned.removed) == T
    with brevane.ProgressiveMesh(POSITIONS.astype(np.float16), INDICES.astype(">i8")) as pm:
        assert len(pm.level(10**12).indices) == pm.triangle_count == T
    empty = brevane.cleanup(np.zeros((0, 3), np.float32), np.zeros((0, 3), np.uint32), uv=np.zeros((0, 2)))
    assert empty.positions.shape == (0, 3) and empty.uv.shape == (0, 3, 2) and empty.removed.shape == (0,)
    with brevane.ProgressiveMesh(np.zeros((0, 3)), np.zeros((0, 3), np.int32)) as pm:
        assert pm.triangle_count == 0 and pm.geometry().positions.shape == (0, 3)
