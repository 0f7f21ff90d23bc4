#include <cmath>

#include "commands.h"

Mesh MakeBuiltinTorus() {
    // 48 x 24 quads: 2304 triangles, small enough to simplify in a blink.
    const uint32_t rings = 48, segments = 24;
    const double pi = 3.14159265358979323846, R = 1.0, r = 0.4;
    Mesh m;
    // (rings + 1) x (segments + 1) vertices: the last row and column repeat the
    // first in position with u or v = 1, which makes the texture seam.
    for (uint32_t i = 0; i <= rings; ++i) {
        for (uint32_t j = 0; j <= segments; ++j) {
            double a = 2 * pi * (i % rings) / rings, b = 2 * pi * (j % segments) / segments;
            m.positions.push_back(float((R + r * std::cos(b)) * std::cos(a)));
            m.positions.push_back(float((R + r * std::cos(b)) * std::sin(a)));
            m.positions.push_back(float(r * std::sin(b)));
            m.uv.push_back(float(i) / rings);
            m.uv.push_back(float(j) / segments);
        }
    }
    auto vertex = [&](uint32_t i, uint32_t j) { return i * (segments + 1) + j; };
    for (uint32_t i = 0; i < rings; ++i) {
        for (uint32_t j = 0; j < segments; ++j) {
            uint32_t a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1), d = vertex(i, j + 1);
            m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
            int32_t tag = i < rings / 2 ? 1 : 2;
            m.tags.insert(m.tags.end(), {tag, tag});
        }
    }
    m.hasTags = true;
    return m;
}
