// The three vrmesh commands over parsed arguments.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "Cli.h"
#include "SampleShape.h"

namespace vrmesh {

int InfoCommand(const std::string& path, bool json, std::ostream& out, std::ostream& err);
int VerifyCommand(const std::string& path, bool json, std::ostream& out, std::ostream& err);
inline int VerifyCommand(const std::string& path, std::ostream& out, std::ostream& err) {
    return VerifyCommand(path, false, out, err);
}
int SampleCommand(const std::string& path, const SampleOptions& options, std::ostream& out, std::ostream& err);

// Native builds with the converter and renderer only; `args` start with the command's name.
int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ThumbnailCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The one-line error form of every command: "vrmesh: FILE: reason".
void ReportFileError(std::ostream& err, const std::string& path, const std::string& reason);

}  // namespace vrmesh
