"""progress=callable: the fraction done reaches the callable, a true result
cancels the creation with Cancelled, an exception in the callable comes back
as itself, and the levels do not depend on being watched."""

import numpy as np
import pytest

import brevane
from conftest import MESH_DIR, awaiting_progress, bumpy_grid


@pytest.mark.parametrize("quality", [False, True])
def test_watched_levels_are_the_unwatched_ones(quality):
    # quality=False with a callable goes through the options export with no
    # flags, which must give the faithful export's levels.
    positions, indices = brevane.read_off(MESH_DIR / "cow.off")
    with brevane.ProgressiveMesh(positions, indices, quality=quality, progress=lambda fraction: False) as watched, \
            brevane.ProgressiveMesh(positions, indices, quality=quality) as plain:
        for target in (0, watched.triangle_count // 10, watched.triangle_count // 2, watched.triangle_count):
            np.testing.assert_array_equal(watched.level(target).indices, plain.level(target).indices)


@awaiting_progress
def test_fractions_rise_from_zero_to_one():
    positions, indices = bumpy_grid(24)
    fractions = []
    with brevane.ProgressiveMesh(positions, indices, progress=fractions.append):
        pass
    assert len(fractions) > 1
    assert all(0.0 <= f <= 1.0 for f in fractions) and fractions == sorted(fractions)


@awaiting_progress
@pytest.mark.parametrize("cancel_at", [0.0, 0.5])
def test_a_true_result_cancels_with_cancelled(cancel_at):
    positions, indices = bumpy_grid(24)
    seen = []

    def progress(fraction):
        seen.append(fraction)
        return fraction >= cancel_at

    with pytest.raises(brevane.Cancelled, match="cancelled"):
        brevane.ProgressiveMesh(positions, indices, progress=progress)
    assert seen[-1] >= cancel_at and seen[-1] < 1.0
    # Nothing is left half made: the next creation works.
    with brevane.ProgressiveMesh(positions, indices) as pm:
        assert pm.triangle_count == len(indices)


@awaiting_progress
def test_an_exception_in_the_callable_cancels_and_comes_back():
    positions, indices = bumpy_grid(8)

    def progress(fraction):
        raise KeyError("from the callable")

    with pytest.raises(KeyError, match="from the callable"):
        brevane.ProgressiveMesh(positions, indices, progress=progress, quality=False)


def test_progress_must_be_callable(no_library_calls):
    positions, indices = bumpy_grid(2)
    with pytest.raises(ValueError, match="progress: expected a callable"):
        brevane.ProgressiveMesh(positions, indices, progress=0.5)
