// brevane: the library's exports from a shell. Reads and writes mesh files,
// converts them to and from the library's descriptors, and runs cleanup,
// progressive meshes, segmentation lift, cube fitting and the self-checks.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "commands.h"
#include "tool_error.h"

#ifndef BREVANE_VERSION
#define BREVANE_VERSION "unknown"
#endif

namespace {

struct Command {
    const char* name;
    int (*run)(const Args&);
    const char* summary;
    const char* help;
};

const char* kFormats =
    "Formats, chosen by extension: .obj .ply .stl .off .gltf .glb. Kept where the format\n"
    "carries them: normals (OBJ, PLY, glTF), uv (OBJ, PLY, glTF), a second uv set (glTF),\n"
    "colours (PLY, glTF; OBJ without alpha) and triangle tags (OBJ groups, glTF primitives;\n"
    "a group or material named tag_<n> is tag n).\n";

const Command kCommands[] = {
    {"lod", RunLod, "simplify into levels of detail",
     "usage: brevane lod [INPUT] -o OUT [--triangles N,N,... | --ratios r,r,...]\n\n"
     "Builds the progressive mesh of INPUT (without INPUT: a built-in torus with a uv seam\n"
     "and two tags), reads its full-detail vertices, then the level of each triangle budget:\n"
     "the coarsest level with at least that many triangles. Prints one table row per level.\n\n"
     "  -o OUT             a .gltf or .glb OUT holds one mesh per level over one shared vertex\n"
     "                     buffer; other formats get one file per level, OUT_lod<k>.<ext>\n"
     "                     (just OUT for a single budget)\n"
     "  --triangles N,...  triangle budgets\n"
     "  --ratios r,...     budgets as fractions (0 to 1) of the full-detail triangle count;\n"
     "                     the default is 1,0.5,0.25,0.1\n"},
    {"clean", RunClean, "weld, remove degenerates, make manifold",
     "usage: brevane clean INPUT -o OUT\n\n"
     "Runs the library's cleanup: welds corners closer than 1e-6, removes degenerate\n"
     "triangles and splits non-manifold edges and vertices. Prints the vertex counts before\n"
     "and after, the triangles removed and the vertices split.\n"},
    {"lift", RunLift, "carry per-triangle labels from a level to full detail",
     "usage: brevane lift INPUT --level N --labels FILE -o FILE\n\n"
     "Builds the progressive mesh of INPUT, goes to the level `lod` gives for the budget N,\n"
     "and lifts the labels of that level's triangles (FILE: one integer per line, in the\n"
     "level's triangle order, as `lod` writes it) to full detail. Writes one label per\n"
     "full-detail triangle, in the order of `lod --ratios 1`.\n"},
    {"fit", RunFit, "move and scale into a cube",
     "usage: brevane fit INPUT -o OUT --size S [--offset x,y,z]\n\n"
     "Moves the vertex mean to the origin (plus the offset, which is scaled with the mesh)\n"
     "and scales uniformly so that the largest side of the bounding box becomes S/2, which\n"
     "puts the mesh inside the cube of side S around the origin. Meshes whose largest side\n"
     "is below 1e-6 or above 1e6 are left unchanged.\n"},
    {"info", RunInfo, "counts, bounds, attributes and topology of a file",
     "usage: brevane info INPUT\n\n"
     "Prints vertex and triangle counts, the bounding box, the attributes present, boundary\n"
     "and non-manifold edges and edge-connected components (vertices at one position count\n"
     "as one point).\n"},
    {"selftest", RunSelftest, "run the library's self-checks",
     "usage: brevane selftest\n\n"
     "Runs every Brevane_Test export, one line each; exit status 1 if any fails.\n"},
};

void PrintUsage(FILE* to) {
    std::fprintf(to, "usage: brevane COMMAND [ARGS]   (brevane COMMAND --help for details)\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(to, "  %-9s %s\n", c.name, c.summary);
    std::fprintf(to, "\n  --help     this text\n  --version  the version\n\n%s", kFormats);
    std::fprintf(to, "\nExit status: 0 done, 1 a self-check failed, 2 a bad file, format, number or option.\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        PrintUsage(stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("brevane %s\n", BREVANE_VERSION);
        return 0;
    }
    for (const Command& c : kCommands) {
        if (first != c.name) continue;
        Args args(argv + 2, argv + argc);
        for (const std::string& a : args)
            if (a == "--help" || a == "-h") {
                std::printf("%s\n%s", c.help, kFormats);
                return 0;
            }
        try {
            return c.run(args);
        } catch (const ToolError& e) {
            std::fprintf(stderr, "brevane %s: %s\n", c.name, e.what());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "brevane %s: failed: %s\n", c.name, e.what());
        }
        return 2;
    }
    std::fprintf(stderr, "brevane: unknown command '%s' (try brevane --help)\n", first.c_str());
    return 2;
}
