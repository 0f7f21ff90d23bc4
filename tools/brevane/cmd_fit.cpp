/*
 * Scales and moves a mesh into a cube of the given size and offset, then writes it in the format
 * chosen by the output path. Options are parsed and the output reserved before the input is read,
 * so a bad argument fails early. The library changes the positions in place, and a copy taken
 * beforehand tells the final message whether anything moved.
 */
#include <cstdio>
#include <cstring>

#include "brevane.h"
#include "commands.h"
#include "mesh_io.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "tool_error.h"

int RunFit(const Args& args) {
    ParsedArgs parsed = ParseArgs("fit", args, {"-o", "--size", "--offset"},
                                  {"--ascii", "--binary", "--separate", "--quantize", "--compress"});
    if (parsed.positional.size() != 1) throw ToolError("'fit' needs exactly one INPUT file");
    const std::string& out = parsed.Required("fit", "-o");
    const MeshFormat format = FormatOfPath(out);
    WriteOptions options;
    ParseWriteOptions(parsed, format, options);
    const float size = ParseFloat("--size", parsed.Required("fit", "--size"));
    // Written as a negation so that NaN is refused too; size <= 0 would let it through.
    if (!(size > 0)) throw ToolError("option '--size': must be greater than 0");
    float offset[3] = {0, 0, 0};
    if (parsed.Has("--offset")) {
        std::vector<std::string> parts = SplitList(parsed.values["--offset"], ',');
        if (parts.size() != 3) throw ToolError("option '--offset': expected x,y,z");
        for (int k = 0; k < 3; ++k) offset[k] = ParseFloat("--offset", parts[k]);
    }

    OutputFiles files;
    options.companions = &files;
    files.Protect(parsed.positional[0]);
    const FileTarget target = files.Reserve(out);
    Mesh mesh = ReadInput(parsed.positional[0]);
    // Must be taken before the fit, which overwrites the positions.
    std::vector<float> before = mesh.positions;
    Brevane_FitIntoCube(mesh.VertexCount(), mesh.positions.data(), offset, size);
    {
        Stage stage("writing " + out);
        DropUncarried(mesh, format);
        WriteMesh(mesh, target, format, options);
        files.Commit();
    }
    // Compares bytes, not values, so a change in the last bit of one coordinate already counts as
    // fitted.
    if (std::memcmp(before.data(), mesh.positions.data(), before.size() * sizeof(float)) == 0)
        std::printf("positions unchanged: the largest side of the bounding box is below 1e-6 or above 1e6\n");
    else
        std::printf("fitted %u vertices: largest side now %.9g\n", mesh.VertexCount(),
                    size * 0.5f);

    return 0;
}
