// glTF files from other tools: quantised (KHR_mesh_quantization) and
// compressed (EXT_meshopt_compression) data read as the floats it stands
// for, malformed compressed data refused, required extensions the tool
// cannot honour refused by name, texture transforms and plain material
// extensions kept; and OBJ sources with Latin-1 names and Windows map paths.
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "gltf_file.h"
#include "mesh_io.h"
#include "test_meshes.h"
#include "tool_error.h"

namespace {

// Outcome of one tool run: the exit code, or -1 if the process did not exit normally, and the full
// text of both output streams.
struct Result {
    int status;
    std::string out, err;
};

// Reads in binary so that the bytes come back unchanged. A file that cannot be opened gives an
// empty string, not an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The command goes through the shell with its arguments unquoted, so the paths in them must hold
// no spaces. Both streams land in fixed files in the folder, and the next run there overwrites
// them.
Result RunBrevane(const std::string& args, const std::string& folder) {
    const std::string command = std::string(BREVANE_TOOL) + " " + args + " >" + folder + "/run.out 2>" + folder + "/run.err";
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(folder + "/run.out"), Slurp(folder + "/run.err")};
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// reader or tool run opens the file. Old content is replaced.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Two triangles stored as a quantising writer stores them: positions as
// unsigned shorts (three and a pad) that the node's translation and scale
// undo, normals as normalised signed bytes, uv as normalised unsigned shorts.
std::string QuantisedSquare(const std::string& required) {
    // The pad makes each position 8 bytes, the byteStride given below. The last corner (4,4,2)
    // becomes (4,4,2) * 0.5 + (1,2,3) = (3,4,4).
    const uint16_t positions[16] = {0, 0, 0, 0, 4, 0, 0, 0, 0, 4, 0, 0, 4, 4, 2, 0};
    const int8_t normals[16] = {0, 0, 127, 0, 0, 0, 127, 0, 0, 0, -127, 0, 127, 0, 0, 0};
    // 32768 is not quite half of 65535: it stands for 0.5000076, so a reader that divides by 65536
    // gives a different value.
    const uint16_t uv[8] = {0, 0, 65535, 0, 0, 65535, 65535, 32768};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::string bin;
    // The parts are joined without gaps, so their sizes fix the offsets written in the
    // bufferViews: 0, 32, 32 + 16 = 48, 48 + 16 = 64, and 76 bytes in all. Changing an array means
    // changing these numbers too.
    for (const std::pair<const void*, size_t>& part :
         {std::pair<const void*, size_t>{positions, 32}, {normals, 16}, {uv, 16}, {indices, 12}})
        bin.append(static_cast<const char*>(part.first), part.second);
    // The caller's text is pasted in as the items of both arrays, so it must bring its own quotes
    // and commas. glTF wants every required extension listed as used as well.
    return "{\"asset\":{\"version\":\"2.0\"},\"extensionsUsed\":[" + required + "],\"extensionsRequired\":[" + required +
           "],\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0,\"translation\":[1,2,3],"
           "\"scale\":[0.5,0.5,0.5]}],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,\"NORMAL\":1,"
           "\"TEXCOORD_0\":2},\"indices\":3}]}],\"accessors\":["
           "{\"bufferView\":0,\"componentType\":5123,\"count\":4,\"type\":\"VEC3\",\"min\":[0,0,0],\"max\":[4,4,2]},"
           "{\"bufferView\":1,\"componentType\":5120,\"normalized\":true,\"count\":4,\"type\":\"VEC3\"},"
           "{\"bufferView\":2,\"componentType\":5123,\"normalized\":true,\"count\":4,\"type\":\"VEC2\"},"
           "{\"bufferView\":3,\"componentType\":5123,\"count\":6,\"type\":\"SCALAR\"}],\"bufferViews\":["
           "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":32,\"byteStride\":8},"
           "{\"buffer\":0,\"byteOffset\":32,\"byteLength\":16,\"byteStride\":4},"
           "{\"buffer\":0,\"byteOffset\":48,\"byteLength\":16,\"byteStride\":4},"
           "{\"buffer\":0,\"byteOffset\":64,\"byteLength\":12}],"
           "\"buffers\":[{\"byteLength\":76,\"uri\":\"data:application/octet-stream;base64," + Base64(bin) + "\"}]}";
}

TEST(GltfInput, QuantisedAttributesReadAsTheirValues) {
    const std::string folder = MakeTempFolder();
    WriteText(folder + "/square.gltf", QuantisedSquare("\"KHR_mesh_quantization\""));
    Mesh m = ReadMesh(folder + "/square.gltf");
    // Fatal checks, since the loops below index the mesh's arrays by these counts.
    ASSERT_EQ(m.VertexCount(), 4u);
    ASSERT_EQ(m.TriangleCount(), 2u);
    // Compared entry by entry, so the reader must also keep the vertices in file order.
    const float positions[12] = {1, 2, 3, 3, 2, 3, 1, 4, 3, 3, 4, 4};
    const float normals[12] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 1, 0, 0};
    const float uv[8] = {0, 1, 1, 1, 0, 0, 1, 1 - 32768 / 65535.0f}; // v read flipped back
    for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(m.positions[k], positions[k]) << k;
    for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(m.normals[k], normals[k]) << k;
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(m.uv[k], uv[k], 1e-6) << k;
}

TEST(GltfInput, RequiredExtensionsTheToolCannotHonourAreRefusedByName) {
    const std::string folder = MakeTempFolder();
    for (const char* extension : {"EXT_texture_webp", "KHR_technique_webgl"}) {
        SCOPED_TRACE(extension);
        const std::string path = folder + "/needs.gltf";
        // The quantisation extension is one the tool reads, as the test above shows, so a refusal
        // here must come from the second name.
        WriteText(path, QuantisedSquare("\"KHR_mesh_quantization\",\"" + std::string(extension) + "\""));
        for (const std::string command : {"info " + path, "lod " + path + " -o " + folder + "/out.glb"}) {
            Result r = RunBrevane(command, folder);
            EXPECT_EQ(r.status, 2) << command;
            EXPECT_NE(r.err.find(std::string("'") + extension + "'"), std::string::npos) << r.err;
            // The first newline must be the last character. Empty text would pass this too, as
            // both sides wrap to npos; the search for the name above rules that out.
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        }
        // A refused `lod` must not leave an output file behind, not even a partial one.
        EXPECT_FALSE(std::ifstream(folder + "/out.glb").good());
    }
}

TEST(GltfInput, MalformedCompressedDataIsRefused) {
    const std::string folder = MakeTempFolder();
    // With --separate the JSON and the binary data are files of their own, so each can be altered
    // without the other.
    ASSERT_EQ(RunBrevane("lod -o " + folder + "/torus.gltf --compress --separate --ratios 1,0.5", folder).status, 0);
    const std::string json = Slurp(folder + "/torus.gltf"), bin = Slurp(folder + "/torus.bin");
    // The untouched file must read first; otherwise the refusals below could have some other
    // cause.
    ASSERT_EQ(ReadMesh(folder + "/torus.gltf").TriangleCount(), 2304u);

    // Garbled bytes, counts the data cannot hold (of a compressed view and of
    // an accessor), a stride the codec does not take, and compressed data
    // past the end of its buffer.
    std::string garbled = bin;
    // Flips bits in every third byte. The length stays the same, so the sizes in the JSON still
    // agree and only the encoded content is wrong.
    for (size_t i = 0; i < garbled.size(); i += 3) garbled[i] = char(garbled[i] ^ 0x5A);
    // Changes the first match only, in a copy of the JSON. If the writer's key order or spacing
    // changes, the text is not found and the test reports that, rather than quietly testing an
    // unedited file.
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = json;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    struct Case {
        const char* name;
        std::string json, bin;
    };
    // 4000000000 still fits in 32 unsigned bits, but multiplied by a stride of 8 it does not, so a
    // size worked out in 32 bits would wrap to a smaller one.
    const Case cases[] = {
        {"garbled", json, garbled},
        {"view count", edited("\"mode\":\"ATTRIBUTES\",\"count\":1225", "\"mode\":\"ATTRIBUTES\",\"count\":4000000000"), bin},
        {"accessor count", edited("\"count\":1225", "\"count\":4000000000"), bin},
        {"stride", edited("\"byteStride\":8,\"mode\"", "\"byteStride\":6,\"mode\""), bin},
        {"past", edited("\"mode\":\"ATTRIBUTES\"", "\"mode\":\"ATTRIBUTES\",\"byteOffset\":99999999"), bin},
    };
    // Both files are rewritten for each case, so no damage carries over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(folder + "/torus.gltf", c.json);
        WriteText(folder + "/torus.bin", c.bin);
        // Only ToolError counts: a failed allocation or another library exception would fail the
        // test.
        EXPECT_THROW(ReadMesh(folder + "/torus.gltf"), ToolError);
    }
}

TEST(GltfInput, TextureTransformsAndPlainMaterialExtensionsAreKept) {
    const std::string folder = MakeTempFolder();
    WriteMesh(MakeTexturedGrid(8), folder + "/grid.gltf", MeshFormat::Gltf);
    JsonValue json = ParseJson(Slurp(folder + "/grid.gltf"), "grid");
    // These are references, so the edits below change `json` itself before it is written back.
    JsonValue& paint = json.object["materials"].array[0];
    JsonValue& glass = json.object["materials"].array[1];
    // Neither value is the extension's default (offset 0, scale 1), so a transform that was lost
    // cannot pass for one that was kept.
    paint.object["pbrMetallicRoughness"].object["baseColorTexture"].object["extensions"] =
        ParseJson("{\"KHR_texture_transform\":{\"offset\":[0.5,0],\"scale\":[2,2]}}", "transform");
    // The sheen refers to a texture by index, while the clearcoat holds a plain number. The first
    // is expected to be dropped with a warning, the second to be copied.
    paint.object["extensions"] = ParseJson("{\"KHR_materials_sheen\":{\"sheenColorTexture\":{\"index\":0}}}", "sheen");
    glass.object["extensions"] = ParseJson("{\"KHR_materials_clearcoat\":{\"clearcoatFactor\":0.5}}", "clearcoat");
    json.object["extensionsUsed"] =
        ParseJson("[\"KHR_texture_transform\",\"KHR_materials_sheen\",\"KHR_materials_clearcoat\"]", "used");
    WriteText(folder + "/grid.gltf", JsonText(json));

    Result r = RunBrevane("lod " + folder + "/grid.gltf -o " + folder + "/lod.glb --ratios 1,0.5", folder);
    // Dropping an extension is only a warning, so the run still succeeds.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning"), std::string::npos);
    EXPECT_NE(r.err.find("'KHR_materials_sheen'"), std::string::npos) << "an extension with textures is named: " << r.err;
    GltfDocument out = LoadGltfDocument(folder + "/lod.glb");
    const JsonValue& materials = out.json["materials"];
    ASSERT_EQ(materials.Size(), 2u);
    const JsonValue& transform =
        materials[0]["pbrMetallicRoughness"]["baseColorTexture"]["extensions"]["KHR_texture_transform"];
    // 0.5 and 2 are exact in binary, so plain equality is enough.
    EXPECT_EQ(transform["offset"][0].number, 0.5);
    EXPECT_EQ(transform["scale"][1].number, 2);
    EXPECT_FALSE(materials[0].Has("extensions")) << "the sheen's texture is not carried";
    EXPECT_EQ(materials[1]["extensions"]["KHR_materials_clearcoat"]["clearcoatFactor"].number, 0.5);
    // Gathered in a set because the order of the list does not matter. MSFT_lod is there because
    // two ratios give two levels; the dropped sheen must no longer be listed.
    std::set<std::string> used;
    for (const JsonValue& e : out.json["extensionsUsed"].array) used.insert(e.string);
    EXPECT_EQ(used, (std::set<std::string>{"MSFT_lod", "KHR_texture_transform", "KHR_materials_clearcoat"}));
}

TEST(GltfInput, ObjLatin1NamesAndBackslashMapPaths) {
    const std::string folder = MakeTempFolder();
    WriteText(folder + "/tex.png", CheckerPng());
    // "Terrainb\xe6k" in Latin-1, and a map path written on Windows.
    WriteText(folder + "/house.mtl", "newmtl Terrain\xe6k\nKd 0.5 0.5 0.5\nmap_Kd .\\tex.png\n");
    WriteText(folder + "/house.obj", "mtllib house.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                     "vt 1 1\nusemtl Terrain\xe6k\nf 1/1 2/2 3/3\nf 3/3 2/2 4/4\n");
    Mesh m = ReadMesh(folder + "/house.obj");
    ASSERT_EQ(m.images.size(), 1u) << "the map beside the OBJ is found";
    // The image bytes are kept as they were, not encoded anew.
    EXPECT_EQ(m.images[0].bytes, CheckerPng());

    Result r = RunBrevane("lod " + folder + "/house.obj -o " + folder + "/house.glb --ratios 1", folder);
    ASSERT_EQ(r.status, 0) << r.err;
    // Latin-1 0xE6 is 11100110 in bits. UTF-8 puts the top two bits in 0xC0 + 3 = 0xC3 and the low
    // six in 0x80 + 0x26 = 0xA6.
    const std::string utf8 = "Terrain\xc3\xa6k";
    EXPECT_EQ(LoadGltfDocument(folder + "/house.glb").json["materials"][0]["name"].string, utf8);
    r = RunBrevane("info " + folder + "/house.glb --json", folder);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"" + utf8 + "\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\xe6k"), std::string::npos) << "no Latin-1 byte left";
}

} // namespace
