// `vrmesh info`: what the reader and the file's blocks say, as text or one JSON object.
#include <string>

#include "commands.h"
#include "file_report.h"
#include "json_text.h"

namespace vrmesh {
namespace {

std::string FlagNames(uint32_t flags) {
  std::string names;
  auto add = [&](const char* name) {
    if (!names.empty()) names += ", ";
    names += name;
  };
  if (flags & kGeometryFlag) add("geometry");
  if (flags & kPreviewFlag) add("preview");
  if (flags & ~(kGeometryFlag | kPreviewFlag)) add("other bits");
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
    out << "  channel " << c.id << ": element size " << c.elementSize << ", elements " << c.numElements
        << ", flags " << c.flags << ", extra " << c.extra << ", stored checksum "
        << (c.hasStoredChecksum ? Hex32(c.storedChecksum) : std::string("missing")) << ", checksum "
        << (c.complete ? Hex32(c.checksum) : std::string("none")) << ", ";
    if (c.complete) {
      out << (!c.hasStoredChecksum               ? "complete, stored checksum missing"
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
}

void WriteJsonVoxel(std::ostream& out, const VoxelReport& v, bool first) {
  out << (first ? "\n" : ",\n") << "    {\"index\": " << v.index << ", \"offset\": " << v.offset << ", \"bbox\": ["
      << JsonFloat(v.bbox.minX) << ", " << JsonFloat(v.bbox.minY) << ", " << JsonFloat(v.bbox.minZ) << ", "
      << JsonFloat(v.bbox.maxX) << ", " << JsonFloat(v.bbox.maxY) << ", " << JsonFloat(v.bbox.maxZ)
      << "], \"flags\": " << v.flags << ", \"channels\": [";
  for (std::size_t i = 0; i < v.channels.size(); ++i) {
    const ChannelReport& c = v.channels[i];
    out << (i ? ",\n" : "\n") << "      {\"id\": " << c.id << ", \"elementSize\": " << c.elementSize
        << ", \"numElements\": " << c.numElements << ", \"flags\": " << c.flags << ", \"extra\": " << c.extra
        << ", \"storedChecksum\": " << (c.hasStoredChecksum ? std::to_string(c.storedChecksum) : "null")
        << ", \"checksum\": " << (c.complete ? std::to_string(c.checksum) : "null")
        << ", \"complete\": " << (c.complete ? "true" : "false") << "}";
  }
  out << (v.channels.empty() ? "]}" : "\n    ]}");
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
          out << "{\"tableOffset\": " << f.tableOffset;
          // The reader's text is words and numbers only: nothing in it needs escaping.
          if (!f.sharedBlock.empty()) out << ", \"problem\": \"" << f.sharedBlock << "\"";
          out << ", \"voxels\": [";
        } else {
          WriteTextHeader(out, path, f);
        }
      },
      [&](const VoxelReport& v) {
        json ? WriteJsonVoxel(out, v, first) : WriteTextVoxel(out, v);
        first = false;
        return static_cast<bool>(out);
      },
      &error);
  if (!opened) {
    ReportFileError(err, path, error);
    return kExitFailure;
  }
  if (json) out << (first ? "]}\n" : "\n  ]}\n");
  return kExitOk;
}

void ReportFileError(std::ostream& err, const std::string& path, const std::string& reason) {
  err << "vrmesh: " << path << ": " << reason << "\n";
}

}  // namespace vrmesh
