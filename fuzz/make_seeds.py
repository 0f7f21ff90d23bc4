#!/usr/bin/env python3
"""Writes the hand-made seed inputs of fuzz/corpus in the byte format that
fuzz_mesh.h decodes. Inputs found by fuzzing are added beside them by hand.
    python3 fuzz/make_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
NAN, NEG_NAN, SNAN, INF, NEG_INF, FLT_MAX = 224, 225, 226, 227, 228, 229
DENORMAL, HUGE = 231, 236


def u16(x):
    return struct.pack('<H', x)


def lattice(x):
    """Coordinate byte of the lattice value x (a multiple of 0.125 below 4)."""
    return bytes([int(round(x * 8))])


def near(x):
    """x + 4e-7: welds with x."""
    return bytes([96 + int(round(x * 8))])


def raw(f):
    return bytes([144]) + struct.pack('<f', f)


def soup(flags, points, triangles, edits=b'', tags=0x41):
    out = bytes([flags, 0]) + u16(len(points)) + u16(len(triangles))
    for p in points:
        out += b''.join(c if isinstance(c, bytes) else lattice(c) for c in p)
    for t in triangles:
        out += b''.join(i if isinstance(i, bytes) else u16(i) for i in t)
    return out + bytes([len(edits) and edits[0]]) + edits[1:] + bytes([tags])


def grid(flags, kind, w, h, diagonals=0, edits=b'', tags=0x41):
    return bytes([flags, kind, w, h, diagonals]) + (edits or b'\0') + bytes([tags])


def edit_list(*ops):
    return bytes([len(ops)]) + b''.join(ops)


CUBE = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
CUBE_FACES = [(0, 2, 1), (0, 3, 2), (4, 5, 6), (4, 6, 7), (0, 1, 5), (0, 5, 4),
              (1, 2, 6), (1, 6, 5), (2, 3, 7), (2, 7, 6), (3, 0, 4), (3, 4, 7)]
CUBE_CORNERS = [CUBE[v] for f in CUBE_FACES for v in f]
CUBE_SOUP = [(3 * t, 3 * t + 1, 3 * t + 2) for t in range(12)]
ALL = 0x1f

meshes = {
    'empty': soup(0, [], []),
    'cube_soup_all_attributes': soup(ALL, CUBE_CORNERS, CUBE_SOUP),
    'cube_indexed': soup(1, CUBE, CUBE_FACES),
    'perpendicular_pair': soup(0, [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 0), (1, 0, 0), (0, 0, 1)],
                               [(0, 1, 2), (3, 4, 5)]),
    'back_to_back_pair': soup(0, [(0, 0, 0), (1, 0, 0), (0, 1, 0)] * 2, [(0, 1, 2), (3, 5, 4)]),
    'near_duplicate_corners': soup(4, [(0, 0, 0), (1, 0, 0), (0, 1, 0), (near(0), 0, 0), (1, 1, 0), (0, near(1), 0)],
                                   [(0, 1, 2), (3, 4, 5), (1, 4, 2)]),
    'fin_three_faces_one_edge': soup(1, [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 1, 1)],
                                     [(0, 1, 2), (1, 0, 3), (0, 1, 4)]),
    'bowtie_vertex': soup(0, [(1, 1, 0), (0, 0, 0), (2, 0, 0), (0, 2, 0), (2, 2, 0)], [(0, 1, 2), (0, 4, 3)]),
    'special_coordinates': soup(ALL, [(bytes([NAN]), 0, 0), (bytes([INF]), 1, 0), (bytes([FLT_MAX]), 0, 1),
                                      (bytes([DENORMAL]), bytes([NEG_INF]), 0), (raw(1e-30), 1, 1), (0, 0, 0),
                                      (1, 0, 0), (0, 1, 0)],
                                [(0, 1, 2), (2, 3, 4), (5, 6, 7), (5, 0, 6), (7, 6, 5)]),
    'zero_area_and_duplicates': soup(1, [(0, 0, 0), (1, 0, 0), (2, 0, 0), (0, 1, 0)],
                                     [(0, 1, 2), (0, 0, 1), (0, 1, 3), (0, 1, 3), (3, 1, 0)]),
    'grid_open_all_attributes': grid(ALL, 1, 7, 5, 0x21),
    'cylinder_uv_seam': grid(0x05, 2, 9, 3),
    'torus_tags_normals': grid(0x03, 3, 9, 5, 0x41, tags=0x63),
    'grid_edited': grid(0x1f, 1, 5, 5, 0, edit_list(
        bytes([0]) + u16(7) + bytes([2]) + lattice(1),            # lift a vertex
        bytes([5 + 0x40]) + u16(3) + u16(4),                      # vertex next to a neighbour
        bytes([2 + 0x80]) + u16(1) + u16(9),                      # reversed duplicate
        bytes([3]) + u16(20),                                     # flip
        bytes([4]) + u16(2) + bytes([1]) + bytes([NAN]),          # NaN texture coordinate
        bytes([1]) + u16(11) + bytes([0]) + u16(0))),             # rewire a corner
}

cleanup_only = {
    'null_positions': soup(6 << 5, [(0, 0, 0), (1, 0, 0), (0, 1, 0)], [(0, 1, 2)]),
    'null_indices_with_attributes': soup((7 << 5) | ALL, [(0, 0, 0), (1, 0, 0), (0, 1, 0)], [(0, 1, 2)]),
    'indices_out_of_range': soup(ALL, [(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0)],
                                 [(0, 1, 2), (0, 1, u16(0xfff0)), (u16(0xfff2), 1, 2), (1, 3, 2),
                                  (u16(0xfff4), u16(0xfff5), 0)]),
    'no_vertices_some_triangles': soup(0, [], [(0, 0, 0), (1, 2, 3)]),
    # After the mesh: a failure mode for the allocation hook (fuzz_mesh.h),
    # then the fit's size and offset.
    'cube_soup_refused_request': soup(ALL, CUBE_CORNERS, CUBE_SOUP) + bytes([1]) + u16(9),
    'grid_under_budget': grid(ALL, 1, 9, 7) + bytes([200]) + struct.pack('<I', 30000),
    'grid_fitted': grid(0x01, 1, 4, 3) + bytes([0]) + lattice(3) + lattice(0.5) + lattice(1) + lattice(2),
}

# Creation also takes null arrays with counts (an empty object) and grids
# beyond 2048 faces; after the mesh, a failure mode for creation, the level
# exports and the lift.
progressive_only = {
    'null_positions_grid': grid((6 << 5) | ALL, 1, 4, 4),
    'null_indices_torus': grid((7 << 5) | 0x03, 3, 6, 5),
    'grid_above_2048_faces': grid(ALL, 1, 52, 40, 0x21),
    'torus_refused_request': grid(ALL, 3, 8, 6) + bytes([1]) + u16(61),
    'cylinder_level_request_refused': grid(ALL, 2, 9, 4) + bytes([1]) + u16(0x3001),
    'grid_under_budget': grid(ALL, 1, 9, 7) + bytes([200]) + struct.pack('<I', 60000),
}


def script(*steps, quality=False):
    """Progressive prefix: step count (plus 8 for the quality mode), then
    (kind, 16-bit target) per step."""
    return bytes([len(steps) | (8 if quality else 0)]) + b''.join(bytes([k]) + u16(t) for k, t in steps)


SCRIPTS = [
    script((0, 0x4000 | 128), (1, 0xc000), (2, 0x4000 | 40), (3, 0x4000 | 200), (0, 0xc004)),
    script((3, 0x8003), (0, 0xc001), (0, 0xc006), (2, 0xc005)),
]


def write(folder, name, data):
    with open(os.path.join(HERE, 'corpus', folder, name), 'wb') as f:
        f.write(data)


for name, data in meshes.items():
    write('cleanup', name, data)
for name, data in cleanup_only.items():
    write('cleanup', name, data)
for i, (name, data) in enumerate(list(meshes.items()) + list(progressive_only.items())):
    write('progressive', name, SCRIPTS[i % len(SCRIPTS)] + data)
# The quality mode on meshes with seams, borders, special values and edits.
QUALITY_SCRIPT = script((0, 0x4000 | 128), (2, 0x4000 | 40), (3, 0x8003), (0, 0xc004), quality=True)
for name in ('cube_soup_all_attributes', 'grid_open_all_attributes', 'cylinder_uv_seam', 'torus_tags_normals',
             'grid_edited', 'special_coordinates', 'back_to_back_pair'):
    write('progressive', name + '_quality', QUALITY_SCRIPT + meshes[name])

# The reproducers of levels that repeated a vertex index (positions and
# indices are enough), from the fixtures of tests/progressive/repeated_index.
REPRO = os.path.join(HERE, '..', 'tests', 'progressive', 'repeated_index')


def coordinate(x):
    return lattice(x) if x * 8 == int(x * 8) and 0 <= x < 4 else raw(x)


def repro_soup(values, vertices, triangles):
    points = [tuple(coordinate(c) for c in values[3 * i:3 * i + 3]) for i in range(vertices)]
    return soup(0, points, [tuple(int(i) for i in triangles[3 * t:3 * t + 3]) for t in range(len(triangles) // 3)])


def read_repro(name):
    words = open(os.path.join(REPRO, name)).read().split()
    if words[0] == 'OFF':
        v, t = int(words[1]), int(words[2])
        rows = words[4 + 3 * v:]
        triangles = [rows[4 * k + j] for k in range(t) for j in (1, 2, 3)]
        return repro_soup([float(x) for x in words[4:4 + 3 * v]], v, triangles)
    v, t = int(words[0]), int(words[1])
    values = words[8:]
    return repro_soup([float(x) for x in values[:3 * v]], v, values[3 * v:3 * v + 3 * t])


for name in ('degen_level.off', 'levels_case1.txt', 'levels_case2.txt'):
    stem = 'repeated_index_' + name.split('.')[0]
    write('progressive', stem, SCRIPTS[0] + read_repro(name))
    write('progressive', stem + '_quality', QUALITY_SCRIPT + read_repro(name))

