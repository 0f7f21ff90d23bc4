// Command-line parsing for the subcommands: positional arguments, options
// with values ("--size 2" or "--size=2"), and strict number parsing that names
// the option whose value is malformed.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values; // option name (with dashes) -> value
    std::set<std::string> flags;               // options without a value that were given
    bool help = false;

    bool Has(const std::string& option) const { return values.count(option) != 0 || flags.count(option) != 0; }
    const std::string& Required(const std::string& command, const std::string& option) const;
};

// Parses args of `command`; every option in `withValue` takes a value, every
// one in `flags` takes none, any other option is an error. "-h" and "--help"
// set help.
ParsedArgs ParseArgs(const std::string& command, const std::vector<std::string>& args,
                     const std::set<std::string>& withValue, const std::set<std::string>& flags = {});

// The output settings every writing command takes: --ascii and --binary
// (PLY), --separate (.gltf), --quantize and --compress (.gltf, .glb). Checks that they fit the output `format`.
struct WriteOptions;
enum class MeshFormat;
void ParseWriteOptions(const ParsedArgs& parsed, MeshFormat format, WriteOptions& options);
extern const std::set<std::string> kWriteFlags;

uint32_t ParseCount(const std::string& option, const std::string& text);
float ParseFloat(const std::string& option, const std::string& text);
std::vector<std::string> SplitList(const std::string& text, char separator);
