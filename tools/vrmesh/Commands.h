// The three vrmesh commands over parsed arguments.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "Cli.h"
#include "meshfile/MeshOpenError.h"
#include "SampleShape.h"

namespace vrmesh {

// What `vrmesh verify` finds in one file, before either the command or the Python module's
// vrmesh.verify words it.
struct Verdict {
    // The first fault ("voxel 3 channel 1: checksum mismatch ..."), the open error's text when the
    // file does not open as a mesh file; empty when every block is whole and every checksum matches.
    std::string fault;
    bool opened = false;  // opened as a mesh file; then counted:
    int voxels = 0;
    long long channels = 0;
    MeshOpenError openError = MeshOpenError::None;  // why the file did not open (None for a file
                                                    // whose size could not be had)
    bool Sound() const { return fault.empty(); }
    // Not read at all (missing, locked, a name too long, a read error, no memory for the table),
    // rather than read and found unsound.
    bool Unreadable() const {
        return openError == MeshOpenError::NameTooLong || openError == MeshOpenError::CannotOpen ||
               openError == MeshOpenError::ReadFailed || openError == MeshOpenError::OutOfMemory;
    }
};
Verdict VerifyFile(const std::string& path);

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
