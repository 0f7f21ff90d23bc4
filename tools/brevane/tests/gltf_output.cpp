// The structure of the glTF files the tool writes: one primitive per tag per
// level, every level over a prefix of one vertex buffer in progressive order,
// triangles in vertex-cache order, level 0 alone in the default scene with
// the others in MSFT_lod and scenes of their own, the materials and textures
// of a glTF source carried through `lod`, and the quantised and compressed
// forms read back to the same triangles.
#include <sys/wait.h>

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "gltf_file.h"
#include "lod_levels.h"
#include "mesh_io.h"
#include "test_meshes.h"
#include "vertex_order.h"

namespace {

// Runs the built tool through the shell and returns its exit code, or -1 when it did not exit
// normally. Arguments are passed unquoted, so a path with a space would split in two. Only
// standard output is dropped; error messages still show in the test log.
int RunBrevane(const std::string& args) {
    int raw = std::system((std::string(BREVANE_TOOL) + " " + args + " >/dev/null").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

size_t Index(const JsonValue& v) { return size_t(v.number); }

// Checks the level layout of a file with `levels` levels.
void CheckLevels(const GltfDocument& doc, size_t tags, size_t levels) {
    const JsonValue& json = doc.json;
    const JsonValue& nodes = json["nodes"];
    ASSERT_EQ(nodes.Size(), levels);
    EXPECT_EQ(json["scene"].number, 0);
    EXPECT_EQ(json["scenes"].Size(), levels) << "a scene per level";
    for (size_t k = 0; k < levels; ++k) {
        ASSERT_EQ(json["scenes"][k]["nodes"].Size(), 1u);
        EXPECT_EQ(Index(json["scenes"][k]["nodes"][0]), k) << "scene " << k << " holds level " << k << " only";
    }
    const JsonValue& ids = nodes[0]["extensions"]["MSFT_lod"]["ids"];
    const JsonValue& coverage = nodes[0]["extras"]["MSFT_screencoverage"];
    EXPECT_EQ(ids.Size(), levels - 1);
    EXPECT_EQ(coverage.Size(), levels);
    for (size_t k = 0; k + 1 < levels; ++k) {
        EXPECT_EQ(Index(ids[k]), k + 1);
        EXPECT_GE(coverage[k].number, coverage[k + 1].number) << "coverage hints fall with the level";
    }
    if (levels > 1) EXPECT_EQ(json["extensionsUsed"][0].string, "MSFT_lod");
    // At most one primitive per tag per level. All levels read one buffer
    // view per attribute; a level's accessors count the vertices up to the
    // highest it uses, and a level with fewer triangles reads no more of the
    // buffer than one with more. Indices are 16-bit where they fit.
    size_t primitives = 0;
    std::set<double> positionViews;
    std::map<size_t, size_t> prefixOfTriangles; // triangles -> vertex count
    for (size_t k = 0; k < levels; ++k) {
        SCOPED_TRACE("level " + std::to_string(k));
        const JsonValue& list = json["meshes"][Index(nodes[k]["mesh"])]["primitives"];
        EXPECT_LE(list.Size(), tags);
        std::set<double> materials, positions;
        uint32_t highest = 0;
        size_t triangles = 0;
        for (size_t p = 0; p < list.Size(); ++p) {
            const JsonValue& position = json["accessors"][Index(list[p]["attributes"]["POSITION"])];
            positions.insert(list[p]["attributes"]["POSITION"].number);
            positionViews.insert(position["bufferView"].number);
            EXPECT_TRUE(materials.insert(list[p]["material"].number).second) << "one primitive per material";
            const JsonValue& indexAccessor = json["accessors"][Index(list[p]["indices"])];
            std::vector<uint32_t> indices = ReadIndexAccessor(doc, indexAccessor);
            for (uint32_t i : indices) highest = std::max(highest, i);
            triangles += indices.size() / 3;
            EXPECT_EQ(indexAccessor["componentType"].number, position["count"].number <= 65535 ? 5123 : 5125);
        }
        ASSERT_EQ(positions.size(), 1u) << "one set of accessors per level";
        const size_t count = Index(json["accessors"][size_t(*positions.begin())]["count"]);
        EXPECT_EQ(count, highest + 1u);
        prefixOfTriangles[triangles] = count;
        primitives += list.Size();
    }
    EXPECT_LE(primitives, tags * levels);
    EXPECT_EQ(positionViews.size(), 1u);
    for (auto a = prefixOfTriangles.begin(), b = std::next(a); b != prefixOfTriangles.end(); ++a, ++b)
        EXPECT_LE(a->second, b->second) << a->first << " triangles read more vertices than " << b->first;
}

// A triangle as its tag and corner positions, turned so that the smallest
// corner comes first (the winding kept).
using Triangle = std::array<float, 10>;
std::multiset<Triangle> Triangles(const Mesh& v, const std::vector<uint32_t>& indices, const std::vector<int32_t>& tags) {
    std::multiset<Triangle> out;
    for (size_t t = 0; t < indices.size() / 3; ++t) {
        std::array<std::array<float, 3>, 3> corners;
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) corners[k][c] = v.positions[3 * indices[3 * t + k] + c];
        int first = int(std::min_element(corners.begin(), corners.end()) - corners.begin());
        Triangle tri{};
        tri[0] = float(tags.empty() ? 0 : tags[t]);
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) tri[1 + 3 * k + c] = corners[(first + k) % 3][c];
        out.insert(tri);
    }
    return out;
}

TEST(GltfOutput, GpuLayoutKeepsEachLevelsTrianglesInCacheOrder) {
    // The levels of a real mesh, with tags so that primitives split.
    Mesh cow = ReadMesh(std::string(BREVANE_MESH_DIR) + "/cow.off");
    cow.hasTags = true;
    for (uint32_t t = 0; t < cow.TriangleCount(); ++t) cow.tags[t] = cow.positions[3 * cow.indices[3 * t]] < 0 ? 3 : 7;
    LodBudgets budgets;
    budgets.ratios = {0.1, 1, 0.5, 0.02}; // not in order of size
    LodResult r = BuildLevels(cow, "cow.off", budgets, BuildMode::Quality);
    GpuLevels gpu = LayOutForGpu(r.mesh);
    ASSERT_EQ(gpu.levels.size(), 4u);
    EXPECT_EQ(gpu.vertices.VertexCount(), gpu.levels[1].vertexCount) << "full detail reads the whole buffer";
    for (size_t l = 0; l < 4; ++l) {
        SCOPED_TRACE("level " + std::to_string(l));
        const MeshLevels::Level& level = r.mesh.levels[l];
        const GpuLevel& laid = gpu.levels[l];
        std::vector<uint32_t> indices;
        std::vector<int32_t> tags;
        uint32_t highest = 0;
        for (const GpuPrimitive& p : laid.primitives) {
            indices.insert(indices.end(), p.indices.begin(), p.indices.end());
            tags.insert(tags.end(), p.indices.size() / 3, p.tag);
            for (uint32_t i : p.indices) highest = std::max(highest, i);
            // As few cache misses as meshoptimizer's own order of these
            // triangles gives, within 5% (a 16-entry FIFO).
            std::vector<uint32_t> reference(p.indices.size());
            meshopt_optimizeVertexCache(reference.data(), p.indices.data(), p.indices.size(), laid.vertexCount);
            const float ours = meshopt_analyzeVertexCache(p.indices.data(), p.indices.size(), laid.vertexCount, 16, 0, 0).acmr;
            const float best = meshopt_analyzeVertexCache(reference.data(), reference.size(), laid.vertexCount, 16, 0, 0).acmr;
            EXPECT_LE(ours, 1.05f * best) << "tag " << p.tag;
        }
        EXPECT_EQ(laid.vertexCount, highest + 1);
        EXPECT_EQ(Triangles(gpu.vertices, indices, tags), Triangles(r.mesh.vertices, level.indices, level.tags))
            << "the same triangles, each with its tag and winding";
    }
    // Progressive order: the coarsest level (3) first, and each finer level
    // adds vertices after those of the coarser ones.
    EXPECT_LE(gpu.levels[3].vertexCount, gpu.levels[0].vertexCount);
    EXPECT_LE(gpu.levels[0].vertexCount, gpu.levels[2].vertexCount);
    EXPECT_LE(gpu.levels[2].vertexCount, gpu.levels[1].vertexCount);
    EXPECT_EQ(gpu.levels[3].vertexCount, r.levels[3].verticesReferenced) << "the coarsest level is a prefix of its own";

    // One level alone keeps only its own vertices.
    MeshLevels one;
    one.vertices = r.mesh.vertices;
    one.levels.push_back(r.mesh.levels[3]);
    EXPECT_EQ(LayOutForGpu(one).vertices.VertexCount(), r.levels[3].verticesReferenced);
}

TEST(GltfOutput, LevelsAndMaterialsSurviveLod) {
    const std::string folder = MakeTempFolder();
    const Mesh grid = MakeTexturedGrid(16);
    WriteMesh(grid, folder + "/grid.gltf", MeshFormat::Gltf);
    Mesh input = ReadMesh(folder + "/grid.gltf");
    ASSERT_EQ(input.materials.size(), 2u);

    struct Case {
        const char* name;
        const char* options;
        std::vector<std::string> required;
    };
    const Case cases[] = {
        {"lod.glb", "", {}},
        {"lod.gltf", "", {}},
        {"separate.gltf", " --separate", {}},
        {"quantized.glb", " --quantize", {"KHR_mesh_quantization"}},
        {"compressed.glb", " --compress", {"KHR_mesh_quantization", "EXT_meshopt_compression"}},
        {"compressed.gltf", " --compress --separate", {"KHR_mesh_quantization", "EXT_meshopt_compression"}},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        SCOPED_TRACE(name);
        const std::string out = folder + "/" + name;
        const bool separate = name == "separate.gltf";
        ASSERT_EQ(RunBrevane("lod " + folder + "/grid.gltf -o " + out + " --ratios 1,0.5,0.1" + c.options), 0);
        GltfDocument doc = LoadGltfDocument(out);
        CheckLevels(doc, 2, 3);

        // The materials come back with their names, factors and image.
        const JsonValue& materials = doc.json["materials"];
        ASSERT_EQ(materials.Size(), 2u);
        const JsonValue& paint = materials[0], &glass = materials[1];
        EXPECT_EQ(paint["name"].string, "paint");
        EXPECT_FLOAT_EQ(float(paint["pbrMetallicRoughness"]["baseColorFactor"][1].number), 0.2f);
        EXPECT_FLOAT_EQ(float(paint["pbrMetallicRoughness"]["metallicFactor"].number), 0.25f);
        EXPECT_FLOAT_EQ(float(paint["pbrMetallicRoughness"]["roughnessFactor"].number), 0.75f);
        EXPECT_EQ(paint["pbrMetallicRoughness"]["baseColorTexture"]["index"].number, 0);
        EXPECT_EQ(glass["name"].string, "glass");
        EXPECT_EQ(glass["alphaMode"].string, "BLEND");
        EXPECT_TRUE(glass["doubleSided"].boolean);
        EXPECT_FLOAT_EQ(float(glass["emissiveFactor"][2].number), 0.3f);
        EXPECT_FLOAT_EQ(float(glass["pbrMetallicRoughness"]["baseColorFactor"][3].number), 0.5f);
        EXPECT_TRUE(doc.json["meshes"][0]["primitives"][0]["attributes"].Has("TEXCOORD_0"));
        ASSERT_EQ(doc.json["images"].Size(), 1u);
        if (separate) {
            EXPECT_EQ(doc.json["images"][0]["uri"].string, "separate_0.png");
            EXPECT_EQ(doc.json["buffers"][0]["uri"].string, "separate.bin");
        }

        // Read back: level 0 with its materials, tags and texture bytes.
        Mesh back = ReadMesh(out);
        EXPECT_EQ(back.TriangleCount(), grid.TriangleCount());
        ASSERT_EQ(back.materials.size(), 2u);
        EXPECT_EQ(back.materials[0].name, "paint");
        ASSERT_EQ(back.images.size(), 1u);
        EXPECT_EQ(back.images[0].bytes, CheckerPng());
        ASSERT_GE(back.materials[0].baseColorTexture.image, 0);
        EXPECT_FALSE(back.uv.empty());
        for (uint32_t t = 0; t < back.TriangleCount(); ++t) {
            float x = 0;
            for (int k = 0; k < 3; ++k) x += back.positions[3 * back.indices[3 * t + k]] / 3;
            ASSERT_EQ(back.tags[t], x < 0.5f ? 0 : 1) << "triangle " << t << " keeps its material";
        }

        // Quantised and compressed: the extensions required, and the same
        // triangles and levels as the plain file, within the quantisation.
        // The index codec may turn a triangle's corners (keeping its
        // winding), so a compressed file is compared with the quantised one,
        // whose positions it shares exactly.
        std::vector<std::string> required;
        for (const JsonValue& e : doc.json["extensionsRequired"].array) required.push_back(e.string);
        EXPECT_EQ(required, c.required);
        const std::string plain = folder + "/lod.glb";
        if (c.required.size() == 2) AlignRotations(ReadMesh(folder + "/quantized.glb"), back);
        ExpectSameCorners(ReadMesh(c.required.size() == 2 ? folder + "/quantized.glb" : plain), back,
                          {true, true, false, false, false, true}, 0.01f);
        std::vector<GltfLevel> levels = ReadGltfLevels(out), plainLevels = ReadGltfLevels(plain);
        ASSERT_EQ(levels.size(), plainLevels.size());
        for (size_t k = 0; k < levels.size(); ++k) {
            EXPECT_EQ(levels[k].triangles, plainLevels[k].triangles);
            EXPECT_EQ(levels[k].verticesReferenced, plainLevels[k].verticesReferenced);
        }
    }
}

TEST(GltfOutput, UntaggedAndTaggedMeshesWithoutMaterials) {
    // A mesh without tags gets one primitive per level and no material; the
    // tags of a mesh without materials become tag_<n> materials.
    const std::string folder = MakeTempFolder();
    Mesh plain = MakeTexturedGrid(8);
    plain.materials.clear();
    plain.images.clear();
    plain.hasTags = false;
    WriteMesh(plain, folder + "/plain.obj", MeshFormat::Obj);
    ASSERT_EQ(RunBrevane("lod " + folder + "/plain.obj -o " + folder + "/plain.glb --ratios 1,0.5"), 0);
    GltfDocument doc = LoadGltfDocument(folder + "/plain.glb");
    CheckLevels(doc, 1, 2);
    EXPECT_FALSE(doc.json.Has("materials"));
    EXPECT_FALSE(ReadMesh(folder + "/plain.glb").hasTags);

    ASSERT_EQ(RunBrevane("lod -o " + folder + "/torus.glb --ratios 1,0.5,0.25"), 0);
    doc = LoadGltfDocument(folder + "/torus.glb");
    CheckLevels(doc, 2, 3);
    ASSERT_EQ(doc.json["materials"].Size(), 2u);
    EXPECT_EQ(doc.json["materials"][0]["name"].string, "tag_1");
    EXPECT_EQ(doc.json["materials"][1]["name"].string, "tag_2");
}

} // namespace
