// Round trips through every file format, the readers' handling of groups,
// materials and shared vertices, and the OFF reader's errors.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "gltf_file.h"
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
    {".off", {true, true, false, true, true, false}, 8},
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
    // PLY in both encodings: binary (the default) reads back bit for bit.
    for (bool ascii : {false, true}) {
        const std::string path = folder + (ascii ? "/ascii.ply" : "/binary.ply");
        WriteOptions options;
        options.asciiPly = ascii;
        WriteMesh(mesh, path, MeshFormat::Ply, options);
        std::ifstream in(path);
        std::string magic, format;
        std::getline(in, magic);
        std::getline(in, format);
        EXPECT_EQ(format, ascii ? "format ascii 1.0" : "format binary_little_endian 1.0");
        ExpectSameCorners(mesh, ReadMesh(path), {true, true, false, true, true, false}, ascii ? 1e-6f : 0.0f);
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
        // Reading gives level 0 (the default scene) over all 8 vertices;
        // the levels are counted from the file itself.
        Mesh back = ReadMesh(path);
        EXPECT_EQ(back.VertexCount(), 8u);
        ExpectSameCorners(levels.vertices, back, {true, true, true, true, true, true}, 1e-6f);
        std::vector<GltfLevel> counts = ReadGltfLevels(path);
        ASSERT_EQ(counts.size(), 2u);
        EXPECT_EQ(counts[0].triangles, 4u);
        EXPECT_EQ(counts[1].triangles, 2u);
        EXPECT_EQ(counts[0].verticesReferenced, 8u);
        EXPECT_EQ(counts[1].verticesReferenced, 6u);
    }
}

TEST(Formats, OffHeadersCarryNormalsColoursAndUv) {
    const std::string folder = MakeTempFolder();
    struct Case {
        const char* text;
        bool normals, colors, uv;
        float red, alpha, u; // of vertex 1
    };
    const Case cases[] = {
        // COFF with 0-255 RGB, COFF with float RGBA, NOFF, and all three.
        {"COFF\n3 1 0\n0 0 0 255 0 0\n1 0 0 51 102 0\n0 1 0 0 0 255\n3 0 1 2\n", false, true, false, 0.2f, 1, 0},
        {"COFF\n3 1 0\n0 0 0 1 0 0 1\n1 0 0 0.5 0 0 0.25\n0 1 0 0 0 1 1\n3 0 1 2\n", false, true, false, 0.5f, 0.25f, 0},
        {"NOFF\n3 1 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n3 0 1 2\n", true, false, false, 0, 0, 0},
        {"STCNOFF\n3 1 0\n0 0 0 0 0 1 1 1 1 1 0 0\n1 0 0 0 0 1 0.75 0 0 0.5 0.5 0\n0 1 0 0 0 1 1 1 1 1 0 1\n3 0 1 2\n",
         true, true, true, 0.75f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteText(folder + "/in.off", c.text);
        Mesh m = ReadMesh(folder + "/in.off");
        ASSERT_EQ(!m.normals.empty(), c.normals);
        ASSERT_EQ(!m.colors.empty(), c.colors);
        ASSERT_EQ(!m.uv.empty(), c.uv);
        if (c.normals) {
            EXPECT_EQ(m.normals[5], 1.0f);
        }
        if (c.colors) {
            EXPECT_FLOAT_EQ(m.colors[4], c.red);
            EXPECT_FLOAT_EQ(m.colors[7], c.alpha);
        }
        if (c.uv) {
            EXPECT_FLOAT_EQ(m.uv[2], c.u);
        }
        // Written back with the same attributes.
        WriteMesh(m, folder + "/out.off", MeshFormat::Off);
        ExpectSameCorners(m, ReadMesh(folder + "/out.off"), {c.normals, c.uv, false, c.colors, true, false}, 0.0f);
    }
    WriteText(folder + "/four.off", "4OFF\n3 1 0\n0 0 0 1\n1 0 0 1\n0 1 0 1\n3 0 1 2\n");
    EXPECT_THROW(ReadMesh(folder + "/four.off"), ToolError);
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
        {"colours.off", "COFF\n3 1 0\n0 0 0 1 0\n1 0 0 1 0\n0 1 0 1 0\n3 0 1 2\n", "colour values"},
        // Non-finite coordinates, refused by every reader with one message.
        {"nan.off", "OFF\n3 1 0\n0 0 0\nnan 0 0\n0 1 0\n3 0 1 2\n", "'nan' is not a finite number"},
        {"inf.obj", "v 0 0 0\nv inf 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 1 3 4\n", "vertex 1: 'inf' is not a finite number"},
        {"nan.obj", "v 0 0 0\nv 1 nan 0\nv 0 1 0\nf 1 2 3\n", "vertex 1: 'nan' is not a finite number"},
        {"nan.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                    "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 nan\n0 1 0\n3 0 1 2\n",
         "vertex 1: 'nan' is not a finite number"},
        // Out-of-range indices are an error in every format.
        {"range.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n", "out of range"},
        {"range.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                      "element face 2\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n"
                      "3 0 1 2\n3 0 1 7\n",
         "out of range"},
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
    // glTF: out-of-range indices (assimp drops those triangles) and infinite
    // coordinates, written by hand.
    for (bool infinite : {false, true}) {
        const float positions[9] = {0, 0, 0, infinite ? INFINITY : 1.0f, 0, 0, 0, 1, 0};
        const uint32_t indices[6] = {0, 1, 2, 0, 1, 7};
        std::string data(reinterpret_cast<const char*>(positions), sizeof positions);
        data.append(reinterpret_cast<const char*>(indices), infinite ? 12 : 24);
        std::string base64 = "data:application/octet-stream;base64,";
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (size_t i = 0; i < data.size(); i += 3) {
            uint32_t chunk = uint32_t(uint8_t(data[i])) << 16 | uint32_t(uint8_t(data[i + 1])) << 8 | uint8_t(data[i + 2]);
            for (int k = 3; k >= 0; --k) base64.push_back(digits[(chunk >> (6 * k)) & 63]);
        }
        const std::string path = folder + (infinite ? "/inf.gltf" : "/range.gltf");
        WriteText(path, "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
                        "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
                        "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"},"
                        "{\"bufferView\":1,\"componentType\":5125,\"count\":" + std::string(infinite ? "3" : "6") +
                        ",\"type\":\"SCALAR\"}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36},"
                        "{\"buffer\":0,\"byteOffset\":36,\"byteLength\":" + std::string(infinite ? "12" : "24") +
                        "}],\"buffers\":[{\"byteLength\":" + std::to_string(data.size()) + ",\"uri\":\"" + base64 + "\"}]}");
        try {
            ReadMesh(path);
            ADD_FAILURE() << path << " was accepted";
        } catch (const ToolError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(infinite ? "'inf' is not a finite number" : "vertex index 7 out of range"),
                      std::string::npos) << message;
        }
    }
    EXPECT_THROW(ReadMesh(folder + "/missing.off"), ToolError);
    EXPECT_THROW(FormatOfPath("mesh.xyz"), ToolError);
}

} // namespace
