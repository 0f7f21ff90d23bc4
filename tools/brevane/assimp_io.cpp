// Reading through assimp, and writing STL through its exporter.
//
// Import runs only Triangulate (polygons fanned in place, order kept) and
// ValidateDataStructure (rejects out-of-range indices). JoinIdenticalVertices
// is left off: it merges vertices within a tolerance, silently fusing
// distinct nearby vertices. The OBJ and STL readers give every triangle
// corner its own vertex; for those two the tool joins bit-identical vertices
// (JoinIdenticalVertices in mesh.cpp), which restores the file's sharing and
// leaves per-corner attributes alone. PLY and glTF keep their vertices as
// the file has them, including coincident ones. PreTransformVertices is left
// off too, since it regroups meshes by material and so reorders triangles;
// node transforms are applied here, so instances of one mesh become copies.
// A glTF with quantised or compressed vertex data is read from its plain
// copy (gltf_file.h), served to assimp in place of the file.
#include <assimp/DefaultIOSystem.h>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/scene.h>

#include <cstring>
#include <map>

#include "gltf_file.h"
#include "mesh_io.h"
#include "output_file.h"
#include "tool_error.h"

namespace {

// Files as they are, except one path, which reads as `bytes`: the plain copy
// of a glTF that assimp could not read itself, with its images still found
// beside it, or the stand-in for an OBJ's material libraries.
class OneFileReplaced : public Assimp::DefaultIOSystem {
public:
    OneFileReplaced(std::string path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {}
    bool Exists(const char* file) const override { return path_ == file || DefaultIOSystem::Exists(file); }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        if (path_ != file) return DefaultIOSystem::Open(file, mode);
        return new Assimp::MemoryIOStream(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size());
    }

private:
    std::string path_, bytes_;
};

struct Instance {
    const aiMesh* mesh;
    aiMatrix4x4 transform;
    bool identity;
};

void CollectInstances(const aiScene* scene, const aiNode* node, const aiMatrix4x4& parent,
                      std::vector<Instance>& out) {
    aiMatrix4x4 transform = parent * node->mTransformation;
    for (unsigned i = 0; i < node->mNumMeshes; ++i)
        out.push_back({scene->mMeshes[node->mMeshes[i]], transform, transform.IsIdentity()});
    for (unsigned i = 0; i < node->mNumChildren; ++i) CollectInstances(scene, node->mChildren[i], transform, out);
}

// assimp's glTF reader copies a vertex accessor shared by several primitives
// into each of them; two meshes with bit-identical vertex data are taken as
// one shared vertex set so that its vertices are not duplicated.
bool SameVertices(const aiMesh* a, const aiMesh* b) {
    if (a->mNumVertices != b->mNumVertices) return false;
    const size_t n = a->mNumVertices;
    auto same = [n](const void* x, const void* y, size_t size) {
        if (!x || !y) return x == y;
        return std::memcmp(x, y, n * size) == 0;
    };
    return same(a->mVertices, b->mVertices, sizeof(aiVector3D)) && same(a->mNormals, b->mNormals, sizeof(aiVector3D)) &&
           same(a->mTextureCoords[0], b->mTextureCoords[0], sizeof(aiVector3D)) &&
           same(a->mTextureCoords[1], b->mTextureCoords[1], sizeof(aiVector3D)) &&
           same(a->mColors[0], b->mColors[0], sizeof(aiColor4D));
}

std::string MaterialName(const aiScene* scene, const aiMesh* mesh) {
    aiString name;
    if (mesh->mMaterialIndex < scene->mNumMaterials)
        scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_NAME, name);
    return name.C_Str();
}

} // namespace

Assimp::IOSystem* FilesWithOneReplaced(std::string path, std::string bytes) {
    return new OneFileReplaced(std::move(path), std::move(bytes));
}

Mesh ReadWithAssimp(const std::string& path, MeshFormat format) {
    Assimp::Importer importer;
    const bool gltf = format == MeshFormat::Gltf || format == MeshFormat::Glb;
    GltfDocument doc;
    if (gltf) {
        try {
            doc = LoadGltfDocument(path);
        } catch (const ToolError& e) {
            throw ToolError(std::string("cannot read ") + e.what());
        }
        if (IsGltf2(doc) && NeedsPlainCopy(doc))
            importer.SetIOHandler(FilesWithOneReplaced(path, PlainGltfCopy(doc, format == MeshFormat::Glb)));
    }
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_ValidateDataStructure);
    if (!scene || !scene->mRootNode) {
        std::string why = importer.GetErrorString();
        throw ToolError("cannot read '" + path + "' as " + FormatName(format) + (why.empty() ? "" : ": " + why));
    }
    std::vector<Instance> instances;
    CollectInstances(scene, scene->mRootNode, aiMatrix4x4(), instances);

    // An attribute is present when any mesh has it; meshes without it get
    // zeros (white for colours). STL facet normals are dropped: they follow
    // from the winding, and kept per corner they would split every vertex.
    bool normals = false, uv = false, uv2 = false, colors = false;
    for (const Instance& in : instances) {
        normals |= in.mesh->HasNormals() && format != MeshFormat::Stl;
        uv |= in.mesh->HasTextureCoords(0);
        uv2 |= in.mesh->HasTextureCoords(1);
        colors |= in.mesh->HasVertexColors(0);
    }

    // Each mesh of the file (an OBJ group or material, a glTF primitive) is a
    // tag: the number in a "tag_<n>" mesh or material name; else, for a glTF
    // or OBJ source with materials, the material's index (the materials are
    // kept); else the mesh's ordinal among the distinct name pairs of the file.
    bool tagNames = false;
    for (const Instance& in : instances) {
        int32_t tag = 0;
        tagNames |= ParseTagName(in.mesh->mName.C_Str(), tag) || ParseTagName(MaterialName(scene, in.mesh), tag);
    }
    const bool byMaterial = !tagNames && (format == MeshFormat::Obj || format == MeshFormat::Gltf ||
                                          format == MeshFormat::Glb) && HasSourceMaterials(scene);
    Mesh out;
    if (byMaterial) ImportMaterials(scene, path, out);
    if (byMaterial && gltf && IsGltf2(doc)) KeepGltfMaterialExtensions(doc, out);
    std::vector<uint32_t> placed; // first output vertex of each instance
    std::map<std::string, int32_t> ordinals;
    bool named = false;
    for (const Instance& in : instances) {
        const aiMesh* m = in.mesh;
        int32_t tag = 0;
        std::string materialName = MaterialName(scene, m);
        if (byMaterial) {
            tag = static_cast<int32_t>(m->mMaterialIndex);
            named = true;
        } else if (ParseTagName(m->mName.C_Str(), tag) || ParseTagName(materialName, tag)) {
            named = true;
        } else {
            auto it = ordinals.emplace(std::string(m->mName.C_Str()) + '\x1f' + materialName,
                                       static_cast<int32_t>(ordinals.size()));
            tag = it.first->second;
        }
        uint32_t base = out.VertexCount();
        bool shared = false;
        for (size_t e = 0; e < placed.size() && !shared; ++e) {
            const Instance& earlier = instances[e];
            if (earlier.transform == in.transform && SameVertices(earlier.mesh, m)) {
                base = placed[e];
                shared = true;
            }
        }
        placed.push_back(base);
        aiMatrix3x3 normalTransform = aiMatrix3x3(in.transform).Inverse().Transpose();
        for (unsigned v = 0; v < m->mNumVertices && !shared; ++v) {
            aiVector3D p = in.identity ? m->mVertices[v] : in.transform * m->mVertices[v];
            out.positions.insert(out.positions.end(), {p.x, p.y, p.z});
            if (normals) {
                aiVector3D n = m->HasNormals() ? m->mNormals[v] : aiVector3D();
                if (!in.identity && m->HasNormals()) n = (normalTransform * n).Normalize();
                out.normals.insert(out.normals.end(), {n.x, n.y, n.z});
            }
            if (uv) {
                aiVector3D t = m->HasTextureCoords(0) ? m->mTextureCoords[0][v] : aiVector3D();
                out.uv.insert(out.uv.end(), {t.x, t.y});
            }
            if (uv2) {
                aiVector3D t = m->HasTextureCoords(1) ? m->mTextureCoords[1][v] : aiVector3D();
                out.uv2.insert(out.uv2.end(), {t.x, t.y});
            }
            if (colors) {
                aiColor4D c = m->HasVertexColors(0) ? m->mColors[0][v] : aiColor4D(1, 1, 1, 1);
                out.colors.insert(out.colors.end(), {c.r, c.g, c.b, c.a});
            }
        }
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            const aiFace& face = m->mFaces[f];
            if (face.mNumIndices != 3) continue; // points and lines are not triangles
            for (unsigned k = 0; k < 3; ++k) {
                if (face.mIndices[k] >= m->mNumVertices)
                    throw ToolError("'" + path + "': vertex index " + std::to_string(face.mIndices[k]) +
                                    " out of range");
                out.indices.push_back(base + face.mIndices[k]);
            }
            out.tags.push_back(tag);
        }
    }
    out.hasTags = named || ordinals.size() > 1;
    if (!out.hasTags) out.tags.assign(out.TriangleCount(), 0);
    if (format == MeshFormat::Obj || format == MeshFormat::Stl) JoinIdenticalVertices(out);
    return out;
}

// STL through assimp's binary exporter (exact floats); facet normals are
// computed by the exporter from the winding, and STL carries nothing else.
void WriteStl(const Mesh& mesh, const FileTarget& to) {
    aiScene scene;
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial*[1]{new aiMaterial()};
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh*[1]{new aiMesh()};
    scene.mRootNode = new aiNode("mesh");
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    aiMesh* m = scene.mMeshes[0];
    m->mName = aiString("mesh");
    m->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    m->mNumVertices = mesh.VertexCount();
    m->mVertices = new aiVector3D[m->mNumVertices];
    for (unsigned v = 0; v < m->mNumVertices; ++v)
        m->mVertices[v] = aiVector3D(mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]);
    m->mNumFaces = mesh.TriangleCount();
    m->mFaces = new aiFace[m->mNumFaces];
    for (unsigned f = 0; f < m->mNumFaces; ++f) {
        m->mFaces[f].mNumIndices = 3;
        m->mFaces[f].mIndices = new unsigned[3]{mesh.indices[3 * f], mesh.indices[3 * f + 1], mesh.indices[3 * f + 2]};
    }
    Assimp::Exporter exporter;
    if (exporter.Export(&scene, "stlb", to.path) != AI_SUCCESS)
        throw ToolError("cannot write '" + to.shownAs + "': " + exporter.GetErrorString());
}
