// Materials of an assimp scene as glTF metallic-roughness materials, with
// their images read into memory: embedded ones from the scene, files from
// beside the input. glTF sources map one to one; OBJ's diffuse colour,
// dissolve and maps become base colour, alpha and textures.
#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <map>

#include "mesh_io.h"
#include "output_file.h"
#include "tool_error.h"

namespace {

// The MIME type from the image's first bytes: glTF takes PNG and JPEG only.
std::string ImageMimeType(const std::string& bytes) {
    // compare clips the range to the string's length, so an empty or shorter string simply differs
    // from the eight-byte PNG signature.
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "image/png";
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xff\xd8\xff") == 0) return "image/jpeg";
    return "";
}

struct ImageTable {
    const aiScene* scene;
    std::string inputPath;
    std::vector<Image>& images;
    // Failures are stored too, as -1, so a bad path used by several materials is tried and warned
    // about once.
    std::map<std::string, int> byPath;

    // The index of the image `path` names, or -1 (with a warning) when it
    // cannot be had as PNG or JPEG.
    int Find(const std::string& path) {
        auto known = byPath.find(path);
        if (known != byPath.end()) return known->second;
        Image image;
        std::string problem;
        if (const aiTexture* embedded = scene->GetEmbeddedTexture(path.c_str())) {
            if (embedded->mHeight == 0) image.bytes.assign(reinterpret_cast<const char*>(embedded->pcData), embedded->mWidth);
            else problem = "an uncompressed embedded image";
        } else if (path.compare(0, 5, "data:") == 0) {
            problem = "an image given as a data uri";
        } else {
            std::string file = DecodeUri(path); // glTF uris are percent-encoded
            if (file.empty() || file[0] != '/') file = FolderOf(inputPath) + "/" + file;
            // Files written on Windows name their maps with backslashes
            // (".\\SpiderTex.jpg"); the name as given is tried first.
            std::string slashed = file;
            std::replace(slashed.begin(), slashed.end(), '\\', '/');
            if (!ReadWholeFile(file, image.bytes) && !ReadWholeFile(slashed, image.bytes))
                problem = "'" + file + "' cannot be read";
        }
        if (problem.empty()) {
            image.mimeType = ImageMimeType(image.bytes);
            if (image.mimeType.empty()) problem = "not a PNG or JPEG image";
        }
        int index = -1;
        if (problem.empty()) {
            index = static_cast<int>(images.size());
            images.push_back(std::move(image));
        } else {
            Warn("'" + inputPath + "': texture '" + path + "': " + problem + "; left out");
        }
        byPath[path] = index;
        return index;
    }
};

// Reads the first texture of one type. When there is none, the default reference with image -1
// comes back, which callers take as no texture.
TextureRef Texture(const aiMaterial* m, aiTextureType type, ImageTable& table) {
    TextureRef ref;
    aiString path;
    if (m->GetTextureCount(type) == 0 || m->GetTexture(type, 0, &path) != AI_SUCCESS) return ref;
    ref.image = table.Find(path.C_Str());
    int uvSource = 0;
    // Only the second uv set is recorded; any other index, like a missing one, leaves set 0.
    if (m->Get(AI_MATKEY_UVWSRC(type, 0), uvSource) == AI_SUCCESS && uvSource == 1) ref.texCoord = 1;
    float scale = 1;
    if (type == aiTextureType_NORMALS && m->Get(AI_MATKEY_GLTF_TEXTURE_SCALE(type, 0), scale) == AI_SUCCESS) ref.scale = scale;
    if (type == aiTextureType_LIGHTMAP && m->Get(AI_MATKEY_GLTF_TEXTURE_STRENGTH(type, 0), scale) == AI_SUCCESS)
        ref.scale = scale;
    return ref;
}

} // namespace

// assimp gives a file without materials one of its own, unnamed or named
// AI_DEFAULT_MATERIAL_NAME.
static bool IsStandIn(const aiMaterial* m) {
    aiString name;
    m->Get(AI_MATKEY_NAME, name);
    return name.length == 0 || std::string(name.C_Str()) == AI_DEFAULT_MATERIAL_NAME;
}

bool HasSourceMaterials(const aiScene* scene) {
    for (unsigned i = 0; i < scene->mNumMaterials; ++i)
        if (!IsStandIn(scene->mMaterials[i])) return true;
    return false;
}

// Materials are appended in scene order with none skipped, so that starting from an empty list a
// mesh's mMaterialIndex is also the index of its material here.
void ImportMaterials(const aiScene* scene, const std::string& inputPath, Mesh& out) {
    ImageTable table{scene, inputPath, out.images, {}};
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        const aiMaterial* m = scene->mMaterials[i];
        Material material;
        aiString name;
        if (m->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) material.name = name.C_Str();
        aiColor4D color;
        float opacity = 1;
        // A base colour brings its own alpha. The diffuse colour does not supply it, so in that
        // branch alpha comes from the opacity, or stays 1 without one.
        if (m->Get(AI_MATKEY_BASE_COLOR, color) == AI_SUCCESS) {
            material.baseColor[0] = color.r, material.baseColor[1] = color.g, material.baseColor[2] = color.b;
            material.baseColor[3] = color.a;
        } else if (m->Get(AI_MATKEY_COLOR_DIFFUSE, color) == AI_SUCCESS) {
            material.baseColor[0] = color.r, material.baseColor[1] = color.g, material.baseColor[2] = color.b;
            if (m->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS) material.baseColor[3] = opacity;
        }
        // Sources without metal-roughness values (OBJ) are dielectric.
        if (m->Get(AI_MATKEY_METALLIC_FACTOR, material.metallic) != AI_SUCCESS) material.metallic = 0;
        if (m->Get(AI_MATKEY_ROUGHNESS_FACTOR, material.roughness) != AI_SUCCESS) material.roughness = 1;
        aiColor3D emissive;
        if (m->Get(AI_MATKEY_COLOR_EMISSIVE, emissive) == AI_SUCCESS)
            material.emissive[0] = emissive.r, material.emissive[1] = emissive.g, material.emissive[2] = emissive.b;
        aiString alphaMode;
        // An explicit mode wins: OPAQUE with an alpha of 0.5 stays opaque. Only a source without a
        // mode is judged by its alpha, so an OBJ dissolve of 0.5 gives BLEND.
        if (m->Get(AI_MATKEY_GLTF_ALPHAMODE, alphaMode) == AI_SUCCESS) {
            std::string mode = alphaMode.C_Str();
            if (mode == "MASK" || mode == "BLEND") material.alphaMode = mode;
            m->Get(AI_MATKEY_GLTF_ALPHACUTOFF, material.alphaCutoff);
        } else if (material.baseColor[3] < 1) {
            material.alphaMode = "BLEND";
        }
        int twoSided = 0;
        if (m->Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS) material.doubleSided = twoSided != 0;

        material.baseColorTexture = Texture(m, aiTextureType_BASE_COLOR, table);
        // The diffuse map is tried when there is no base colour texture and also when its image
        // could not be loaded.
        if (material.baseColorTexture.image < 0) material.baseColorTexture = Texture(m, aiTextureType_DIFFUSE, table);
        // assimp's glTF importer files the metallic-roughness texture under the UNKNOWN type, and
        // occlusion under LIGHTMAP below.
        material.metallicRoughnessTexture = Texture(m, aiTextureType_UNKNOWN, table);
        material.normalTexture = Texture(m, aiTextureType_NORMALS, table);
        material.occlusionTexture = Texture(m, aiTextureType_LIGHTMAP, table);
        material.emissiveTexture = Texture(m, aiTextureType_EMISSIVE, table);
        out.materials.push_back(material);
    }
    // The stand-in assimp appends is dropped when no mesh uses it.
    const unsigned last = scene->mNumMaterials - 1;
    bool used = false;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) used |= scene->mMeshes[i]->mMaterialIndex == last;
    // Only the last material can be dropped, as removing an earlier one would shift the indices
    // meshes refer to. With no materials last wraps around, and the count test keeps it from being
    // used as an index.
    if (scene->mNumMaterials > 0 && !used && IsStandIn(scene->mMaterials[last])) out.materials.pop_back();
}
