// Option parsing for every vrmesh command: flags, counts and positional arguments.
#pragma once

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vrmesh {

struct CommandLine {
    std::vector<std::string> positional;
    std::set<std::string> flags;              // "--force", ...
    std::map<std::string, long long> counts;  // "--size" -> 512, ...
};

// Parses args[1..]: `flagNames` take no value, `countNames` a decimal count from `minCount` to
// `maxCount` ("--name N" or "--name=N"). On a usage error writes it with `usage` and returns false.
bool ParseCommandLine(const std::vector<std::string>& args, const std::set<std::string>& flagNames,
                      const std::set<std::string>& countNames, long long minCount, long long maxCount,
                      const char* usage, CommandLine* out, std::ostream& err);

}  // namespace vrmesh
