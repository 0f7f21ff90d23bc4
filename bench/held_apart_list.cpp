/*
 * Reads a tab-separated list of meshes line by line into records, skipping blank lines and #
 * comments. Each line is cut into fields, its reader name mapped to the enum and its path worked
 * out. The first bad line ends the read, and meshes then keeps the records before it.
 */
#include "held_apart_list.h"

#include <fstream>
#include <sstream>

namespace {

// getline yields nothing after a final tab, so a line whose last column is empty comes out one
// field short and is rejected.
std::vector<std::string> TabFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

bool ReaderNamed(const std::string& name, HeldApartReader& reader) {
    if (name == "off") reader = HeldApartReader::Off;
    else if (name == "assimp") reader = HeldApartReader::Assimp;
    else if (name == "assimp-positions") reader = HeldApartReader::AssimpPositions;
    else return false;
    return true;
}

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool ReadHeldApartList(const std::string& listPath, const std::string& extractedDir,
                       std::vector<HeldApartMesh>& meshes, std::string& error) {
    std::ifstream in(listPath);
    if (!in) {
        error = "cannot read " + listPath;
        return false;
    }
    meshes.clear();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        // name, reader, package, archive, file, licence, what
        const std::vector<std::string> f = TabFields(line);
        HeldApartMesh m;
        // The size test comes first, since the others index into f.
        if (f.size() != 7 || f[0].empty() || f[4].empty() || !ReaderNamed(f[1], m.reader)) {
            error = listPath + ":" + std::to_string(number) + ": not a mesh line";
            return false;
        }
        m.name = f[0];
        m.package = f[2];
        // A dash for the archive keeps the listed path; otherwise only its last part counts:
        // models/a.off becomes extractedDir/a.off.
        m.path = f[3] == "-" ? f[4] : extractedDir + "/" + FileName(f[4]);
        m.licence = f[5];
        m.what = f[6];
        meshes.push_back(m);
    }
    return true;
}
