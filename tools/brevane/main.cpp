// brevane: the library's exports from a shell. Reads and writes mesh files,
// converts them to and from the library's descriptors, and runs cleanup,
// progressive meshes (with a browser viewer of the levels), segmentation
// lift, cube fitting and the self-checks.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "commands.h"
#include "progress.h"
#include "tool_error.h"

#ifndef BREVANE_VERSION
// Stands in when the build passes no BREVANE_VERSION of its own, so `brevane --version` then
// prints "brevane unknown" instead of failing to compile.
#define BREVANE_VERSION "unknown"
#endif

namespace {

// One row of the command table. Usage text, per-command help and dispatch all read these rows, and
// the name also prefixes the command's error messages.
struct Command {
    const char* name;
    // Gets the arguments after the command name. What it returns becomes the exit status of the
    // process; a failure may also be thrown, which main turns into a message and a status.
    int (*run)(const Args&);
    const char* summary;
    // Printed as an argument of "%s", never as a format, so a bare percent sign in the text is
    // harmless. It has to end with a newline because option blocks may be appended straight after
    // it.
    const char* help;
};

// Closes both the general usage and each command's help.
const char* kFormats =
    "Formats, chosen by extension: .obj .ply .stl .off .gltf .glb. Kept where the format\n"
    "carries them: normals (OBJ, PLY, OFF, glTF), uv (OBJ, PLY, OFF, glTF), a second uv set\n"
    "(glTF), colours (PLY, OFF, glTF; OBJ without alpha), triangle tags (OBJ groups, glTF\n"
    "primitives; a group or material named tag_<n> is tag n) and the materials of a glTF or\n"
    "OBJ source (glTF output; each material is a tag). PLY is written binary unless --ascii;\n"
    "a .gltf is self-contained unless --separate (buffer and images in files beside it).\n";

// Appended to the help of the commands that build a progressive mesh (lod, view, lift). The
// two-space indent and the text column match the option lists in the table, so the block reads as
// their continuation.
const char* kModeOptions =
    "  --quality          the default: the progressive mesh in the library's quality mode\n"
    "                     (BREVANE_QUALITY): levels closer to full detail on most meshes\n"
    "  --faithful         the library's faithful simplification (Brevane_CreateProgressiveMesh)\n"
    "  --quiet            no progress on stderr (a bar on a terminal, else a line per stage);\n"
    "                     Ctrl-C cancels the run cleanly, nothing written\n";

// Appended to the help of lod, clean and fit, after the mode options where a command has both.
const char* kWriteOptions =
    "  --ascii            PLY output in ASCII (--binary, the default, is little-endian)\n"
    "  --separate         .gltf output with its buffer in OUT.bin and images beside it\n"
    "  --quantize         glTF attributes quantised as KHR_mesh_quantization allows\n"
    "                     (positions 14-bit, normals 8-bit, uv 12-bit, colours 8-bit)\n"
    "  --compress         glTF quantised, then compressed with EXT_meshopt_compression\n";

// The order here is the order of the usage list. A new row is dispatched without further changes,
// but its help gets the shared option blocks only if its name is also added to the tests in main.
const Command kCommands[] = {
    {"lod", RunLod, "simplify into levels of detail",
     "usage: brevane lod [INPUT] -o OUT [--triangles N,N,... | --ratios r,r,... | --levels N|many]\n"
     "                   [--quality | --faithful] [--json] [--quiet]\n"
     "       brevane lod INPUT... -o DIR/ [--format EXT] [-j N] [--timeout S] [--max-memory N]\n"
     "                   [budgets] [--faithful] [--json]\n\n"
     "Builds the progressive mesh of INPUT (without INPUT: a built-in torus with a uv seam\n"
     "and two tags), reads its full-detail vertices, then the level of each triangle budget:\n"
     "the coarsest level with at least that many triangles. Prints one table row per level\n"
     "with its error: the larger of the largest sampled distances from the level to full\n"
     "detail and from full detail to the level (so lost area shows), in % of the\n"
     "bounding-box diagonal. A budget below the coarsest level gets a warning line.\n"
     "An output that is one of the inputs is refused.\n\n"
     "  -o OUT             a .gltf or .glb OUT holds every level over one shared vertex\n"
     "                     buffer (level 0 in the default scene, the others through\n"
     "                     MSFT_lod and a scene each); other formats get one file per level,\n"
     "                     OUT_lod<k>.<ext> (just OUT for a single budget)\n"
     "  --triangles N,...  triangle budgets\n"
     "  --ratios r,...     budgets as fractions (0 to 1) of the full-detail triangle count;\n"
     "                     the default is 1,0.5,0.25,0.1\n"
     "  --levels N|many    N levels (many: 32) from full detail to the coarsest level,\n"
     "                     evenly spaced in the logarithm of the triangle count\n"
     "  --json             the report as JSON on stdout instead of the table\n"
     "Several INPUTs, or a folder (its mesh files), make a batch: each file is written to\n"
     "DIR/<name>.<EXT> (EXT glb unless --format; inputs that share a name keep their own\n"
     "extension, DIR/pig.off.glb and DIR/pig.stl.glb), DIR is made when missing, and each\n"
     "file runs in a process of its own, -j N at a time (default: the cores), so that a\n"
     "file that crashes, hangs or runs out of memory fails alone. One line per file is\n"
     "printed, then the counts and the time (in the JSON too); the exit status is 2 when\n"
     "any file failed.\n"
     "  --timeout S        stop a file after S seconds (default 600)\n"
     "  --max-memory N     a file's data memory limit in bytes, or with K, M or G (default:\n"
     "                     half the machine's memory)\n"},
    {"view", RunView, "look at the levels of detail in a browser",
     "usage: brevane view [INPUT] [--triangles N,... | --ratios r,... | --levels N|many]\n"
     "                    [--quality | --faithful] [--quiet] [-o DIR] [--port P] [--exit-after N]\n\n"
     "Builds the levels as `lod` does (full detail always first), writes DIR/lod.glb, the\n"
     "levels' report and a page (three.js, copied from its npm package), serves DIR on\n"
     "127.0.0.1 and prints the URL. The page has a slider over the levels with each one's\n"
     "triangles, vertices and error, flat shading and wireframe switches, back faces in red,\n"
     "and full detail beside the level under one camera.\n\n"
     "  -o DIR             the page's folder (made if missing; default: a new one in $TMPDIR)\n"
     "  --port P           the port (default: any free one)\n"
     "  --exit-after N     stop after answering N requests (default: serve until stopped)\n"},
    {"clean", RunClean, "weld, remove degenerates, make manifold",
     "usage: brevane clean INPUT -o OUT [--json]\n\n"
     "Runs the library's cleanup: welds corners closer than 1e-6, removes degenerate\n"
     "triangles and splits non-manifold edges and vertices. Prints the vertex counts before\n"
     "and after, the triangles removed and the vertices split (as JSON with --json).\n"},
    {"lift", RunLift, "carry per-triangle labels from a level to full detail",
     "usage: brevane lift INPUT --triangles N --labels FILE -o FILE [--quality | --faithful] [--quiet]\n\n"
     "Builds the progressive mesh of INPUT, goes to the level `lod` gives for the triangle\n"
     "budget N (--level N is the old name of --triangles N), and lifts the labels of that\n"
     "level's triangles (FILE: one integer per line, in the level's triangle order, as `lod`\n"
     "writes it, in the same mode) to full detail. Writes one label per full-detail\n"
     "triangle, in the order of `lod --ratios 1`.\n"},
    {"fit", RunFit, "move and scale into a cube",
     "usage: brevane fit INPUT -o OUT --size S [--offset x,y,z]\n\n"
     "Moves the vertex mean to the origin (plus the offset, which is scaled with the mesh)\n"
     "and scales uniformly so that the largest side of the bounding box becomes S/2, which\n"
     "puts the mesh inside the cube of side S around the origin. Meshes whose largest side\n"
     "is below 1e-6 or above 1e6 are left unchanged.\n"},
    {"info", RunInfo, "counts, bounds, attributes and topology of a file",
     "usage: brevane info INPUT [--json]\n\n"
     "Prints vertex and triangle counts, the triangles the cleanup would remove as\n"
     "degenerate, the bounding box, the attributes and materials present, boundary and\n"
     "non-manifold edges, non-manifold vertices and edge-connected components (vertices at\n"
     "one position count as one point). For a level-of-detail glTF the counts are level 0's,\n"
     "followed by each level's triangles and vertices referenced.\n"},
    {"selftest", RunSelftest, "run the library's self-checks",
     "usage: brevane selftest\n\n"
     "Runs every Brevane_Test export, one line each; exit status 1 if any fails.\n"},
};

// The caller picks the stream: stdout when help was asked for, stderr when the command is missing,
// so a pipe reading stdout gets no usage text in place of results.
void PrintUsage(FILE* to) {
    std::fprintf(to, "usage: brevane COMMAND [ARGS]   (brevane COMMAND --help for details)\n\ncommands:\n");
    // Names are padded to 9 characters, which puts every summary at the same column; the longest
    // name now, "selftest", has 8. A name of 10 or more would push its summary out of line.
    for (const Command& c : kCommands) std::fprintf(to, "  %-9s %s\n", c.name, c.summary);
    std::fprintf(to, "\n  --help     this text\n  --version  the version\n\n%s", kFormats);
    std::fprintf(to, "\nExit status: 0 done, 1 a self-check failed, 2 a bad file, format, number or option.\n");
}

} // namespace

int main(int argc, char** argv) {
    // Must come before argv[1] is turned into a string, since with no arguments that pointer is
    // null.
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    // A std::string, so the comparisons below compare text and not pointers.
    const std::string first = argv[1];
    // The bare word "help" counts only in this first place; after a command name it is passed on
    // as an ordinary argument.
    if (first == "--help" || first == "-h" || first == "help") {
        PrintUsage(stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("brevane %s\n", BREVANE_VERSION);
        return 0;
    }
    for (const Command& c : kCommands) {
        // Names match exactly, case included. Once a row matches, every path below returns, so at
        // most one command runs.
        if (first != c.name) continue;
        // For `brevane lod pig.off -o out.glb` argc is 5 and args holds pig.off, -o and out.glb.
        // With only a command name the range is empty.
        Args args(argv + 2, argv + argc);
        // Looks through all arguments before anything runs, so a help flag wins wherever it
        // stands: `brevane lod a.obj -o --help` prints the help and writes nothing.
        for (const std::string& a : args)
            if (a == "--help" || a == "-h") {
                // strcmp because name is a plain char pointer, where == would compare addresses.
                bool writes = std::strcmp(c.name, "lod") == 0 || std::strcmp(c.name, "clean") == 0 ||
                              std::strcmp(c.name, "fit") == 0;
                bool builds = std::strcmp(c.name, "lod") == 0 || std::strcmp(c.name, "view") == 0 ||
                              std::strcmp(c.name, "lift") == 0;
                // lod gets both blocks, view and lift the mode options, clean and fit the write
                // options, info and selftest neither. The empty strings keep the four arguments in
                // step with the format.
                std::printf("%s%s%s\n%s", c.help, builds ? kModeOptions : "", writes ? kWriteOptions : "", kFormats);
                return 0;
            }
        // Handlers are tried in order, so the specific ones stand before std::exception; placed
        // after it, the std::bad_alloc one would never be reached.
        try {
            return c.run(args);
        } catch (const Interrupted& e) {
            // The leading newline moves the message off a line that a progress bar or the
            // terminal's echoed ^C may have left unfinished.
            std::fprintf(stderr, "\nbrevane %s: %s\n", c.name, e.what());
            // 128 plus SIGINT's number 2, the shell convention for a run ended by Ctrl-C.
            return 130;
        } catch (const ToolError& e) {
            // The batch form of lod reads this line back from its child processes: ChildError
            // looks for the 13 characters "brevane lod: " at the start of a stderr line and
            // reports the rest. Changing the prefix here, or in the two handlers below, would turn
            // those reports into "failed without a message".
            std::fprintf(stderr, "brevane %s: %s\n", c.name, e.what());
        } catch (const std::bad_alloc&) {
            // A fixed text, since what() of this exception says little to a user. In a batch it
            // becomes the reason shown for that one file.
            std::fprintf(stderr, "brevane %s: out of memory\n", c.name);
        } catch (const std::exception& e) {
            // The added "failed:" sets unexpected errors apart from a ToolError, whose text is
            // printed as it is.
            std::fprintf(stderr, "brevane %s: failed: %s\n", c.name, e.what());
        }
        // Reached only from the handlers that print and fall through; a command that finishes
        // returns its own status above.
        return 2;
    }
    // The loop ended without a match. This goes to stderr with status 2, as for other bad input.
    std::fprintf(stderr, "brevane: unknown command '%s' (try brevane --help)\n", first.c_str());
    return 2;
}
