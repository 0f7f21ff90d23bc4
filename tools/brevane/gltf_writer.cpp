// glTF 2.0 is written here rather than through assimp's exporter, which gives
// every mesh its own vertex data: the levels of a progressive mesh are
// triangle lists over one vertex set, and the file keeps it that way, with
// one accessor per vertex attribute shared by every primitive of every level.
//
// Each level is a mesh with one primitive per tag (its triangles with that
// tag, in level order) and a node of its own. Only level 0 is in the default
// scene; it lists the other levels in MSFT_lod, with screen-coverage hints,
// and every level is also the only node of a scene of its own. A tag is the
// index of a source material, written back with its images, or else a
// material named "tag_<n>", so that tags come back when the file is read.
// Texture v is stored flipped (1 - v), glTF's image-down convention, which
// assimp's reader flips back.
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "json.h"
#include "mesh_io.h"
#include "output_file.h"
#include "tool_error.h"

namespace {

struct Writer {
    std::string bin;
    std::vector<std::string> bufferViews, accessors;

    void Align() {
        while (bin.size() % 4) bin.push_back('\0');
    }

    size_t View(const void* data, size_t bytes, int target) {
        Align();
        const size_t offset = bin.size();
        bin.append(static_cast<const char*>(data), bytes);
        std::ostringstream view;
        view << "{\"buffer\":0,\"byteOffset\":" << offset << ",\"byteLength\":" << bytes;
        if (target) view << ",\"target\":" << target;
        view << "}";
        bufferViews.push_back(view.str());
        return bufferViews.size() - 1;
    }

    // Appends `count` elements of `width` values to the buffer and returns the
    // index of an accessor over them.
    template <typename T>
    size_t Add(const T* values, size_t count, unsigned width, const char* type, unsigned componentType,
               const std::string& extra, int target) {
        size_t view = View(values, count * width * sizeof(T), target);
        std::ostringstream acc;
        acc << "{\"bufferView\":" << view << ",\"componentType\":" << componentType << ",\"count\":" << count
            << ",\"type\":\"" << type << "\"" << extra << "}";
        accessors.push_back(acc.str());
        return accessors.size() - 1;
    }
};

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

// A file name as a relative uri: everything but unreserved characters is
// percent-encoded.
std::string UriOfName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(char(c));
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Floats(const float* values, int count) {
    std::vector<std::string> items;
    for (int k = 0; k < count; ++k) items.push_back(JsonFloat(values[k]));
    return JsonList(items);
}

const unsigned kFloat = 5126, kUnsignedInt = 5125;
const int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

// The materials, textures and images of the file, written in order of first
// use so that nothing unused is written.
struct MaterialTable {
    const Mesh& source;
    bool uvSets[2];
    std::map<int32_t, size_t> materialOf; // tag -> material index
    std::vector<std::string> materials;
    std::map<int, size_t> textureOf; // image -> texture index
    std::vector<int> images;         // source image of each written image

    size_t Of(int32_t tag) {
        auto found = materialOf.find(tag);
        if (found != materialOf.end()) return found->second;
        materialOf[tag] = materials.size();
        materials.push_back(Write(tag));
        return materials.size() - 1;
    }

    // ",\"key\":{\"index\":...}" for a texture whose image and uv set exist.
    std::string Texture(const char* key, const TextureRef& ref, const char* scaleKey) {
        if (ref.image < 0 || ref.image >= int(source.images.size()) || !uvSets[ref.texCoord]) return "";
        auto known = textureOf.emplace(ref.image, images.size());
        if (known.second) images.push_back(ref.image);
        std::string out = std::string(",\"") + key + "\":{\"index\":" + std::to_string(known.first->second);
        if (ref.texCoord) out += ",\"texCoord\":" + std::to_string(ref.texCoord);
        if (scaleKey && ref.scale != 1) out += std::string(",\"") + scaleKey + "\":" + JsonFloat(ref.scale);
        return out + "}";
    }

    std::string Write(int32_t tag) {
        if (source.materials.empty() || tag < 0 || size_t(tag) >= source.materials.size())
            return "{\"name\":" + JsonString(TagName(tag)) + "}";
        const Material& m = source.materials[size_t(tag)];
        std::string pbr = "\"baseColorFactor\":" + Floats(m.baseColor, 4) + ",\"metallicFactor\":" +
                          JsonFloat(m.metallic) + ",\"roughnessFactor\":" + JsonFloat(m.roughness) +
                          Texture("baseColorTexture", m.baseColorTexture, nullptr) +
                          Texture("metallicRoughnessTexture", m.metallicRoughnessTexture, nullptr);
        std::string out = "{\"name\":" + JsonString(m.name) + ",\"pbrMetallicRoughness\":{" + pbr + "}" +
                          Texture("normalTexture", m.normalTexture, "scale") +
                          Texture("occlusionTexture", m.occlusionTexture, "strength") +
                          Texture("emissiveTexture", m.emissiveTexture, nullptr);
        if (m.emissive[0] != 0 || m.emissive[1] != 0 || m.emissive[2] != 0)
            out += ",\"emissiveFactor\":" + Floats(m.emissive, 3);
        if (m.alphaMode != "OPAQUE") out += ",\"alphaMode\":" + JsonString(m.alphaMode);
        if (m.alphaMode == "MASK") out += ",\"alphaCutoff\":" + JsonFloat(m.alphaCutoff);
        if (m.doubleSided) out += ",\"doubleSided\":true";
        return out + "}";
    }
};

} // namespace

std::string CompanionPath(const std::string& gltfPath, const std::string& suffix) {
    std::string ext = ExtensionOf(gltfPath);
    return gltfPath.substr(0, gltfPath.size() - ext.size()) + suffix;
}

void WriteLevelsGltf(const MeshLevels& levels, const FileTarget& to, const WriteOptions& options) {
    const bool binary = options.binary, separate = options.separate && !binary;
    if (separate && !options.companions) throw ToolError("cannot write '" + to.shownAs + "': no room for its .bin");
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
    std::string bounds = ",\"min\":" + Floats(lo, 3) + ",\"max\":" + Floats(hi, 3);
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

    MaterialTable table{v, {!v.uv.empty(), !v.uv2.empty()}, {}, {}, {}, {}};
    const size_t n = levels.levels.size();
    std::vector<std::string> meshes, nodes, scenes;
    for (size_t l = 0; l < n; ++l) {
        const MeshLevels::Level& level = levels.levels[l];
        const size_t triangles = level.indices.size() / 3;
        // The triangles of each tag, in level order; tags in ascending order.
        std::map<int32_t, std::vector<uint32_t>> byTag;
        for (size_t t = 0; t < triangles; ++t) {
            std::vector<uint32_t>& list = byTag[v.hasTags ? level.tags[t] : 0];
            list.insert(list.end(), &level.indices[3 * t], &level.indices[3 * t] + 3);
        }
        std::vector<std::string> primitives;
        for (const auto& group : byTag) {
            size_t indices = w.Add(group.second.data(), group.second.size(), 1, "SCALAR", kUnsignedInt, "",
                                   kElementArrayBuffer);
            std::string primitive = "{\"attributes\":{" + attributes + "},\"indices\":" + std::to_string(indices) +
                                    ",\"mode\":4";
            if (v.hasTags) primitive += ",\"material\":" + std::to_string(table.Of(group.first));
            primitives.push_back(primitive + "}");
        }
        const std::string name = n == 1 ? "mesh" : "lod" + std::to_string(l);
        std::string node = "{\"name\":" + JsonString(name);
        if (!primitives.empty()) {
            node += ",\"mesh\":" + std::to_string(meshes.size());
            meshes.push_back("{\"name\":" + JsonString(name) + ",\"primitives\":" + JsonList(primitives) + "}");
        }
        if (l == 0 && n > 1) {
            std::vector<std::string> ids, coverage;
            for (size_t k = 1; k < n; ++k) ids.push_back(std::to_string(k));
            for (size_t k = 0; k < n; ++k)
                coverage.push_back(JsonFloat(k < levels.coverage.size() ? levels.coverage[k] : 0.0f));
            node += ",\"extensions\":{\"MSFT_lod\":{\"ids\":" + JsonList(ids) + "}},\"extras\":{\"MSFT_screencoverage\":" +
                    JsonList(coverage) + "}";
        }
        nodes.push_back(node + "}");
        scenes.push_back("{\"name\":" + JsonString(name) + ",\"nodes\":[" + std::to_string(l) + "]}");
    }

    // Images: in the binary buffer of a .glb, files beside a --separate
    // .gltf, data uris in a self-contained .gltf.
    std::vector<std::string> images, textures;
    for (size_t i = 0; i < table.images.size(); ++i) {
        const Image& image = v.images[size_t(table.images[i])];
        textures.push_back("{\"source\":" + std::to_string(i) + "}");
        if (binary) {
            size_t view = w.View(image.bytes.data(), image.bytes.size(), 0);
            images.push_back("{\"bufferView\":" + std::to_string(view) + ",\"mimeType\":" + JsonString(image.mimeType) + "}");
        } else if (separate) {
            std::string file = CompanionPath(to.shownAs, "_" + std::to_string(i) +
                                                             (image.mimeType == "image/png" ? ".png" : ".jpg"));
            FileTarget companion = options.companions->Reserve(file);
            FILE* out = OpenForWriting(companion);
            std::fwrite(image.bytes.data(), 1, image.bytes.size(), out);
            CloseWritten(out, companion);
            images.push_back("{\"uri\":" + JsonString(UriOfName(BaseName(file))) + "}");
        } else {
            images.push_back("{\"uri\":" + JsonString("data:" + image.mimeType + ";base64," + Base64(image.bytes)) + "}");
        }
    }
    w.Align();

    std::string buffer = "{\"byteLength\":" + std::to_string(w.bin.size());
    if (separate) {
        const std::string binPath = CompanionPath(to.shownAs, ".bin");
        FileTarget companion = options.companions->Reserve(binPath);
        FILE* out = OpenForWriting(companion);
        std::fwrite(w.bin.data(), 1, w.bin.size(), out);
        CloseWritten(out, companion);
        buffer += ",\"uri\":" + JsonString(UriOfName(BaseName(binPath)));
    } else if (!binary) {
        buffer += ",\"uri\":\"data:application/octet-stream;base64," + Base64(w.bin) + "\"";
    }
    buffer += "}";
    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"brevane\"}";
    if (n > 1) json += ",\"extensionsUsed\":[\"MSFT_lod\"]";
    json += ",\"scene\":0,\"scenes\":" + JsonList(scenes) + ",\"nodes\":" + JsonList(nodes);
    if (!meshes.empty()) json += ",\"meshes\":" + JsonList(meshes);
    if (!table.materials.empty()) json += ",\"materials\":" + JsonList(table.materials);
    if (!textures.empty()) json += ",\"textures\":" + JsonList(textures) + ",\"images\":" + JsonList(images);
    json += ",\"accessors\":" + JsonList(w.accessors) + ",\"bufferViews\":" + JsonList(w.bufferViews) +
            ",\"buffers\":[" + buffer + "]}";

    FILE* file = OpenForWriting(to);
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
    CloseWritten(file, to);
}
