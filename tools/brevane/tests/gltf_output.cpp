// The structure of the glTF files the tool writes: one primitive per tag per
// level over shared vertices, level 0 alone in the default scene with the
// others in MSFT_lod and scenes of their own, and the materials and textures
// of a glTF source carried through `lod`.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "gltf_file.h"
#include "mesh_io.h"
#include "test_meshes.h"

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
void CheckLevels(const JsonValue& json, size_t tags, size_t levels) {
    const JsonValue& nodes = json["nodes"];
    // The fatal checks guard the indexing that follows. A failure leaves only this function, and
    // the calling test carries on.
    ASSERT_EQ(nodes.Size(), levels);
    EXPECT_EQ(json["scene"].number, 0);
    EXPECT_EQ(json["scenes"].Size(), levels) << "a scene per level";
    for (size_t k = 0; k < levels; ++k) {
        ASSERT_EQ(json["scenes"][k]["nodes"].Size(), 1u);
        EXPECT_EQ(Index(json["scenes"][k]["nodes"][0]), k) << "scene " << k << " holds level " << k << " only";
    }
    // Node 0 stands for level 0 and lists just the other levels, while the coverage hints include
    // level 0 too: three levels give ids 1, 2 and three hints.
    const JsonValue& ids = nodes[0]["extensions"]["MSFT_lod"]["ids"];
    const JsonValue& coverage = nodes[0]["extras"]["MSFT_screencoverage"];
    EXPECT_EQ(ids.Size(), levels - 1);
    EXPECT_EQ(coverage.Size(), levels);
    for (size_t k = 0; k + 1 < levels; ++k) {
        EXPECT_EQ(Index(ids[k]), k + 1);
        EXPECT_GE(coverage[k].number, coverage[k + 1].number) << "coverage hints fall with the level";
    }
    if (levels > 1) {
        ASSERT_EQ(json["extensionsUsed"].Size(), 1u);
        EXPECT_EQ(json["extensionsUsed"][0].string, "MSFT_lod");
        // A reader that does not know the extension may then still load the file and show level 0
        // from the default scene.
        EXPECT_FALSE(json.Has("extensionsRequired"));
    }
    // Every primitive over the one set of vertex accessors, at most one per
    // tag per level.
    size_t primitives = 0;
    std::set<double> positionAccessors;
    for (size_t k = 0; k < levels; ++k) {
        const JsonValue& list = json["meshes"][Index(nodes[k]["mesh"])]["primitives"];
        // An upper bound, so a level in which some tag has no triangles left passes.
        EXPECT_LE(list.Size(), tags) << "level " << k;
        std::set<double> materials;
        for (size_t p = 0; p < list.Size(); ++p) {
            positionAccessors.insert(list[p]["attributes"]["POSITION"].number);
            // The insertion reports false for a material already seen in this level. With one tag
            // there is a single primitive, so a missing material cannot collide.
            EXPECT_TRUE(materials.insert(list[p]["material"].number).second) << "one primitive per material";
        }
        primitives += list.Size();
    }
    EXPECT_LE(primitives, tags * levels);
    // The set spans all levels, so a level with a vertex accessor of its own would make it two.
    EXPECT_EQ(positionAccessors.size(), 1u);
}

TEST(GltfOutput, LevelsAndMaterialsSurviveLod) {
    const std::string folder = MakeTempFolder();
    const Mesh grid = MakeTexturedGrid(16);
    WriteMesh(grid, folder + "/grid.gltf", MeshFormat::Gltf);
    // Reading the source back first shows that both materials are in the file before the tool runs
    // on it.
    Mesh input = ReadMesh(folder + "/grid.gltf");
    ASSERT_EQ(input.materials.size(), 2u);

    for (const char* name : {"lod.glb", "lod.gltf", "separate.gltf"}) {
        SCOPED_TRACE(name);
        const std::string out = folder + "/" + name;
        const bool separate = std::string(name) == "separate.gltf";
        // Three ratios make three levels, which with the two materials gives the 2 and 3 passed to
        // CheckLevels.
        ASSERT_EQ(RunBrevane("lod " + folder + "/grid.gltf -o " + out + " --ratios 1,0.5,0.1" + (separate ? " --separate" : "")), 0);
        GltfDocument doc = LoadGltfDocument(out);
        CheckLevels(doc.json, 2, 3);

        // The materials come back with their names, factors and image.
        const JsonValue& materials = doc.json["materials"];
        ASSERT_EQ(materials.Size(), 2u);
        const JsonValue& paint = materials[0], &glass = materials[1];
        EXPECT_EQ(paint["name"].string, "paint");
        // Factors are narrowed to float before comparing, since 0.2 parsed as a double is not
        // equal to 0.2f.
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
            // Side files take their names from the output's stem, and the URIs hold no folder, so
            // they resolve next to the .gltf.
            EXPECT_EQ(doc.json["images"][0]["uri"].string, "separate_0.png");
            EXPECT_EQ(doc.json["buffers"][0]["uri"].string, "separate.bin");
        }

        // Read back: level 0 with its materials, tags and texture bytes.
        Mesh back = ReadMesh(out);
        EXPECT_EQ(back.TriangleCount(), grid.TriangleCount());
        ASSERT_EQ(back.materials.size(), 2u);
        EXPECT_EQ(back.materials[0].name, "paint");
        ASSERT_EQ(back.images.size(), 1u);
        // Compared byte for byte: an image encoded anew would fail even with equal pixels.
        EXPECT_EQ(back.images[0].bytes, CheckerPng());
        ASSERT_GE(back.materials[0].baseColorTexture.image, 0);
        EXPECT_FALSE(back.uv.empty());
        for (uint32_t t = 0; t < back.TriangleCount(); ++t) {
            // The mean x of the corners picks the side, so corners on the border do not matter:
            // 0.4, 0.5 and 0.5 average about 0.467, which expects tag 0.
            float x = 0;
            for (int k = 0; k < 3; ++k) x += back.positions[3 * back.indices[3 * t + k]] / 3;
            ASSERT_EQ(back.tags[t], x < 0.5f ? 0 : 1) << "triangle " << t << " keeps its material";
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
    // Only the flag is cleared and the tags array stays as it was, so the result without materials
    // rests on hasTags.
    plain.hasTags = false;
    WriteMesh(plain, folder + "/plain.obj", MeshFormat::Obj);
    ASSERT_EQ(RunBrevane("lod " + folder + "/plain.obj -o " + folder + "/plain.glb --ratios 1,0.5"), 0);
    GltfDocument doc = LoadGltfDocument(folder + "/plain.glb");
    // An untagged mesh counts as one tag here, which allows one primitive per level.
    CheckLevels(doc.json, 1, 2);
    EXPECT_FALSE(doc.json.Has("materials"));
    EXPECT_FALSE(ReadMesh(folder + "/plain.glb").hasTags);

    // No input is named, so the tool supplies its own mesh; the checks below need it to have tags
    // 1 and 2.
    ASSERT_EQ(RunBrevane("lod -o " + folder + "/torus.glb --ratios 1,0.5,0.25"), 0);
    doc = LoadGltfDocument(folder + "/torus.glb");
    CheckLevels(doc.json, 2, 3);
    ASSERT_EQ(doc.json["materials"].Size(), 2u);
    // A material's index is not its tag value: tag 1 sits at index 0.
    EXPECT_EQ(doc.json["materials"][0]["name"].string, "tag_1");
    EXPECT_EQ(doc.json["materials"][1]["name"].string, "tag_2");
}

} // namespace
