// The materials of an OBJ file, through assimp's material library reader.
// assimp is not given the OBJ itself (its OBJ reader leaks and is slow on
// large files) but a stand-in served from memory at the OBJ's path, so that
// the libraries resolve as they would: the file's mtllib lines, one
// triangle, and one face per material name in use, each in a group of its
// own, which tells the material index assimp gives that name.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <sys/stat.h>

#include <map>

#include "mesh_io.h"
#include "output_file.h"

bool ImportObjMaterials(const std::string& path, const std::vector<std::string>& libraries,
                        const std::vector<std::string>& used, Mesh& out, std::vector<int32_t>& tagOfUsed) {
    // Only libraries that are regular files beside the OBJ are named: assimp
    // leaks on a name that opens a folder or a device.
    std::string text;
    for (const std::string& library : libraries) {
        struct stat info;
        const std::string file = FolderOf(path) + "/" + library;
        if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) text += "mtllib " + library + "\n";
    }
    if (text.empty()) return false;
    text += "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (size_t k = 0; k < used.size(); ++k) {
        text += "g material_" + std::to_string(k) + "\n";
        if (!used[k].empty()) text += "usemtl " + used[k] + "\n";
        text += "f 1 2 3\n";
    }
    Assimp::Importer importer;
    importer.SetIOHandler(FilesWithOneReplaced(path, text));
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!scene || !HasSourceMaterials(scene)) return false;
    std::map<std::string, int32_t> byGroup;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        byGroup[scene->mMeshes[m]->mName.C_Str()] = int32_t(scene->mMeshes[m]->mMaterialIndex);
    tagOfUsed.clear();
    for (size_t k = 0; k < used.size(); ++k) {
        auto it = byGroup.find("material_" + std::to_string(k));
        if (it == byGroup.end()) return false;
        tagOfUsed.push_back(it->second);
    }
    ImportMaterials(scene, path, out);
    return true;
}
