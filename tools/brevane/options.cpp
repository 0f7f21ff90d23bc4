/*
 * Sorts a subcommand's arguments into positionals, flags and option values, then turns those
 * values into numbers, lists and output settings. ParseArgs comes first and only matches names;
 * the number parsers and ParseWriteOptions judge what it collected. Rejected input ends in a
 * ToolError that names the option at fault.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "mesh_io.h"
#include "tool_error.h"

// ParseWriteOptions looks up each of these names; one added here but not there would pass
// ParseArgs and have no effect.
const std::set<std::string> kWriteFlags = {"--ascii", "--binary", "--separate", "--quantize", "--compress"};

const std::string& ParsedArgs::Required(const std::string& command, const std::string& option) const {
    auto it = values.find(option);
    if (it == values.end()) throw ToolError("'" + command + "' needs the option " + option);
    return it->second;
}

ParsedArgs ParseArgs(const std::string& command, const std::vector<std::string>& args,
                     const std::set<std::string>& withValue, const std::set<std::string>& flags) {
    ParsedArgs parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
            continue;
        }
        // A lone "-" and "--" are positional, and "--" does not end the options: what follows it
        // is still matched against them.
        if (arg.size() < 2 || arg[0] != '-' || arg == "--") {
            parsed.positional.push_back(arg);
            continue;
        }
        std::string name = arg, value;
        bool inlineValue = false;
        size_t equals = arg.find('=');
        // Only the first '=' splits, so "--a=b=c" gives --a the value "b=c"; a single-dash
        // argument is never split.
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            inlineValue = true;
        }
        if (flags.count(name) && !inlineValue) {
            if (parsed.flags.count(name)) throw ToolError("option '" + name + "' given twice");
            parsed.flags.insert(name);
            continue;
        }
        if (flags.count(name)) throw ToolError("option '" + name + "' takes no value");
        if (withValue.count(name) == 0) throw ToolError("unknown option '" + name + "' for '" + command + "'");
        if (!inlineValue) {
            if (i + 1 >= args.size()) throw ToolError("option '" + name + "' needs a value");
            // The next argument is taken whatever it looks like, so "--size -2" gives "-2"; the
            // increment keeps it from being parsed again.
            value = args[++i];
        }
        if (parsed.values.count(name)) throw ToolError("option '" + name + "' given twice");
        parsed.values[name] = value;
    }
    return parsed;
}

uint32_t ParseCount(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    // strtoull would accept spaces and a sign, and turn "-1" into a huge number, so anything but
    // digits is refused beforehand.
    bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    unsigned long long value = digitsOnly ? std::strtoull(text.c_str(), &end, 10) : 0;
    // Without digitsOnly, end is still null, so that test must come before *end. errno catches
    // numbers beyond 64 bits.
    if (!digitsOnly || errno != 0 || *end != '\0' || value > UINT32_MAX)
        throw ToolError("option '" + option + "': '" + text + "' is not a whole number from 0 to 4294967295");
    return static_cast<uint32_t>(value);
}

float ParseFloat(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    double value = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    // The bound lies just under the largest float, so the cast below cannot overflow: "1e39" is a
    // finite double but is refused.
    bool ok = !text.empty() && errno == 0 && *end == '\0' && std::isfinite(value) &&
              std::fabs(value) <= 3.4e38;
    if (!ok) throw ToolError("option '" + option + "': '" + text + "' is not a finite number");
    return static_cast<float>(value);
}

std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        // Empty parts are kept: splitting "a,,b" at ',' gives "a", "", "b", and an empty text
        // gives one empty part.
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

void ParseWriteOptions(const ParsedArgs& parsed, MeshFormat format, WriteOptions& options) {
    if (parsed.Has("--ascii") && parsed.Has("--binary"))
        throw ToolError("options '--ascii' and '--binary' exclude each other");
    for (const char* flag : {"--ascii", "--binary"})
        if (parsed.Has(flag) && format != MeshFormat::Ply)
            throw ToolError(std::string("option '") + flag + "' applies to .ply output only");
    if (parsed.Has("--separate") && format != MeshFormat::Gltf)
        throw ToolError("option '--separate' applies to .gltf output only");
    for (const char* flag : {"--quantize", "--compress"})
        if (parsed.Has(flag) && format != MeshFormat::Gltf && format != MeshFormat::Glb)
            throw ToolError(std::string("option '") + flag + "' applies to .gltf and .glb output only");
    // Nothing is stored until all checks have passed. --binary sets no field: binary follows the
    // .glb format alone.
    options.quantize = parsed.Has("--quantize");
    options.compress = parsed.Has("--compress");
    options.asciiPly = parsed.Has("--ascii");
    options.separate = parsed.Has("--separate");
    options.binary = format == MeshFormat::Glb;
}
