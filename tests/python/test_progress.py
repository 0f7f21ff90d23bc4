"""progress=callable: the fraction done reaches the callable, a true result
cancels the creation with Cancelled, an exception in the callable comes back
as itself, and the levels do not depend on being watched."""

import numpy as np
import pytest

import brevane
from conftest import MESH_DIR, bumpy_grid


@pytest.mark.parametrize("quality", [False, True])
def test_watched_levels_are_the_unwatched_ones(quality):
    # quality=False with a callable goes through the options export with no
    # flags, which must give the faithful export's levels.
    positions, indices = brevane.read_off(MESH_DIR / "cow.off")
    with brevane.ProgressiveMesh(positions, indices, quality=quality, progress=lambda fraction: False) as watched, \
            brevane.ProgressiveMesh(positions, indices, quality=quality) as plain:
        for target in (0, watched.triangle_count // 10, watched.triangle_count // 2, watched.triangle_count):
            np.testing.assert_array_equal(watched.level(target).indices, plain.level(target).indices)


def test_fractions_rise_from_zero_to_one():
    positions, indices = bumpy_grid(24)
    fractions = []
    with brevane.ProgressiveMesh(positions, indices, progress=fractions.append):
        pass
    assert len(fractions) > 2 and fractions[0] == 0.0 and fractions[-1] == 1.0
    assert fractions == sorted(fractions)


@pytest.mark.parametrize("cancel_at", [0.0, 0.5, 1.0])
def test_a_true_result_cancels_with_cancelled(cancel_at):
    positions, indices = bumpy_grid(24)
    seen = []

    # At 1.0 the last call cancels, when the object is already complete.
    def progress(fraction):
        seen.append(fraction)
        return fraction >= cancel_at

    with pytest.raises(brevane.Cancelled, match="cancelled"):
        brevane.ProgressiveMesh(positions, indices, progress=progress)
    # The creation stopped at the first fraction the callable refused.
    assert seen[-1] >= cancel_at and all(fraction < cancel_at for fraction in seen[:-1])
    # Nothing is left half made: the next creation works.
    with brevane.ProgressiveMesh(positions, indices) as pm:
        assert pm.triangle_count == len(indices)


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
