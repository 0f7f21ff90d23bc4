#!/usr/bin/env python3
"""Writes the noisy cube sphere of bench_peer_comparison as a positions-only OBJ.

The six faces of a cube, each an n x n grid of quads cut into two triangles
(12 n^2 triangles), every vertex projected onto the unit sphere and moved
along its radius by a uniform amount in [-amplitude, amplitude] drawn from a
hash of its lattice point. The positions are the same floats, and the
vertices and triangles come in the same order, as MakeNoisySphere in
bench/peer_comparison.cpp makes them, so the file is the same on every run.

Usage: write_noisy_sphere.py OUT.obj [--n 289] [--amplitude 0.001]
(n = 289 gives 1,002,252 triangles).
"""
import argparse
import math
import struct

MASK = (1 << 64) - 1


def split_mix(x):
    x = (x + 0x9E3779B97F4A7C15) & MASK
    x = ((x ^ (x >> 30)) * 0xBF58476D1CE4E5B9) & MASK
    x = ((x ^ (x >> 27)) * 0x94D049BB133111EB) & MASK
    return x ^ (x >> 31)


def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def noisy_sphere(n, amplitude):
    positions = []
    index_of = {}
    triangles = []

    def vertex(x, y, z):
        key = (x << 42) | (y << 21) | z
        found = index_of.get(key)
        if found is not None:
            return found
        px, py, pz = x - n, y - n, z - n
        length = math.sqrt(px * px + py * py + pz * pz)
        noise = (split_mix(key) >> 11) * (1.0 / 9007199254740992.0)
        radius = 1.0 + amplitude * (2.0 * noise - 1.0)
        index = len(positions)
        positions.append((single(px / length * radius), single(py / length * radius), single(pz / length * radius)))
        index_of[key] = index
        return index

    top = 2 * n
    for axis in range(3):
        for side in (0, top):
            outward = side == top
            for i in range(n):
                for j in range(n):
                    a = (2 * i, 2 * i + 2, 2 * i + 2, 2 * i)
                    b = (2 * j, 2 * j, 2 * j + 2, 2 * j + 2)
                    q = []
                    for k in range(4):
                        c = [0, 0, 0]
                        c[axis] = side
                        c[(axis + 1) % 3] = a[k]
                        c[(axis + 2) % 3] = b[k]
                        q.append(vertex(*c))
                    if outward:
                        triangles.append((q[0], q[1], q[2]))
                        triangles.append((q[0], q[2], q[3]))
                    else:
                        triangles.append((q[0], q[2], q[1]))
                        triangles.append((q[0], q[3], q[2]))
    return positions, triangles


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--n", type=int, default=289)
    parser.add_argument("--amplitude", type=float, default=0.001)
    args = parser.parse_args()
    if args.n < 1 or args.n > 100000:
        parser.error("--n must be between 1 and 100000")
    positions, triangles = noisy_sphere(args.n, args.amplitude)
    with open(args.out, "w", encoding="ascii") as out:
        out.write("# noisy cube sphere, n = %d, amplitude %g\n" % (args.n, args.amplitude))
        out.writelines("v %.9g %.9g %.9g\n" % p for p in positions)
        out.writelines("f %d %d %d\n" % (a + 1, b + 1, c + 1) for a, b, c in triangles)


if __name__ == "__main__":
    main()
