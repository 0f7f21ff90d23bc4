/*
 * Both readers load a model through an Assimp importer and flatten its scene into a single
 * TestMesh. They differ in the post-processing flags and in whether attributes are asked for;
 * SceneToMesh then does the copying for both. The importer owns the scene, so the copy has to be
 * finished before the reader returns and its local importer is destroyed. A failed read gives a
 * null scene and false, and leaves the output as it was.
 */
#include "assimp_models.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace {

// The scene's triangles as one mesh, each tagged with its material; with
// attributes, normals and uv on every corner where any mesh of the scene has
// them.
bool SceneToMesh(const aiScene& scene, bool attributes, TestMesh& out) {
    // Settled over all meshes before any corner is written, so a mesh without normals still adds
    // zeros when another has them; otherwise later corners would no longer line up with their
    // indices.
    bool normals = false, uv = false;
    for (unsigned i = 0; attributes && i < scene.mNumMeshes; ++i) {
        normals |= scene.mMeshes[i]->HasNormals();
        uv |= scene.mMeshes[i]->HasTextureCoords(0);
    }
    out = TestMesh();
    for (unsigned i = 0; i < scene.mNumMeshes; ++i) {
        const aiMesh* m = scene.mMeshes[i];
        // Face indices count from zero within each mesh: after a first mesh of 8 vertices, index 2
        // of the next becomes 10.
        const uint32_t base = out.VertexCount();
        for (unsigned v = 0; v < m->mNumVertices; ++v)
            out.positions.push_back({m->mVertices[v].x, m->mVertices[v].y, m->mVertices[v].z});
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            const aiFace& face = m->mFaces[f];
            if (face.mNumIndices != 3) continue; // points and lines
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned v = face.mIndices[k];
                out.indices.push_back(base + v);
                const aiVector3D n = m->HasNormals() ? m->mNormals[v] : aiVector3D();
                const aiVector3D t = m->HasTextureCoords(0) ? m->mTextureCoords[0][v] : aiVector3D();
                if (normals) out.normals.insert(out.normals.end(), {n.x, n.y, n.z});
                if (uv) out.uv.insert(out.uv.end(), {t.x, t.y});
            }
            if (attributes) out.tags.push_back(static_cast<int32_t>(m->mMaterialIndex));
        }
    }
    return out.TriangleCount() > 0;
}

}  // namespace

bool ReadAssimpModel(const std::string& path, TestMesh& out) {
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                    aiProcess_PreTransformVertices | aiProcess_ValidateDataStructure);
    return scene != nullptr && SceneToMesh(*scene, true, out);
}

bool ReadAssimpPositions(const std::string& path, TestMesh& out) {
    Assimp::Importer importer;
    // Without their normals, uv and colours STL's corners weld by position.
    importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS | aiComponent_TANGENTS_AND_BITANGENTS |
                                                            aiComponent_COLORS | aiComponent_TEXCOORDS);
    const aiScene* scene = importer.ReadFile(path, aiProcess_RemoveComponent | aiProcess_Triangulate |
                                                       aiProcess_JoinIdenticalVertices |
                                                       aiProcess_PreTransformVertices | aiProcess_ValidateDataStructure);
    return scene != nullptr && SceneToMesh(*scene, false, out);
}
