// `vrmesh info`: what the reader and the file's blocks say, as text or one JSON object a line.
#include <nlohmann/json.hpp>

#include <string>

#include "vrmesh/Commands.h"
#include "vrmesh/FileReport.h"
#include "meshfile/VoxelFlags.h"
#include "vrmesh/JsonText.h"

using meshfile::MeshBox;
using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VOXEL_FLAG_PREVIEW;

namespace vrmesh {
namespace {

std::string FlagNames(uint32_t flags) {
    std::string names;
    auto add = [&](const char* name) {
        if (!names.empty()) names += ", ";
        names += name;
    };
    if (flags & VOXEL_FLAG_GEOMETRY) add("geometry");
    if (flags & VOXEL_FLAG_PREVIEW) add("preview");
    if (flags & ~(VOXEL_FLAG_GEOMETRY | VOXEL_FLAG_PREVIEW)) add("other bits");
    return names.empty() ? "none" : names;
}

std::string BoxText(const MeshBox& b) {
    std::string text = "(";
    const float values[6] = {b.minX, b.minY, b.minZ, b.maxX, b.maxY, b.maxZ};
    for (int i = 0; i < 6; ++i) {
        text += FloatText(values[i]);
        text += i == 2 ? ") - (" : i == 5 ? ")" : ", ";
    }
    return text;
}

std::string MagicText(uint32_t magic) {
    std::string text = Hex32(magic) + " \"";
    for (int i = 0; i < 4; ++i) {
        unsigned char c = static_cast<unsigned char>(magic >> (8 * i));
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
    }
    text += '"';
    return text;
}

void WriteTextHeader(std::ostream& out, const std::string& path, const FileReport& f) {
    out << "file: " << path << "\n"
        << "size: " << f.fileSize << " bytes\n"
        << "magic: " << MagicText(f.magic) << "\n"
        << "table offset: " << f.tableOffset << "\n"
        << "voxels: " << f.voxelCount << "\n";
    if (!f.sharedBlock.empty()) out << "problem: " << f.sharedBlock << "\n";
}

void WriteTextVoxel(std::ostream& out, const VoxelReport& v) {
    out << "voxel " << v.index << ": offset " << v.offset << ", flags " << v.flags << " (" << FlagNames(v.flags)
        << "), bbox " << BoxText(v.bbox) << ", " << v.channels.size() << " channels\n";
    for (const ChannelReport& c : v.channels) {
        out << "  channel " << c.id << (c.name.empty() ? "" : " (" + c.name + ")") << ": element size " << c.elementSize
            << ", elements " << c.numElements << ", flags " << c.flags << ", extra " << c.extra << ", stored checksum "
            << (c.hasStoredChecksum ? Hex32(c.storedChecksum) : std::string("missing")) << ", checksum "
            << (c.complete ? Hex32(c.checksum) : std::string("none")) << ", ";
        if (c.complete) {
            out << (!c.hasStoredChecksum             ? "complete, stored checksum missing"
                    : c.storedChecksum == c.checksum ? "complete"
                                                     : "complete, checksum mismatch");
        } else if (c.byteCount < 0) {
            out << "incomplete (invalid size)";
        } else {
            out << "incomplete (" << c.heldBytes << " of " << c.byteCount << " bytes held)";
        }
        out << "\n";
    }
    if (!v.overlap.empty()) out << "  problem: " << v.overlap << "\n";
    if (!v.blockProblem.empty()) out << "  problem: " << v.blockProblem << "\n";
    if (!v.pairProblem.empty()) out << "  problem: " << v.pairProblem << "\n";
}

// JSON values through nlohmann, floats kept as floats so they print in their shortest form;
// non-finite ones become null, as JSON has no NaN or infinity.
using Json =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

Json JsonChannel(const ChannelReport& c) {
    Json j;
    j["id"] = c.id;
    j["name"] = c.name.empty() ? Json(nullptr) : Json(c.name);
    j["elementSize"] = c.elementSize;
    j["numElements"] = c.numElements;
    j["flags"] = c.flags;
    j["extra"] = c.extra;
    j["storedChecksum"] = c.hasStoredChecksum ? Json(c.storedChecksum) : Json(nullptr);
    j["checksum"] = c.complete ? Json(c.checksum) : Json(nullptr);
    j["complete"] = c.complete;
    return j;
}

Json JsonVoxel(const VoxelReport& v) {
    Json j;
    j["index"] = v.index;
    j["offset"] = v.offset;
    j["bbox"] = Json::array({v.bbox.minX, v.bbox.minY, v.bbox.minZ, v.bbox.maxX, v.bbox.maxY, v.bbox.maxZ});
    j["flags"] = v.flags;
    j["storedChannels"] = v.countRead ? Json(v.storedChannels) : Json(nullptr);
    j["overlap"] = v.overlap.empty() ? Json(nullptr) : Json(v.overlap);
    j["problem"] = v.blockProblem.empty() ? Json(nullptr) : Json(v.blockProblem);
    // A normal or texture-coordinate pair that does not fit the voxel.
    j["pairProblem"] = v.pairProblem.empty() ? Json(nullptr) : Json(v.pairProblem);
    j["channels"] = Json::array();
    for (const ChannelReport& c : v.channels) j["channels"].push_back(JsonChannel(c));
    return j;
}

// The file's fields before its voxels, as the text form's header shows them; the object is left
// open at its voxel array, which the voxels are streamed into.
void WriteJsonHeader(std::ostream& out, const std::string& path, const FileReport& f) {
    Json j;
    j["file"] = path;
    j["fileSize"] = f.fileSize;
    j["magic"] = f.magic;
    j["tableOffset"] = f.tableOffset;
    j["voxelCount"] = f.voxelCount;
    // Table entries that share one block, found from the table alone.
    j["problem"] = f.sharedBlock.empty() ? Json(nullptr) : Json(f.sharedBlock);
    std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    text.pop_back();  // the closing brace
    out << text << ",\"voxels\":[";
}

}  // namespace

int InfoCommand(const std::string& path, bool json, std::ostream& out, std::ostream& err) {
    bool first = true;
    std::string error;
    // The header is written once the file has opened, so a failure leaves stdout empty.
    bool opened = InspectFile(
        path,
        [&](const FileReport& f) {
            if (json) {
                WriteJsonHeader(out, path, f);
            } else {
                WriteTextHeader(out, path, f);
            }
        },
        [&](const VoxelReport& v) {
            if (json) {
                out << (first ? "" : ",") << JsonVoxel(v).dump(-1, ' ', false, Json::error_handler_t::replace);
            } else {
                WriteTextVoxel(out, v);
            }
            first = false;
            return static_cast<bool>(out);
        },
        &error);
    if (!opened) {
        ReportFileError(err, path, error);
        return kExitFailure;
    }
    if (json) out << "]}\n";
    return kExitOk;
}

void ReportFileError(std::ostream& err, const std::string& path, const std::string& reason) {
    err << "vrmesh: " << path << ": " << reason << "\n";
}

}  // namespace vrmesh
