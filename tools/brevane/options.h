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
    bool help = false;

    bool Has(const std::string& option) const { return values.count(option) != 0; }
    const std::string& Required(const std::string& command, const std::string& option) const;
};

// Parses args of `command`; every option in `withValue` takes a value, any
// other option is an error. "-h" and "--help" set help.
ParsedArgs ParseArgs(const std::string& command, const std::vector<std::string>& args,
                     const std::set<std::string>& withValue);

uint32_t ParseCount(const std::string& option, const std::string& text);
float ParseFloat(const std::string& option, const std::string& text);
std::vector<std::string> SplitList(const std::string& text, char separator);
