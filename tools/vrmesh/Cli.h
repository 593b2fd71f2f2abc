// vrmesh's command line as a library call, so tests drive it without a process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vrmesh {

// Exit codes: 0 success, 1 a file could not be read or written or failed verification,
// 2 a usage error.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs one vrmesh command; `args` are the words after the program name.
int RunVrmesh(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vrmesh
