// `vrmesh verify`: every block whole, every stored checksum equal to the data's.
#include <nlohmann/json.hpp>

#include <string>

#include "Commands.h"
#include "FileReport.h"
#include "JsonText.h"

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

Verdict VerifyFile(const std::string& path) {
    Verdict verdict;
    std::string error;
    verdict.opened = InspectFile(
        path,
        [&](const FileReport& f) {
            verdict.voxels = f.voxelCount;
            verdict.fault = f.sharedBlock;
        },
        [&](const VoxelReport& v) {
            if (!verdict.fault.empty()) return false;  // found from the table: no block needs reading
            verdict.fault = FirstFault(v);
            verdict.channels += static_cast<long long>(v.channels.size());
            return verdict.fault.empty();
        },
        &error, &verdict.openError);
    if (!verdict.opened) {
        verdict.fault = error;
        verdict.voxels = 0;
        verdict.channels = 0;
    }
    return verdict;
}

int VerifyCommand(const std::string& path, bool json, std::ostream& out, std::ostream& err) {
    const Verdict verdict = VerifyFile(path);
    if (json) {
        // One object a line: the file, whether it passed, and what was counted or found.
        nlohmann::ordered_json j;
        j["file"] = path;
        j["ok"] = verdict.Sound();
        if (verdict.opened) {
            j["voxels"] = verdict.voxels;
            j["channels"] = verdict.channels;
        }
        j["fault"] = verdict.Sound() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(verdict.fault);
        out << j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    }
    if (!verdict.Sound()) {
        ReportFileError(err, path, verdict.fault);
        return kExitFailure;
    }
    if (!json) out << path << ": ok, " << verdict.voxels << " voxels, " << verdict.channels << " channels\n";
    return kExitOk;
}

}  // namespace vrmesh
