// One conversion, into .vrmesh from what the importer reads or out of .vrmesh through the
// exporter: what `vrmesh convert IN OUT` and each file of a batch run.
#pragma once

#include <cstdint>
#include <string>

#include "batch/Batch.h"

namespace batch {

struct Conversion {
    std::string error, errorFile;  // the reason of a failure and the file it concerns
    // Into .vrmesh: what was written. Out of .vrmesh: vertices and faces of the mesh exported,
    // voxels of the file read.
    convert::VrmeshWriteStats stats;
    uint64_t vertices = 0, faces = 0;
    uint32_t voxels = 0;
};

// Converts `in` into `out` in `format` ("vrmesh" or an export format from
// convert::ExportFormatFor); the output appears whole or not at all, an existing one replaced
// only with `replace`. False with the reason in `result`.
bool ConvertFile(const std::string& in, const std::string& out, const std::string& format,
                 const ConvertOptions& options, bool replace, Conversion* result,
                 convert::Progress* progress = nullptr);

}  // namespace batch
