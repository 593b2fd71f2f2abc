// The three vrmesh commands over parsed arguments.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Cli.h"
#include "SampleShape.h"

namespace vrmesh {

// What verify finds in one file: whether it opened, its first fault (empty when sound), and what
// was counted on the way.
struct FileCheck {
    bool opened = false;
    std::string problem;
    int voxels = 0;
    long long channels = 0;
    uint64_t size = 0;
    uint64_t geometryFaces = 0;
};
FileCheck CheckFile(const std::string& path);

int InfoCommand(const std::string& path, bool json, std::ostream& out, std::ostream& err);
int VerifyCommand(const std::string& path, bool json, std::ostream& out, std::ostream& err);
inline int VerifyCommand(const std::string& path, std::ostream& out, std::ostream& err) {
    return VerifyCommand(path, false, out, err);
}
int SampleCommand(const std::string& path, const SampleOptions& options, std::ostream& out, std::ostream& err);

// Native builds with the converter and renderer only; `args` start with the command's name.
int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ThumbnailCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int SheetCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The one-line error form of every command: "vrmesh: FILE: reason".
void ReportFileError(std::ostream& err, const std::string& path, const std::string& reason);

}  // namespace vrmesh
