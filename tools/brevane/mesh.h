// The tool's in-memory mesh: the per-vertex layout of mesh files (every
// attribute stored once per vertex) plus one tag per triangle, and the
// materials of a glTF or OBJ source, which its tags index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An image file a material uses, held as its bytes (PNG or JPEG).
struct Image {
    std::string bytes;
    std::string mimeType; // "image/png" or "image/jpeg"
};

struct TextureRef {
    int image = -1;   // index into Mesh::images, -1 for none
    int texCoord = 0; // the uv set it reads
    float scale = 1;  // normal scale or occlusion strength
    std::string transform; // a glTF source's KHR_texture_transform object (JSON), or empty
};

// A glTF metallic-roughness material; other sources map onto it.
struct Material {
    std::string name;
    float baseColor[4] = {1, 1, 1, 1};
    float metallic = 1, roughness = 1;
    float emissive[3] = {0, 0, 0};
    std::string alphaMode = "OPAQUE"; // or "MASK", "BLEND"
    float alphaCutoff = 0.5f;
    bool doubleSided = false;
    TextureRef baseColorTexture, metallicRoughnessTexture, normalTexture, occlusionTexture, emissiveTexture;
    // A glTF source's material extensions that are plain values (no texture
    // of their own), as JSON members: name -> object.
    std::vector<std::pair<std::string, std::string>> extensions;
};

struct Mesh {
    std::vector<float> positions;   // 3 per vertex
    std::vector<float> normals;     // 3 per vertex, or empty
    std::vector<float> uv;          // 2 per vertex, or empty
    std::vector<float> uv2;         // 2 per vertex, or empty
    std::vector<float> colors;      // 4 per vertex (RGBA), or empty
    std::vector<uint32_t> indices;  // 3 per triangle
    std::vector<int32_t> tags;      // 1 per triangle, always sized; meaningful when hasTags
    bool hasTags = false;
    // When not empty, tag t is materials[t] (every tag is an index into it).
    std::vector<Material> materials;
    std::vector<Image> images;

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
    // Per level, the smallest share of the screen's area the model covers at
    // which the level is shown (glTF's MSFT_screencoverage); may be empty.
    std::vector<float> coverage;
};

// Copies the vertices of `from` that `indices` use, in order of first use, and
// renumbers the triangles accordingly; materials and images come along.
Mesh CompactMesh(const Mesh& from, const std::vector<uint32_t>& indices, const std::vector<int32_t>& tags);

// Merges vertices whose position and attributes are bit-identical, keeping the
// first of each in file order. Readers that duplicate one vertex per corner
// (OBJ, STL) get their shared vertices back this way, without the tolerance
// of a fuzzy weld.
void JoinIdenticalVertices(Mesh& mesh);

// Strict numeric tag names used for groups and materials: "tag_<int>".
std::string TagName(int32_t tag);
bool ParseTagName(const std::string& name, int32_t& tag);
