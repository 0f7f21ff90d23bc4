// glTF 2.0 is written here rather than through assimp's exporter, which gives
// every mesh its own vertex data: the levels of a progressive mesh are
// triangle lists over one vertex set, and the file keeps it that way. The
// vertices are in progressive order (vertex_order.h): each vertex attribute
// is one buffer view, and each level has accessors over the prefix of it
// that the level uses, so the coarse levels can be read first.
//
// Each level is a mesh with one primitive per tag (its triangles with that
// tag, in vertex-cache order; 16-bit indices when the level's prefix allows)
// and a node of its own. Only level 0 is in the default scene; it lists the
// other levels in MSFT_lod, with screen-coverage hints, and every level is
// also the only node of a scene of its own. A tag is the index of a source
// material, written back with its images, or else a material named
// "tag_<n>", so that tags come back when the file is read. Texture v is
// stored flipped (1 - v), glTF's image-down convention, which assimp's
// reader flips back.
//
// With quantize the attributes are stored as KHR_mesh_quantization allows
// (gltf_quantize.h) and every level's node carries the position grid's
// translation and scale. With compress the vertex and index views are
// encoded as EXT_meshopt_compression: the encoded bytes in buffer 0 (with
// the images), and the views' plain layout in a fallback buffer 1 without
// data, which is why the extension is then required.
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "gltf_file.h"
#include "gltf_meshopt.h"
#include "gltf_quantize.h"
#include "json.h"
#include "mesh_io.h"
#include "output_file.h"
#include "tool_error.h"
#include "vertex_order.h"

namespace {

const unsigned kUnsignedShort = 5123, kUnsignedInt = 5125;
const int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

struct Writer {
    bool compress = false;
    std::string bin;          // buffer 0
    size_t fallbackBytes = 0; // buffer 1's length, when compressed
    std::vector<std::string> bufferViews, accessors;

    void Align() {
        while (bin.size() % 4) bin.push_back('\0');
    }

    // A view of bytes stored as they are (images, and everything when not
    // compressed).
    size_t View(const void* data, size_t bytes, int target, unsigned stride = 0) {
        Align();
        const size_t offset = bin.size();
        bin.append(static_cast<const char*>(data), bytes);
        std::ostringstream view;
        view << "{\"buffer\":0,\"byteOffset\":" << offset << ",\"byteLength\":" << bytes;
        if (stride) view << ",\"byteStride\":" << stride;
        if (target) view << ",\"target\":" << target;
        view << "}";
        bufferViews.push_back(view.str());
        return bufferViews.size() - 1;
    }

    // A view of `count` elements of `stride` bytes; when compressed, `encoded`
    // is what buffer 0 holds for it and the plain bytes only take room in the
    // fallback buffer.
    size_t Geometry(const std::string& plain, size_t count, unsigned stride, int target, const char* mode,
                    const char* filter, const std::string& encoded) {
        if (!compress) return View(plain.data(), plain.size(), target, target == kArrayBuffer ? stride : 0);
        Align();
        const size_t offset = bin.size();
        bin += encoded;
        fallbackBytes = (fallbackBytes + 3) / 4 * 4;
        std::ostringstream view;
        view << "{\"buffer\":1,\"byteOffset\":" << fallbackBytes << ",\"byteLength\":" << plain.size();
        if (target == kArrayBuffer) view << ",\"byteStride\":" << stride;
        view << ",\"target\":" << target << ",\"extensions\":{\"EXT_meshopt_compression\":{\"buffer\":0,\"byteOffset\":"
             << offset << ",\"byteLength\":" << encoded.size() << ",\"byteStride\":" << stride
             << ",\"mode\":\"" << mode << "\",\"count\":" << count;
        if (filter) view << ",\"filter\":\"" << filter << "\"";
        view << "}}}";
        fallbackBytes += plain.size();
        bufferViews.push_back(view.str());
        return bufferViews.size() - 1;
    }

    size_t Accessor(size_t view, unsigned componentType, size_t count, const char* type, bool normalized,
                    const std::string& extra) {
        std::ostringstream acc;
        acc << "{\"bufferView\":" << view << ",\"componentType\":" << componentType << ",\"count\":" << count
            << ",\"type\":\"" << type << "\"" << (normalized ? ",\"normalized\":true" : "") << extra << "}";
        accessors.push_back(acc.str());
        return accessors.size() - 1;
    }

    // The indices of one primitive, 16-bit when every index fits below the
    // 16-bit restart value.
    size_t Indices(const std::vector<uint32_t>& indices, uint32_t vertexCount) {
        const bool narrow = vertexCount <= 65535;
        std::string plain;
        if (narrow) {
            std::vector<uint16_t> shorts(indices.begin(), indices.end());
            plain.assign(reinterpret_cast<const char*>(shorts.data()), shorts.size() * 2);
        } else {
            plain.assign(reinterpret_cast<const char*>(indices.data()), indices.size() * 4);
        }
        size_t view = Geometry(plain, indices.size(), narrow ? 2 : 4, kElementArrayBuffer, "TRIANGLES", nullptr,
                               compress ? EncodeMeshoptTriangles(indices, vertexCount) : std::string());
        return Accessor(view, narrow ? kUnsignedShort : kUnsignedInt, indices.size(), "SCALAR", false, "");
    }
};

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


// The materials, textures and images of the file, written in order of first
// use so that nothing unused is written.
struct MaterialTable {
    const Mesh& source;
    bool uvSets[2];
    std::map<int32_t, size_t> materialOf; // tag -> material index
    std::vector<std::string> materials;
    std::map<int, size_t> textureOf; // image -> texture index
    std::vector<int> images;         // source image of each written image
    std::set<std::string> extensions; // the extensions the written materials use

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
        if (!ref.transform.empty()) {
            out += ",\"extensions\":{\"KHR_texture_transform\":" + ref.transform + "}";
            extensions.insert("KHR_texture_transform");
        }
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
        if (!m.extensions.empty()) {
            std::vector<std::string> members;
            for (const auto& extension : m.extensions) {
                members.push_back(JsonString(extension.first) + ":" + extension.second);
                extensions.insert(extension.first);
            }
            std::string list = JsonList(members);
            out += ",\"extensions\":{" + list.substr(1, list.size() - 2) + "}";
        }
        return out + "}";
    }
};

// ",\"min\":[..],\"max\":[..]" of the first `count` positions of `values`
// (3 per vertex), as the accessor stores them.
std::string PositionBounds(const std::vector<double>& values, size_t count) {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            float p = float(values[3 * i + k]);
            if (i == 0 || p < lo[k]) lo[k] = p;
            if (i == 0 || p > hi[k]) hi[k] = p;
        }
    return ",\"min\":" + Floats(lo, 3) + ",\"max\":" + Floats(hi, 3);
}

} // namespace

std::string CompanionPath(const std::string& gltfPath, const std::string& suffix) {
    std::string ext = ExtensionOf(gltfPath);
    return gltfPath.substr(0, gltfPath.size() - ext.size()) + suffix;
}

void WriteLevelsGltf(const MeshLevels& levels, const FileTarget& to, const WriteOptions& options) {
    const bool binary = options.binary, separate = options.separate && !binary;
    const bool quantize = options.quantize || options.compress;
    if (separate && !options.companions) throw ToolError("cannot write '" + to.shownAs + "': no room for its .bin");
    const GpuLevels gpu = LayOutForGpu(levels);
    const Mesh& v = gpu.vertices;
    Writer w;
    w.compress = options.compress;

    PositionGrid grid;
    const std::vector<AttributeStream> streams = quantize ? QuantizedStreams(v, options.compress, grid) : FloatStreams(v);
    std::vector<size_t> streamViews;
    for (const AttributeStream& s : streams)
        streamViews.push_back(w.Geometry(s.bytes, v.VertexCount(), s.stride, kArrayBuffer, "ATTRIBUTES", s.filter,
                                         options.compress ? EncodeMeshoptAttributes(s.bytes, v.VertexCount(), s.stride)
                                                          : std::string()));
    // The attributes of a level: accessors over its prefix of every view,
    // shared by the levels with the same prefix.
    std::map<uint32_t, std::string> attributesOf;
    auto attributes = [&](uint32_t count) -> const std::string& {
        auto known = attributesOf.find(count);
        if (known != attributesOf.end()) return known->second;
        std::string list;
        for (size_t k = 0; k < streams.size(); ++k) {
            const AttributeStream& s = streams[k];
            std::string bounds = s.name == "POSITION" ? PositionBounds(s.values, count) : "";
            list += (k ? ",\"" : "\"") + s.name + "\":" +
                    std::to_string(w.Accessor(streamViews[k], s.componentType, count, s.type, s.normalized, bounds));
        }
        return attributesOf[count] = list;
    };
    std::string transform;
    if (quantize)
        transform = ",\"translation\":" + Floats(grid.translation, 3) + ",\"scale\":" +
                    Floats(std::vector<float>(3, grid.scale).data(), 3);

    MaterialTable table{v, {!v.uv.empty(), !v.uv2.empty()}, {}, {}, {}, {}, {}};
    const size_t n = gpu.levels.size();
    std::vector<std::string> meshes, nodes, scenes;
    for (size_t l = 0; l < n; ++l) {
        const GpuLevel& level = gpu.levels[l];
        std::vector<std::string> primitives;
        for (const GpuPrimitive& p : level.primitives) {
            std::string primitive = "{\"attributes\":{" + attributes(level.vertexCount) + "},\"indices\":" +
                                    std::to_string(w.Indices(p.indices, level.vertexCount)) + ",\"mode\":4";
            if (v.hasTags) primitive += ",\"material\":" + std::to_string(table.Of(p.tag));
            primitives.push_back(primitive + "}");
        }
        const std::string name = n == 1 ? "mesh" : "lod" + std::to_string(l);
        std::string node = "{\"name\":" + JsonString(name);
        if (!primitives.empty()) {
            node += ",\"mesh\":" + std::to_string(meshes.size()) + transform;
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
    if (options.compress)
        buffer += ",{\"byteLength\":" + std::to_string((w.fallbackBytes + 3) / 4 * 4) +
                  ",\"extensions\":{\"EXT_meshopt_compression\":{\"fallback\":true}}}";
    std::vector<std::string> used, required;
    if (n > 1) used.push_back(JsonString("MSFT_lod"));
    if (quantize) required.push_back(JsonString("KHR_mesh_quantization"));
    if (options.compress) required.push_back(JsonString("EXT_meshopt_compression"));
    used.insert(used.end(), required.begin(), required.end());
    for (const std::string& name : table.extensions) used.push_back(JsonString(name));
    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"brevane\"}";
    if (!used.empty()) json += ",\"extensionsUsed\":" + JsonList(used);
    if (!required.empty()) json += ",\"extensionsRequired\":" + JsonList(required);
    json += ",\"scene\":0,\"scenes\":" + JsonList(scenes) + ",\"nodes\":" + JsonList(nodes);
    if (!meshes.empty()) json += ",\"meshes\":" + JsonList(meshes);
    if (!table.materials.empty()) json += ",\"materials\":" + JsonList(table.materials);
    if (!textures.empty()) json += ",\"textures\":" + JsonList(textures) + ",\"images\":" + JsonList(images);
    json += ",\"accessors\":" + JsonList(w.accessors) + ",\"bufferViews\":" + JsonList(w.bufferViews) +
            ",\"buffers\":[" + buffer + "]}";

    FILE* file = OpenForWriting(to);
    const std::string bytes = binary ? GlbContainer(json, w.bin) : json;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    CloseWritten(file, to);
}
