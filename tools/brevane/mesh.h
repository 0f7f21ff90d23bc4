// The tool's in-memory mesh: the per-vertex layout of mesh files (every
// attribute stored once per vertex) plus one tag per triangle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Mesh {
    std::vector<float> positions;   // 3 per vertex
    std::vector<float> normals;     // 3 per vertex, or empty
    std::vector<float> uv;          // 2 per vertex, or empty
    std::vector<float> uv2;         // 2 per vertex, or empty
    std::vector<float> colors;      // 4 per vertex (RGBA), or empty
    std::vector<uint32_t> indices;  // 3 per triangle
    std::vector<int32_t> tags;      // 1 per triangle, always sized; meaningful when hasTags
    bool hasTags = false;

    uint32_t VertexCount() const { return static_cast<uint32_t>(positions.size() / 3); }
    uint32_t TriangleCount() const { return static_cast<uint32_t>(indices.size() / 3); }
};

// The same vertices with several triangle lists: the levels of detail of one
// progressive mesh, which all index one shared vertex buffer.
struct MeshLevels {
    Mesh vertices;                  // attributes; indices and tags unused
    struct Level {
        std::vector<uint32_t> indices;
        std::vector<int32_t> tags;
    };
    std::vector<Level> levels;
};

// Copies the vertices of `from` that `indices` use, in order of first use, and
// renumbers the triangles accordingly.
Mesh CompactMesh(const Mesh& from, const std::vector<uint32_t>& indices, const std::vector<int32_t>& tags);

// Merges vertices whose position and attributes are bit-identical, keeping the
// first of each in file order. Readers that duplicate one vertex per corner
// (OBJ, STL) get their shared vertices back this way, without the tolerance
// of a fuzzy weld.
void JoinIdenticalVertices(Mesh& mesh);

// Strict numeric tag names used for groups and materials: "tag_<int>".
std::string TagName(int32_t tag);
bool ParseTagName(const std::string& name, int32_t& tag);
