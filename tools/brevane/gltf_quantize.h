// The vertex attributes of a glTF file as stored: plain floats, or quantised
// as KHR_mesh_quantization allows (positions as 14-bit integers on a grid the
// nodes' translation and scale undo, normals as 8-bit signed normalised,
// texture coordinates on a 12-bit grid held as 16-bit unsigned normalised,
// colours as 8-bit unsigned normalised).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh.h"

struct AttributeStream {
    std::string name;        // "POSITION", "NORMAL", "TEXCOORD_0", ...
    std::string bytes;       // count * stride
    unsigned stride = 0;     // bytes per vertex, a multiple of 4
    unsigned componentType = 0;
    const char* type = "";   // "VEC2", "VEC3", "VEC4"
    bool normalized = false;
    const char* filter = nullptr; // the EXT_meshopt_compression filter the bytes were made for
    std::vector<double> values;   // POSITION only: the stored numbers, 3 per vertex, for the bounds
};

// Undoes the position grid: position = translation + scale * stored value.
struct PositionGrid {
    float translation[3] = {0, 0, 0};
    float scale = 1;
};

// Texture v is stored flipped (1 - v), glTF's image-down convention.
std::vector<AttributeStream> FloatStreams(const Mesh& vertices);
// `octahedral`: normals as 4 bytes of meshopt's octahedral filter, for a
// compressed file; else as three signed bytes and a pad.
std::vector<AttributeStream> QuantizedStreams(const Mesh& vertices, bool octahedral, PositionGrid& grid);
