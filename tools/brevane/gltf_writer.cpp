// glTF 2.0 is written here rather than through assimp's exporter, which gives
// every mesh its own vertex data: the levels of a progressive mesh are
// triangle lists over one vertex set, and the file keeps it that way, with
// one accessor per vertex attribute shared by the meshes of all levels.
//
// Each level is a mesh with one primitive per run of triangles with the same
// tag, using a material named "tag_<n>", so that tags and triangle order come
// back when the file is read. Texture v is stored flipped (1 - v), glTF's
// image-down convention, which assimp's reader flips back.
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "mesh_io.h"
#include "output_file.h"

namespace {

struct Writer {
    std::string bin;
    std::vector<std::string> bufferViews, accessors;

    void Align() {
        while (bin.size() % 4) bin.push_back('\0');
    }

    // Appends `count` elements of `width` values to the buffer and returns the
    // index of an accessor over them.
    template <typename T>
    size_t Add(const T* values, size_t count, unsigned width, const char* type, unsigned componentType,
               const std::string& extra, int target) {
        Align();
        const size_t offset = bin.size(), bytes = count * width * sizeof(T);
        bin.append(reinterpret_cast<const char*>(values), bytes);
        std::ostringstream view;
        view << "{\"buffer\":0,\"byteOffset\":" << offset << ",\"byteLength\":" << bytes << ",\"target\":" << target
             << "}";
        bufferViews.push_back(view.str());
        std::ostringstream acc;
        acc << "{\"bufferView\":" << bufferViews.size() - 1 << ",\"componentType\":" << componentType
            << ",\"count\":" << count << ",\"type\":\"" << type << "\"" << extra << "}";
        accessors.push_back(acc.str());
        return accessors.size() - 1;
    }
};

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", std::isfinite(v) ? v : 0.0f);
    return text;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

std::string Base64(const std::string& data) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        uint32_t chunk = uint32_t(uint8_t(data[i])) << 16;
        if (i + 1 < data.size()) chunk |= uint32_t(uint8_t(data[i + 1])) << 8;
        if (i + 2 < data.size()) chunk |= uint32_t(uint8_t(data[i + 2]));
        out.push_back(digits[(chunk >> 18) & 63]);
        out.push_back(digits[(chunk >> 12) & 63]);
        out.push_back(i + 1 < data.size() ? digits[(chunk >> 6) & 63] : '=');
        out.push_back(i + 2 < data.size() ? digits[chunk & 63] : '=');
    }
    return out;
}

const unsigned kFloat = 5126, kUnsignedInt = 5125;
const int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

} // namespace

void WriteLevelsGltf(const MeshLevels& levels, const std::string& path, bool binary) {
    const Mesh& v = levels.vertices;
    const size_t count = v.VertexCount();
    Writer w;

    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            float p = v.positions[3 * i + k];
            if (i == 0 || p < lo[k]) lo[k] = p;
            if (i == 0 || p > hi[k]) hi[k] = p;
        }
    std::string bounds = ",\"min\":[" + Number(lo[0]) + "," + Number(lo[1]) + "," + Number(lo[2]) + "],\"max\":[" +
                         Number(hi[0]) + "," + Number(hi[1]) + "," + Number(hi[2]) + "]";
    std::string attributes = "\"POSITION\":" + std::to_string(w.Add(v.positions.data(), count, 3, "VEC3", kFloat,
                                                                     bounds, kArrayBuffer));
    if (!v.normals.empty())
        attributes += ",\"NORMAL\":" + std::to_string(w.Add(v.normals.data(), count, 3, "VEC3", kFloat, "", kArrayBuffer));
    const std::vector<float>* uvs[2] = {&v.uv, &v.uv2};
    for (int set = 0; set < 2; ++set) {
        if (uvs[set]->empty()) continue;
        std::vector<float> flipped(*uvs[set]);
        for (size_t i = 1; i < flipped.size(); i += 2) flipped[i] = 1.0f - flipped[i];
        attributes += ",\"TEXCOORD_" + std::to_string(set) + "\":" +
                      std::to_string(w.Add(flipped.data(), count, 2, "VEC2", kFloat, "", kArrayBuffer));
    }
    if (!v.colors.empty())
        attributes += ",\"COLOR_0\":" + std::to_string(w.Add(v.colors.data(), count, 4, "VEC4", kFloat, "", kArrayBuffer));

    std::map<int32_t, size_t> materialOf;
    std::vector<std::string> meshes, nodes, nodeRefs;
    for (size_t l = 0; l < levels.levels.size(); ++l) {
        const MeshLevels::Level& level = levels.levels[l];
        const size_t triangles = level.indices.size() / 3;
        std::string primitives;
        for (size_t first = 0; first < triangles;) {
            size_t last = first + 1;
            while (v.hasTags && last < triangles && level.tags[last] == level.tags[first]) ++last;
            if (!v.hasTags) last = triangles;
            size_t indices = w.Add(&level.indices[3 * first], 3 * (last - first), 1, "SCALAR", kUnsignedInt, "",
                                   kElementArrayBuffer);
            if (!primitives.empty()) primitives += ",";
            primitives += "{\"attributes\":{" + attributes + "},\"indices\":" + std::to_string(indices) + ",\"mode\":4";
            if (v.hasTags) {
                auto m = materialOf.emplace(level.tags[first], materialOf.size());
                primitives += ",\"material\":" + std::to_string(m.first->second);
            }
            primitives += "}";
            first = last;
        }
        std::string name = levels.levels.size() == 1 ? "mesh" : "lod" + std::to_string(l);
        meshes.push_back("{\"name\":" + JsonString(name) + ",\"primitives\":[" + primitives + "]}");
        nodes.push_back("{\"name\":" + JsonString(name) + ",\"mesh\":" + std::to_string(l) + "}");
        nodeRefs.push_back(std::to_string(l));
    }
    std::vector<std::string> materials(materialOf.size());
    for (const auto& m : materialOf) materials[m.second] = "{\"name\":" + JsonString(TagName(m.first)) + "}";
    w.Align();

    auto join = [](const std::vector<std::string>& items) {
        std::string out;
        for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
        return out;
    };
    std::string buffer = "{\"byteLength\":" + std::to_string(w.bin.size());
    if (!binary) buffer += ",\"uri\":\"data:application/octet-stream;base64," + Base64(w.bin) + "\"";
    buffer += "}";
    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"brevane\"},\"scene\":0,\"scenes\":[{\"nodes\":[" +
                       join(nodeRefs) + "]}],\"nodes\":[" + join(nodes) + "],\"meshes\":[" + join(meshes) + "]";
    if (!materials.empty()) json += ",\"materials\":[" + join(materials) + "]";
    json += ",\"accessors\":[" + join(w.accessors) + "],\"bufferViews\":[" + join(w.bufferViews) + "],\"buffers\":[" +
            buffer + "]}";

    FILE* file = OpenForWriting(path);
    if (binary) {
        while (json.size() % 4) json.push_back(' ');
        auto word = [&](uint32_t x) { std::fwrite(&x, 4, 1, file); }; // glb is little-endian, as is x86
        word(0x46546C67);                                               // "glTF"
        word(2);
        word(uint32_t(12 + 8 + json.size() + 8 + w.bin.size()));
        word(uint32_t(json.size()));
        word(0x4E4F534A); // "JSON"
        std::fwrite(json.data(), 1, json.size(), file);
        word(uint32_t(w.bin.size()));
        word(0x004E4942); // "BIN\0"
        std::fwrite(w.bin.data(), 1, w.bin.size(), file);
    } else {
        std::fwrite(json.data(), 1, json.size(), file);
    }
    CloseWritten(file, path);
}
