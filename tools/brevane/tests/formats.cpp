// Round trips through every file format, the readers' handling of groups,
// materials and shared vertices, and the OFF reader's errors.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "mesh_io.h"
#include "test_meshes.h"
#include "tool_error.h"

namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

struct FormatCase {
    const char* extension;
    Carried carried;
    uint32_t vertices; // of the strip read back
};

const FormatCase kFormats[] = {
    // OBJ's reader gives each corner its own vertex; the exact join brings
    // back the 8 (the seam copies differ in uv). STL is a triangle soup with
    // positions only, so the seam copies become one.
    {".obj", {true, true, false, true, false, true}, 8},
    {".ply", {true, true, false, true, true, false}, 8},
    {".stl", {false, false, false, false, false, false}, 6},
    {".off", {false, false, false, false, false, false}, 8},
    {".gltf", {true, true, true, true, true, true}, 8},
    {".glb", {true, true, true, true, true, true}, 8},
};

TEST(Formats, RoundTripKeepsWhatEachFormatCarries) {
    const std::string folder = MakeTempFolder();
    const Mesh mesh = MakeSeamStrip();
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.extension);
        const std::string path = folder + "/strip" + f.extension;
        WriteMesh(mesh, path, FormatOfPath(path));
        Mesh back = ReadMesh(path);
        // Text formats go through assimp's own number parser, which may be one
        // unit in the last place off; glTF flips v on the way in and out.
        ExpectSameCorners(mesh, back, f.carried, 1e-6f);
        EXPECT_EQ(back.VertexCount(), f.vertices);
        std::remove(path.c_str());
    }
}

TEST(Formats, ObjGroupsAndMaterialsBecomeTags) {
    const std::string folder = MakeTempFolder();
    // Groups by name, a tag_<n> material, and a group coming back after
    // another: triangles keep file order and each group its own tag.
    WriteText(folder + "/groups.obj",
              "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
              "g wheel\nf 1 2 3\n"
              "g body\nusemtl tag_7\nf 2 4 3\n"
              "g wheel\nusemtl other\nf 1 3 4\n");
    Mesh m = ReadMesh(folder + "/groups.obj");
    ASSERT_EQ(m.TriangleCount(), 3u);
    ASSERT_TRUE(m.hasTags);
    EXPECT_EQ(m.tags[1], 7);
    EXPECT_NE(m.tags[0], m.tags[2]) << "same group, different material";
    EXPECT_NE(m.tags[0], 7);
    EXPECT_EQ(m.VertexCount(), 4u) << "corners at one OBJ vertex are one vertex again";
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2, 0, 2, 3}));

    WriteText(folder + "/plain.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_FALSE(ReadMesh(folder + "/plain.obj").hasTags);
}

TEST(Formats, CoincidentVerticesSurviveWhereTheFormatKeepsThem) {
    // Two triangles meeting at one point through two distinct vertices (a
    // split the cleanup makes): PLY, OFF and glTF keep them apart.
    const std::string folder = MakeTempFolder();
    Mesh m;
    m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -1, 0};
    m.indices = {0, 1, 2, 3, 4, 5};
    m.tags = {0, 0};
    for (const char* ext : {".ply", ".off", ".glb"}) {
        const std::string path = folder + "/split" + ext;
        WriteMesh(m, path, FormatOfPath(path));
        EXPECT_EQ(ReadMesh(path).VertexCount(), 6u) << ext;
    }
}

TEST(Formats, LevelsShareOneVertexSet) {
    const std::string folder = MakeTempFolder();
    MeshLevels levels;
    levels.vertices = MakeSeamStrip();
    levels.levels.push_back({levels.vertices.indices, levels.vertices.tags});
    levels.levels.push_back({{0, 1, 5, 2, 3, 7}, {4, 9}});
    for (bool binary : {false, true}) {
        const std::string path = folder + (binary ? "/levels.glb" : "/levels.gltf");
        WriteOptions options;
        options.binary = binary;
        WriteLevelsGltf(levels, path, options);
        Mesh back = ReadMesh(path);
        // Both levels read back over the one set of 8 vertices.
        EXPECT_EQ(back.VertexCount(), 8u);
        ASSERT_EQ(back.TriangleCount(), 6u);
        Mesh expected = levels.vertices;
        expected.indices.insert(expected.indices.end(), {0, 1, 5, 2, 3, 7});
        expected.tags.insert(expected.tags.end(), {4, 9});
        ExpectSameCorners(expected, back, {true, true, true, true, true, true}, 1e-6f);
    }
}

TEST(Formats, OffReaderIsExactAndFansPolygons) {
    const std::string folder = MakeTempFolder();
    // Counts on the header line, comments, a quad, and decimals that a
    // sloppy parser rounds to the neighbouring float.
    WriteText(folder + "/quad.off",
              "OFF 4 1 0 # counts here\n"
              "0.380304 0.262241 -2.64424e-005\n1.648870 0 0\n# a comment line\n1 1 0\n0 1 0\n"
              "4 0 1 2 3\n");
    Mesh m = ReadMesh(folder + "/quad.off");
    EXPECT_EQ(m.positions[0], std::strtof("0.380304", nullptr));
    EXPECT_EQ(m.positions[1], std::strtof("0.262241", nullptr));
    EXPECT_EQ(m.positions[2], std::strtof("-2.64424e-005", nullptr));
    EXPECT_EQ(m.positions[3], std::strtof("1.648870", nullptr));
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(Formats, MalformedFilesNameTheFileAndPlace) {
    const std::string folder = MakeTempFolder();
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"badnumber.off", "OFF\n3 1 0\n0 0 0\n1 x 0\n0 1 0\n3 0 1 2\n", "line 4"},
        {"range.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n", "out of range"},
        {"short.off", "OFF\n3 1 0\n0 0 0\n", "ends before"},
        {"noheader.off", "3 1 0\n0 0 0\n", "not an OFF file"},
        {"empty.off", "OFF\n3 0 0\n0 0 0\n1 0 0\n0 1 0\n", "no triangles"},
        {"points.obj", "v 0 0 0\nv 1 0 0\n", "'"},
        {"garbage.ply", "this is not a ply file\n", "cannot read"},
        {"garbage.glb", "glTF but not really", "cannot read"},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        WriteText(path, c.text);
        try {
            ReadMesh(path);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ToolError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
    EXPECT_THROW(ReadMesh(folder + "/missing.off"), ToolError);
    EXPECT_THROW(FormatOfPath("mesh.xyz"), ToolError);
}

} // namespace
