// The contact sheet of a library: one card per .vrmesh file with its thumbnail and figures, in
// one HTML page that opens from disk (no server, no network) and loads its pictures lazily.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrmesh {

struct SheetCard {
    std::string file;  // the mesh file, relative to the sheet's folder, '/'-separated
    std::string name;  // its file name
    uint64_t size = 0;
    uint64_t faces = 0;  // geometry faces
    uint32_t voxels = 0;
    std::vector<std::string> materials;  // the names the file holds, by material id
    bool verifies = false;               // every block whole, every checksum matching
    std::string fault;                   // the first fault or open error, empty when it verifies
    std::string thumbnail;               // the picture, relative to the sheet's folder; empty when none
    std::string thumbnailError;          // why there is none
};

// Every .vrmesh file under `folder` (hidden entries skipped), sorted.
std::vector<std::string> FindMeshFiles(const std::string& folder);

// Reads one mesh file for its card; its thumbnail NAME.png beside it is made when missing or
// older than the file (`thumbnailSize` pixels; 0 makes none and takes only what exists).
SheetCard InspectCard(const std::string& path, const std::string& sheetFolder, int thumbnailSize);

// Writes the page (whole or not at all). False with a reason.
bool WriteSheet(const std::vector<SheetCard>& cards, const std::string& out, const std::string& title,
                std::string* error);

// The sheet of a batch's destination, DESTINATION/sheet.html, a card for every .vrmesh file under
// it, thumbnails made where missing (`thumbnailSize`, or 256 when 0). False with a reason;
// `page` is set either way.
bool WriteLibrarySheet(const std::string& destination, int thumbnailSize, std::string* page, std::size_t* cards,
                       std::string* error);

}  // namespace vrmesh
