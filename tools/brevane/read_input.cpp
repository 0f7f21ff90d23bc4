/*
 * Reads a mesh while a stage report times the read.
 */
#include "commands.h"
#include "mesh_io.h"
#include "progress.h"

Mesh ReadInput(const std::string& path) {
    Stage stage("reading " + path);
    return ReadMesh(path);
}
