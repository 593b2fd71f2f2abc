// Option parsing for the commands with their own option sets (convert, thumbnail).
#pragma once

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vrmesh {

struct CommandLine {
  std::vector<std::string> positional;
  std::set<std::string> flags;             // "--force", ...
  std::map<std::string, long long> counts;  // "--size" -> 512, ...
};

// Parses args[1..]: `flagNames` take no value, `countNames` a decimal count from 1 to
// `maxCount` ("--name N" or "--name=N"). On a usage error writes it with `usage` and returns false.
bool ParseCommandLine(const std::vector<std::string>& args, const std::set<std::string>& flagNames,
                      const std::set<std::string>& countNames, long long maxCount, const char* usage,
                      CommandLine* out, std::ostream& err);


}  // namespace vrmesh
