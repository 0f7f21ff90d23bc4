// The meshes held apart, as bench/held_apart_meshes.tsv lists them: real
// meshes from Debian packages that no quality rule was tuned on.
#pragma once

#include <string>
#include <vector>

enum class HeldApartReader { Off, Assimp, AssimpPositions };

struct HeldApartMesh {
    std::string name, package, licence, what;
    HeldApartReader reader = HeldApartReader::Off;
    std::string path; // where the bench reads it
};

// The list's meshes, each with the path it is read from: a file inside an
// archive in `extractedDir` under its own file name, any other file where
// the list names it. False (and `error` set) when the list cannot be read or
// a line does not have its seven fields and a known reader.
bool ReadHeldApartList(const std::string& listPath, const std::string& extractedDir,
                       std::vector<HeldApartMesh>& meshes, std::string& error);
