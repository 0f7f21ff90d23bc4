"""Levels of detail and the lift through the binding, against the C library
called by a C program (pm_levels.c) on the same meshes."""

import os
import subprocess

import numpy as np
import pytest

import brevane
from conftest import MESH_DIR, bumpy_grid


def c_records(mesh_path, lift_target, targets, quality=False):
    """pm_levels' output as (header words, {array name: int64 values}) records."""
    program = os.environ["BREVANE_PM_LEVELS"]
    arguments = [program, *(["--quality"] if quality else []), str(mesh_path), str(lift_target), *map(str, targets)]
    output = subprocess.run(arguments, check=True, capture_output=True, text=True).stdout
    records = []
    for line in output.splitlines():
        name, *values = line.split()
        if name in ("geometry", "level", "lift"):
            records.append(([name, *values], {}))
        else:
            base = 16 if name == "positions" else 10
            records[-1][1][name] = np.array([int(value, base) for value in values], dtype=np.int64)
    return records


def assert_level(record, target, level):
    header, arrays = record
    assert header == ["level", str(target), str(len(level.indices))]
    np.testing.assert_array_equal(level.indices.ravel(), arrays["indices"])
    np.testing.assert_array_equal(level.tags, arrays["tags"])
    np.testing.assert_array_equal(level.sources, arrays["sources"])


@pytest.mark.parametrize("quality", [False, True])
@pytest.mark.parametrize("mesh", ["cow.off", "holes.off"])
def test_level_sequence_and_lift_equal_the_c_program(mesh, quality):
    positions, indices = brevane.read_off(MESH_DIR / mesh)
    with brevane.ProgressiveMesh(positions, indices, quality=quality) as pm:
        full = pm.triangle_count
        # Down, up, repeats, the extremes and a budget beyond 32 bits.
        targets = [full, full // 2, full // 10, 0, 1, full // 4, full // 4, full + 1, 2**32 - 1, full // 3]
        lift_target = full // 20
        records = c_records(MESH_DIR / mesh, lift_target, [min(t, 2**32 - 1) for t in targets], quality)

        geometry = pm.geometry()
        header, arrays = records[0]
        assert header == ["geometry", str(len(geometry.positions)), str(full)]
        np.testing.assert_array_equal(geometry.positions.view(np.uint32).ravel(), arrays["positions"])
        np.testing.assert_array_equal(geometry.indices.ravel(), arrays["indices"])
        np.testing.assert_array_equal(geometry.tags, arrays["tags"])

        for target, record in zip(targets, records[1:]):
            assert_level(record, min(target, 2**32 - 1), pm.level(target, sources=True))
        # A plain level is the same triangles without the sources.
        plain = pm.level(full // 3)
        assert plain.sources is None
        np.testing.assert_array_equal(plain.indices.ravel(), records[len(targets)][1]["indices"])

        coarse = records[len(targets) + 1]
        count = len(coarse[1]["sources"])
        labels = pm.lift(np.arange(count) % 5, lift_target)
        assert records[-1][0] == ["lift", str(lift_target), str(count)]
        np.testing.assert_array_equal(labels, records[-1][1]["labels"])


def test_quality_mode_is_the_default_and_makes_other_levels_of_the_same_mesh():
    # The cow's cleanup opens cracks that the quality mode keeps closed, and
    # its cost differs: the levels differ, full detail has as many triangles.
    positions, indices = brevane.read_off(MESH_DIR / "cow.off")
    with brevane.ProgressiveMesh(positions, indices, quality=False) as faithful, brevane.ProgressiveMesh(
        positions, indices
    ) as quality:
        assert quality.triangle_count == faithful.triangle_count
        target = faithful.triangle_count // 10
        assert not np.array_equal(quality.level(target).indices, faithful.level(target).indices)
        assert len(quality.level(0).indices) < len(faithful.level(0).indices)
        with brevane.ProgressiveMesh(positions, indices, quality=True) as asked:
            np.testing.assert_array_equal(asked.level(target).indices, quality.level(target).indices)


def test_lift_keeps_the_level_labels_and_labels_every_triangle():
    positions, indices = bumpy_grid(12)
    # Two tags and a per-vertex uv: the lift must not depend on them.
    tags = (np.arange(len(indices)) % 2).astype(np.int32)
    uv = positions[:, :2] / 16
    with brevane.ProgressiveMesh(positions, indices, uv=uv, tags=tags) as pm:
        coarse = pm.level(40, sources=True)
        given = (np.arange(len(coarse.indices)) * 7 % 3).astype(np.int64) + 10
        labels = pm.lift(given, 40)
        assert labels.shape == (pm.triangle_count,) and labels.dtype == np.int32
        np.testing.assert_array_equal(labels[coarse.sources], given)
        assert set(np.unique(labels)) <= set(np.unique(given))
        # At full detail the lift has nothing to restore: labels come back as given.
        everything = np.arange(pm.triangle_count) % 4
        np.testing.assert_array_equal(pm.lift(everything, pm.triangle_count), everything)
        # The lift leaves the mesh at full detail, so the next level call still works.
        assert len(pm.level(pm.triangle_count).indices) == pm.triangle_count


def canonical_rotation(indices):
    """Each triangle's indices rotated to start at its smallest, windings kept
    (a stopped object may start a triangle at another corner)."""
    shift = np.argmin(indices, axis=1)
    rows = np.arange(len(indices))[:, None]
    return indices[rows, (shift[:, None] + np.arange(3)) % 3]


@pytest.mark.parametrize("quality", [False, True])
@pytest.mark.parametrize("stop", [{"stop_triangles": 1500}, {"stop_ratio": 0.25}, {"stop_triangles": 10, "stop_ratio": 0.3}])
def test_a_stopped_object_has_the_levels_down_to_the_stop(quality, stop):
    positions, indices = brevane.read_off(MESH_DIR / "cow.off")
    with brevane.ProgressiveMesh(positions, indices, quality=quality) as whole, brevane.ProgressiveMesh(
        positions, indices, quality=quality, **stop
    ) as stopped:
        full = whole.triangle_count
        assert stopped.triangle_count == full
        at = max(stop.get("stop_triangles", 0), int(np.floor(np.float32(stop.get("stop_ratio", 0.0)) * full)))
        for target in [full, full // 2, at + 1, at]:
            a, b = whole.level(target, sources=True), stopped.level(target, sources=True)
            np.testing.assert_array_equal(canonical_rotation(a.indices), canonical_rotation(b.indices))
            np.testing.assert_array_equal(a.sources, b.sources)
            np.testing.assert_array_equal(a.tags, b.tags)
        coarsest = len(stopped.level(0).indices)
        assert at - 2 <= coarsest <= at
        assert len(whole.level(0).indices) < coarsest


@pytest.mark.parametrize(
    "arguments, message",
    [
        ({"stop_triangles": -1}, "stop_triangles"),
        ({"stop_triangles": 2**32}, "stop_triangles"),
        ({"stop_triangles": 1.5}, "stop_triangles"),
        ({"stop_ratio": 1.5}, "stop_ratio"),
        ({"stop_ratio": float("nan")}, "stop_ratio"),
        ({"stop_ratio": "0.5"}, "stop_ratio"),
    ],
)
def test_stop_arguments_outside_their_range_raise(arguments, message):
    positions, indices = bumpy_grid(4)
    with pytest.raises(ValueError, match=message):
        brevane.ProgressiveMesh(positions, indices, **arguments)
