// `vrmesh verify`: every block whole, every stored checksum equal to the data's.
#include <nlohmann/json.hpp>

#include <string>

#include "vrmesh/Commands.h"
#include "vrmesh/FileReport.h"
#include "meshfile/VoxelFlags.h"
#include "vrmesh/JsonText.h"

using meshfile::VOXEL_FLAG_GEOMETRY;

namespace vrmesh {
namespace {

// The first fault of one voxel, or empty. Channels first: they name the most specific place.
std::string FirstFault(const VoxelReport& v) {
    const std::string where = "voxel " + std::to_string(v.index);
    if (!v.overlap.empty()) return where + ": " + v.overlap;
    for (const ChannelReport& c : v.channels) {
        const std::string channel = where + " channel " + std::to_string(c.id) + ": ";
        if (!c.complete) {
            if (c.byteCount < 0)
                return channel + "invalid size (" + std::to_string(c.elementSize) + " x " +
                       std::to_string(c.numElements) + ")";
            return channel + "data incomplete (" + std::to_string(c.heldBytes) + " of " + std::to_string(c.byteCount) +
                   " bytes)";
        }
        if (!c.hasStoredChecksum) return channel + "stored checksum missing";
        if (c.storedChecksum != c.checksum)
            return channel + "checksum mismatch (stored " + Hex32(c.storedChecksum) + ", computed " +
                   Hex32(c.checksum) + ")";
    }
    if (!v.blockProblem.empty()) return where + ": " + v.blockProblem;
    if (!v.pairProblem.empty()) return where + " " + v.pairProblem;
    return {};
}

}  // namespace

FileCheck CheckFile(const std::string& path) {
    FileCheck check;
    std::string fault, error;
    check.opened = InspectFile(
        path,
        [&](const FileReport& f) {
            check.voxels = f.voxelCount;
            check.size = f.fileSize;
            fault = f.sharedBlock;
        },
        [&](const VoxelReport& v) {
            if (!fault.empty()) return false;  // found from the table: no block needs reading
            fault = FirstFault(v);
            check.channels += static_cast<long long>(v.channels.size());
            if (v.flags & VOXEL_FLAG_GEOMETRY)
                for (const ChannelReport& c : v.channels)
                    if (c.id == 1 && c.numElements > 0) check.geometryFaces += static_cast<uint64_t>(c.numElements);
            return fault.empty();
        },
        &error, &check.openError);
    check.problem = !check.opened ? error : fault;
    return check;
}

int VerifyCommand(const std::string& path, bool json, std::ostream& out, std::ostream& err) {
    const FileCheck check = CheckFile(path);
    if (json) {
        // One object a line: the file, whether it passed, and what was counted or found.
        nlohmann::ordered_json j;
        j["file"] = path;
        j["ok"] = check.Sound();
        if (check.opened) {
            j["voxels"] = check.voxels;
            j["channels"] = check.channels;
        }
        j["fault"] = check.Sound() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(check.problem);
        out << j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    }
    if (!check.Sound()) {
        ReportFileError(err, path, check.problem);
        return kExitFailure;
    }
    if (!json) out << path << ": ok, " << check.voxels << " voxels, " << check.channels << " channels\n";
    return kExitOk;
}

}  // namespace vrmesh
