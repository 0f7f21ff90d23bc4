// The subcommands. Each takes its arguments after the subcommand name,
// returns the exit status and throws ToolError for a user error (status 2).
#pragma once

#include <string>
#include <vector>

#include "mesh.h"

using Args = std::vector<std::string>;

int RunLod(const Args& args);
int RunClean(const Args& args);
int RunLift(const Args& args);
int RunFit(const Args& args);
int RunInfo(const Args& args);
int RunSelftest(const Args& args);
int RunView(const Args& args);

// The mesh `lod` uses without an input file: a torus with a uv layout whose
// seam runs where the parameters wrap, and two tags (one per half).
Mesh MakeBuiltinTorus();

// Reads `path` with a stage report.
Mesh ReadInput(const std::string& path);
