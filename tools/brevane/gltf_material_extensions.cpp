// The parts of a glTF source's materials that assimp does not carry, taken
// from the file's JSON: KHR_texture_transform on each texture, and material
// extensions (KHR_materials_clearcoat and the like). An extension that is
// only values is kept as it is; one that refers to textures of its own would
// need them carried too, and is left out with a warning naming it.
#include "gltf_file.h"
#include "mesh_io.h"
#include "tool_error.h"

namespace {

bool RefersToTexture(const JsonValue& value) {
    for (const auto& member : value.object)
        if (member.first.find("Texture") != std::string::npos || RefersToTexture(member.second))
            return true;
    for (const JsonValue& item : value.array)
        if (RefersToTexture(item)) return true;
    return false;
}

void KeepTransform(const JsonValue& info, TextureRef& ref) {
    const JsonValue& transform = info["extensions"]["KHR_texture_transform"];
    if (ref.image >= 0 && transform.Is(JsonValue::Type::Object)) ref.transform = JsonText(transform);
}

} // namespace

void KeepGltfMaterialExtensions(const GltfDocument& doc, Mesh& out) {
    const JsonValue& materials = doc.json["materials"];
    for (size_t i = 0; i < materials.Size() && i < out.materials.size(); ++i) {
        const JsonValue& source = materials[i];
        Material& m = out.materials[i];
        const JsonValue& pbr = source["pbrMetallicRoughness"];
        KeepTransform(pbr["baseColorTexture"], m.baseColorTexture);
        KeepTransform(pbr["metallicRoughnessTexture"], m.metallicRoughnessTexture);
        KeepTransform(source["normalTexture"], m.normalTexture);
        KeepTransform(source["occlusionTexture"], m.occlusionTexture);
        KeepTransform(source["emissiveTexture"], m.emissiveTexture);
        for (const auto& extension : source["extensions"].object) {
            if (RefersToTexture(extension.second) || !extension.second.Is(JsonValue::Type::Object))
                Warn("'" + doc.path + "': material '" + m.name + "': extension '" + extension.first +
                     "' has textures of its own; left out");
            else
                m.extensions.emplace_back(extension.first, JsonText(extension.second));
        }
    }
}
