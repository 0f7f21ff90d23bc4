"""Reading and writing triangle meshes in the OFF format: a line "OFF", the
vertex, face and edge counts, one "x y z" line per vertex and one
"n i0 i1 ... " line per face. "#" starts a comment."""

import numpy as np


def read_off(path):
    """Reads an OFF file; returns (positions, indices): (V, 3) float32 and
    (T, 3) uint32. Faces with more than three corners are split into a fan
    of triangles; anything after a face's corners (a colour) is ignored.
    Raises ValueError for a file that is not OFF."""
    with open(path, encoding="ascii") as file:
        lines = (line.split("#", 1)[0].split() for line in file)
        lines = [words for words in lines if words]
    if not lines or lines[0][0] != "OFF":
        raise ValueError(f"{path}: not an OFF file")
    try:
        # The counts may follow "OFF" on the same line.
        header = lines[0][1:] or lines[1]
        body = lines[1:] if lines[0][1:] else lines[2:]
        vertex_count, face_count = int(header[0]), int(header[1])
        positions = np.array([words[:3] for words in body[:vertex_count]], dtype=np.float64)
        if vertex_count == 0:
            positions = positions.reshape(0, 3)
        triangles = []
        for words in body[vertex_count : vertex_count + face_count]:
            corners = [int(word) for word in words[1 : 1 + int(words[0])]]
            triangles.extend((corners[0], corners[k], corners[k + 1]) for k in range(1, len(corners) - 1))
    except (IndexError, ValueError) as error:
        raise ValueError(f"{path}: malformed OFF file ({error})") from None
    if positions.shape != (vertex_count, 3) or len(body) < vertex_count + face_count:
        raise ValueError(f"{path}: fewer vertices or faces than its header says")
    indices = np.array(triangles, dtype=np.int64).reshape(-1, 3)
    if indices.size and (indices.min() < 0 or indices.max() >= vertex_count):
        raise ValueError(f"{path}: a face refers to a vertex that does not exist")
    # Parsed as doubles and rounded once, as a C reader with strtod does.
    return positions.astype(np.float32), indices.astype(np.uint32)


def write_off(path, positions, indices):
    """Writes positions (V, 3) and triangles (T, 3) as an OFF file. Floats are
    written with 9 significant digits, which reads back as the same float32."""
    positions = np.asarray(positions, dtype=np.float32).reshape(-1, 3)
    indices = np.asarray(indices).reshape(-1, 3)
    with open(path, "w", encoding="ascii") as file:
        file.write(f"OFF\n{len(positions)} {len(indices)} 0\n")
        np.savetxt(file, positions, fmt="%.9g")
        np.savetxt(file, np.hstack([np.full((len(indices), 1), 3), indices]), fmt="%d")
