// The copy of a quantised or compressed glTF that assimp reads (see
// gltf_file.h): assimp takes every vertex attribute for float.
#include <algorithm>
#include <cstring>
#include <set>

#include "gltf_file.h"

namespace {

const unsigned kByte = 5120, kUnsignedByte = 5121, kShort = 5122, kUnsignedShort = 5123, kFloat = 5126;

JsonValue Number(double x) {
    JsonValue v;
    v.type = JsonValue::Type::Number;
    v.number = x;
    return v;
}

// Zero marks a type that is not converted here, such as MAT4; PlainGltfCopy refuses it.
size_t Components(const std::string& type) {
    return type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 0;
}

// Zero for every code but the four quantised ones. PlainGltfCopy refuses those accessors before
// Dequantised runs, whose default case takes whatever is left for an unsigned short.
size_t ComponentSize(unsigned type) {
    return type == kByte || type == kUnsignedByte ? 1 : type == kShort || type == kUnsignedShort ? 2 : 0;
}

// A stored component as the float it stands for.
float Dequantised(const unsigned char* p, unsigned type, bool normalized) {
    switch (type) {
    case kByte: {
        float x = float(int8_t(p[0]));
        // The signed range has one more negative value than positive: -128 / 127 is about -1.008,
        // which the clamp brings back to -1.
        return normalized ? std::max(x / 127.0f, -1.0f) : x;
    }
    case kUnsignedByte: return normalized ? p[0] / 255.0f : float(p[0]);
    case kShort: {
        int16_t s;
        // Copied rather than read through a cast pointer, since the strides and offsets a file
        // gives need not leave p aligned for a short.
        std::memcpy(&s, p, 2);
        return normalized ? std::max(s / 32767.0f, -1.0f) : float(s);
    }
    default: {
        uint16_t u;
        std::memcpy(&u, p, 2);
        return normalized ? u / 65535.0f : float(u);
    }
    }
}

// The prefix tests also work on names shorter than the prefix, where compare stops at the end of
// the name and finds a difference. Attributes such as JOINTS_0 and WEIGHTS_0 do not match, so they
// do not cause a conversion.
bool VertexAttribute(const std::string& name) {
    return name == "POSITION" || name == "NORMAL" || name == "TANGENT" || name.compare(0, 9, "TEXCOORD_") == 0 ||
           name.compare(0, 6, "COLOR_") == 0;
}

// The accessors that primitives use as vertex attributes and that are not
// stored as floats.
std::set<size_t> QuantisedAccessors(const JsonValue& json) {
    // A set, so that an accessor shared by several primitives is converted once. A second
    // conversion would find it already float and be refused.
    std::set<size_t> found;
    const JsonValue& meshes = json["meshes"];
    for (size_t m = 0; m < meshes.Size(); ++m)
        for (const JsonValue& primitive : meshes[m]["primitives"].array)
            for (const auto& attribute : primitive["attributes"].object) {
                const size_t a = GltfCount(attribute.second);
                if (VertexAttribute(attribute.first) && json["accessors"][a].Has("componentType") &&
                    GltfCount(json["accessors"][a]["componentType"]) != kFloat)
                    found.insert(a);
            }
    return found;
}

} // namespace

// The compression extension alone is enough, even when every attribute is float. Otherwise one
// quantised vertex attribute decides; integer indices do not count.
bool NeedsPlainCopy(const GltfDocument& doc) {
    for (const JsonValue& name : doc.json["extensionsUsed"].array)
        if (name.string == "EXT_meshopt_compression") return true;
    return !QuantisedAccessors(doc.json).empty();
}

std::string PlainGltfCopy(const GltfDocument& doc, bool binary) {
    // All edits go to this copy, whose views come to refer to bin alone; doc and its buffers stay
    // as they are.
    JsonValue json = doc.json;
    std::string bin;
    auto align = [&] {
        while (bin.size() % 4) bin.push_back('\0');
    };
    // Every view into the one buffer.
    if (json.Has("bufferViews"))
        for (size_t v = 0; v < json["bufferViews"].Size(); ++v) {
            // Views are rewritten in place and keep their order, so the bufferView indices held
            // elsewhere in the document stay valid. The old buffer and offset must be read before
            // they are overwritten below.
            JsonValue& view = json.object["bufferViews"].array[v];
            const size_t buffer = GltfCount(view["buffer"]), offset = GltfCount(view["byteOffset"]), length = GltfCount(view["byteLength"]);
            // Testing the offset first keeps the subtraction from wrapping, and no sum that could
            // overflow is formed. In a buffer of 100 bytes, offset 90 with length 10 passes and
            // length 11 is refused.
            if (buffer >= doc.buffers.size() || offset > doc.buffers[buffer].size() ||
                length > doc.buffers[buffer].size() - offset)
                GltfError(doc, "buffer view " + std::to_string(v) + " reaches past its buffer");
            align();
            view.object["buffer"] = Number(0);
            view.object["byteOffset"] = Number(double(bin.size()));
            bin.append(doc.buffers[buffer], offset, length);
        }

    // Quantised attributes as new float views.
    for (size_t a : QuantisedAccessors(json)) {
        JsonValue& accessor = json.object["accessors"].array[a];
        const std::string where = "accessor " + std::to_string(a) + ": ";
        const unsigned type = unsigned(GltfCount(accessor["componentType"]));
        const size_t count = GltfCount(accessor["count"]), width = Components(accessor["type"].string);
        const size_t size = ComponentSize(type);
        if (size == 0 || width == 0) GltfError(doc, where + "not a vertex attribute type");
        if (accessor.Has("sparse")) GltfError(doc, where + "sparse quantised data is not read");
        // Without a view the values would all be zero, which only sparse
        // data makes useful.
        if (!accessor.Has("bufferView")) GltfError(doc, where + "quantised data without a buffer view");
        const bool normalized = accessor["normalized"].boolean;
        const JsonValue& view = json["bufferViews"][GltfCount(accessor["bufferView"])];
        // Without a byteStride the elements are packed: a VEC3 of shorts then steps by 6 bytes,
        // while a padded view may say 8.
        const size_t stride = view.Has("byteStride") ? GltfCount(view["byteStride"]) : size * width;
        // The loop above has already moved the views, so start and end are positions in bin, not
        // in the source buffer.
        const size_t start = GltfCount(view["byteOffset"]) + GltfCount(accessor["byteOffset"]);
        const size_t end = GltfCount(view["byteOffset"]) + GltfCount(view["byteLength"]);
        // Refusing a stride shorter than one element also keeps zero out of the division, and the
        // division bounds count before the product is formed. The last element needs no padding
        // after it: 4 elements of 6 bytes at stride 8 take 3 * 8 + 6 = 30 bytes.
        if (!view.Is(JsonValue::Type::Object) || stride < size * width || end > bin.size() ||
            (count > 0 && (start > end || (count - 1) > (end - start) / stride ||
                           start + (count - 1) * stride + size * width > end)))
            GltfError(doc, where + "reaches past its buffer view");
        // The floats are gathered here first, because appending to bin can move the very bytes
        // being read.
        std::vector<float> values(count * width, 0.0f);
        for (size_t i = 0; i < count; ++i)
            for (size_t k = 0; k < width; ++k)
                values[i * width + k] = Dequantised(
                    reinterpret_cast<const unsigned char*>(bin.data() + start + i * stride + k * size), type, normalized);
        align();
        JsonValue floats;
        floats.type = JsonValue::Type::Object;
        floats.object["buffer"] = Number(0);
        floats.object["byteOffset"] = Number(double(bin.size()));
        floats.object["byteLength"] = Number(double(values.size() * sizeof(float)));
        bin.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
        // The size before the push is the index the new view gets. The push may move the array, so
        // the reference `view` must not be used after it; stride, start and end already hold what
        // was needed.
        accessor.object["bufferView"] = Number(double(json["bufferViews"].Size()));
        json.object["bufferViews"].type = JsonValue::Type::Array;
        json.object["bufferViews"].array.push_back(floats);
        accessor.object["componentType"] = Number(kFloat);
        // The floats begin at the start of their own view, and they are already scaled, so neither
        // the old offset nor the normalized flag applies any more.
        accessor.object["byteOffset"] = Number(0);
        accessor.object.erase("normalized");
        for (const char* bound : {"min", "max"}) {
            // Indexing adds an empty entry when the bound is absent, which is why the branch below
            // erases it again.
            JsonValue& list = accessor.object[bound];
            if (!list.Is(JsonValue::Type::Array)) {
                accessor.object.erase(bound);
                continue;
            }
            // Bounds must follow the values: for normalised unsigned bytes a max of 255 becomes 1.
            // Without normalisation the stored integers are already the float values, so the
            // bounds stay.
            for (JsonValue& x : list.array)
                if (normalized) x = Number(type == kByte || type == kShort ? std::max(x.number / (size == 1 ? 127 : 32767), -1.0)
                                                                           : x.number / (size == 1 ? 255 : 65535));
        }
    }

    for (const char* list : {"extensionsUsed", "extensionsRequired"}) {
        if (!json.Has(list)) continue;
        std::vector<JsonValue>& names = json.object[list].array;
        // Runs from the back so that an erase shifts only names already looked at. The test comes
        // before the decrement, so an empty list is skipped.
        for (size_t k = names.size(); k-- > 0;)
            if (names[k].string == "KHR_mesh_quantization" || names[k].string == "EXT_meshopt_compression")
                names.erase(names.begin() + long(k));
    }
    align();
    JsonValue buffer;
    buffer.type = JsonValue::Type::Object;
    buffer.object["byteLength"] = Number(double(bin.size()));
    // In a .glb the buffer has no uri, since its bytes travel in the container; otherwise they are
    // embedded, so bin must be complete by now.
    if (!binary) {
        buffer.object["uri"].type = JsonValue::Type::String;
        buffer.object["uri"].string = "data:application/octet-stream;base64," + Base64(bin);
    }
    json.object["buffers"].type = JsonValue::Type::Array;
    // One buffer replaces all the source's buffers, matching the index 0 that every view was
    // given.
    json.object["buffers"].array.assign(1, buffer);
    return binary ? GlbContainer(JsonText(json), bin) : JsonText(json);
}
