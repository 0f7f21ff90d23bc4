"""Attributes reach the library in its per-corner layout, and cleanup hands
back each output triangle's tag and corners from its source triangle."""

import numpy as np

import brevane
from conftest import bumpy_grid


def vertex_attributes(positions):
    """Attributes that are functions of the position; unit normals."""
    x, y, z = positions.T
    normals = np.stack([x / 16, y / 16, np.ones_like(x)], axis=1)
    return {
        "normals": normals / np.linalg.norm(normals, axis=1, keepdims=True),
        "uv": positions[:, :2] / 16,
        "uv2": positions[:, 1::-1] / 8,
        "colors": np.stack([x / 16, y / 16, z, np.ones_like(x)], axis=1),
    }


def test_per_vertex_attributes_follow_their_vertices():
    positions, indices = bumpy_grid(8)
    attributes = vertex_attributes(positions)
    with brevane.ProgressiveMesh(positions, indices, **attributes) as pm:
        geometry = pm.geometry()
    # Every wedge carries the attributes of the vertex whose position it has
    # (normals up to the rounding of their merge).
    for name, values in vertex_attributes(geometry.positions).items():
        np.testing.assert_allclose(getattr(geometry, name), values, rtol=1e-6, err_msg=name)
    # Equal values at every corner of a vertex: one wedge per vertex.
    assert len(geometry.positions) == len(positions)


def test_per_corner_attributes_keep_their_seam():
    positions, indices = bumpy_grid(8)
    uv = vertex_attributes(positions)["uv"][indices]  # (T, 3, 2)
    # Triangles right of column 4 get their own texture island: a seam.
    right = positions[indices].min(axis=1)[:, 0] >= 4
    uv[right] += 0.5
    with brevane.ProgressiveMesh(positions, indices, uv=uv) as pm:
        geometry = pm.geometry()
        assert pm.geometry().normals is None
    # The 9 vertices on the seam column get a second wedge.
    assert len(geometry.positions) == len(positions) + 9
    # Full-detail triangle t is input triangle t, its corners possibly
    # rotated: each corner has the uv of the input corner at its position.
    given, got = positions[indices], geometry.positions[geometry.indices]
    same = np.all(got[:, :, None, :] == given[:, None, :, :], axis=-1)  # (T, out corner, in corner)
    assert np.all(same.sum(axis=2) == 1)
    np.testing.assert_array_equal(geometry.uv[geometry.indices], uv[np.nonzero(same)[0], np.nonzero(same)[2]].reshape(uv.shape))


def test_cleanup_welds_removes_and_carries_tags_and_corners():
    # A cube of 12 triangles, each with its own three vertices, and one
    # degenerate triangle in front: 8 vertices and 12 triangles remain.
    corners = np.array([[x, y, z] for x in (0, 1) for y in (0, 1) for z in (0, 1)], np.float32)
    quads = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    cube = [(a, b, c) for a, b, c, d in quads] + [(a, c, d) for a, b, c, d in quads]
    soup = np.concatenate([corners[[0, 0, 1]], corners[np.array(cube).ravel()]])
    indices = np.arange(len(soup)).reshape(-1, 3)
    tags = np.arange(len(indices), dtype=np.int32) * 10
    uv = vertex_attributes(soup)["uv"]
    kept = (soup.copy(), indices.copy(), tags.copy(), uv.copy())

    cleaned = brevane.cleanup(soup, indices, uv=uv, tags=tags)
    assert cleaned.positions.shape == (8, 3) and cleaned.indices.shape == (12, 3)
    np.testing.assert_array_equal(cleaned.removed, [0])
    np.testing.assert_array_equal(np.sort(cleaned.sources), np.arange(1, 13))
    np.testing.assert_array_equal(cleaned.tags, tags[cleaned.sources])
    # Each corner's uv is still the one of the position it sits at.
    np.testing.assert_array_equal(cleaned.uv, vertex_attributes(cleaned.positions)["uv"][cleaned.indices])
    assert cleaned.normals is None and cleaned.colors is None
    # The caller's arrays are untouched.
    for before, after in zip(kept, (soup, indices, tags, uv)):
        np.testing.assert_array_equal(before, after)


def test_fit_into_cube_returns_new_positions():
    positions = np.array([[0, 0, 0], [2, 4, 6]], np.float32)
    fitted = brevane.fit_into_cube(positions, 1.0, offset=(1, 1, 1))
    np.testing.assert_allclose(fitted, [[0, -1 / 12, -1 / 6], [1 / 6, 1 / 4, 1 / 3]], rtol=1e-6)
    np.testing.assert_array_equal(positions, [[0, 0, 0], [2, 4, 6]])


def test_self_check_runs_every_check():
    results = brevane.self_check()
    assert len(results) == 17 and all(results.values()), results
