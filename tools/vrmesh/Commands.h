// The three vrmesh commands over parsed arguments.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "vrmesh/Cli.h"
#include "meshfile/MeshOpenError.h"
#include "sample/SampleShape.h"

namespace vrmesh {

// What verify finds in one file, before the command, the contact sheet or the Python module's
// vrmesh.verify words it: whether it opened, its first fault, and what was counted on the way.
struct FileCheck {
    bool opened = false;  // opened as a mesh file
    // The first fault ("voxel 3 channel 1: checksum mismatch ..."), the open error's text when the
    // file does not open as a mesh file; empty when every block is whole and every checksum matches.
    std::string problem;
    meshfile::MeshOpenError openError = meshfile::MeshOpenError::None;  // why the file did not open (None for a file
                                                                        // whose size could not be had)
    int voxels = 0;
    long long channels = 0;
    uint64_t size = 0;
    uint64_t geometryFaces = 0;
    bool Sound() const { return problem.empty(); }
    // Not read at all (missing, locked, a name too long, a read error, no memory for the table),
    // rather than read and found unsound.
    bool Unreadable() const {
        return openError == meshfile::MeshOpenError::NameTooLong || openError == meshfile::MeshOpenError::CannotOpen ||
               openError == meshfile::MeshOpenError::ReadFailed || openError == meshfile::MeshOpenError::OutOfMemory;
    }
};
FileCheck CheckFile(const std::string& path);

int InfoCommand(const std::string& path, bool json, std::ostream& out, std::ostream& err);
int VerifyCommand(const std::string& path, bool json, std::ostream& out, std::ostream& err);
inline int VerifyCommand(const std::string& path, std::ostream& out, std::ostream& err) {
    return VerifyCommand(path, false, out, err);
}
int SampleCommand(const std::string& path, const sample::SampleOptions& options, std::ostream& out, std::ostream& err);

// Native builds with the converter and renderer only; `args` start with the command's name.
int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ThumbnailCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int SheetCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The one-line error form of every command: "vrmesh: FILE: reason".
void ReportFileError(std::ostream& err, const std::string& path, const std::string& reason);

}  // namespace vrmesh
