// The exports' case format of the reproducers: a mesh with its per-corner
// attributes as plain text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/meshes.h"

// The exports' case format: "V T target hasTags hasNormals hasUv hasUv2
// hasColors", then 3V positions, 3T indices, and per flag set T tags, 9T
// normals, 6T uv, 6T uv2, 12T colours. Every level is checked, so the
// target is not kept.
inline bool ReadExportCase(const std::string& path, TestMesh& mesh) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    unsigned v = 0, t = 0, goal = 0, has[5] = {0, 0, 0, 0, 0};
    bool ok = std::fscanf(f, "%u %u %u %u %u %u %u %u", &v, &t, &goal, &has[0], &has[1], &has[2], &has[3],
                          &has[4]) == 8;
    mesh = TestMesh();
    auto floats = [&](std::vector<double>& to, size_t n) {
        for (size_t i = 0; ok && i < n; ++i) {
            float x;
            ok = std::fscanf(f, "%f", &x) == 1;
            to.push_back(x);
        }
    };
    std::vector<double> positions;
    floats(positions, 3 * static_cast<size_t>(v));
    for (size_t i = 0; ok && i < v; ++i) mesh.positions.push_back({positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]});
    mesh.indices.resize(3 * static_cast<size_t>(t));
    for (uint32_t& i : mesh.indices) ok = ok && std::fscanf(f, "%u", &i) == 1;
    if (has[0]) {
        mesh.tags.resize(t);
        for (int32_t& tag : mesh.tags) ok = ok && std::fscanf(f, "%d", &tag) == 1;
    }
    if (has[1]) floats(mesh.normals, 9 * static_cast<size_t>(t));
    if (has[2]) floats(mesh.uv, 6 * static_cast<size_t>(t));
    if (has[3]) floats(mesh.uv2, 6 * static_cast<size_t>(t));
    if (has[4]) floats(mesh.colors, 12 * static_cast<size_t>(t));
    std::fclose(f);
    return ok;
}
