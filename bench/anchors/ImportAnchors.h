// The import and what it is measured against, in one place for every benchmark that times it
// (bench/import, bench/python, bench/convert): the plug-in's mesh assembly of a file, and two
// plain reads of the same file that no import can beat.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "import/MeshAssembly.h"
#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelMeshFile.h"
#include "gateway/HostServices.h"

namespace benchanchors {

// Open, then the import's own assembly into mesh (its refusals, the size hint through the
// reader's own file), close: the import without its node. False when the file is refused.
inline bool AssembleFile(const std::string& path, Mesh& mesh, std::vector<std::string>* names = nullptr,
                         std::int32_t* materialCount = nullptr) {
    meshfile::VoxelMeshFile reader;
    if (!reader.Open(path.c_str())) return false;
    std::int32_t count = 0;
    return KRV::BuildMeshFromVoxels(reader, mesh, materialCount ? materialCount : &count, names);
}

// The bytes of the mesh arrays the import of a file ends with.
inline std::uint64_t MeshBytes(const Mesh& mesh) {
    return std::uint64_t(mesh.getNumVerts()) * sizeof(Point3) + std::uint64_t(mesh.getNumFaces()) * sizeof(Face);
}

// What an anchor filled, handed back so that its release is timed no more than the import's
// mesh is (the host frees that when the node goes, not during the import).
using Filled = std::unique_ptr<std::uint8_t[]>;

// The first anchor: the whole file read into one fresh buffer. The bytes read, 0 on failure.
inline std::uint64_t ReadIntoFreshBuffer(const std::string& path, Filled& buffer) {
    meshfile::PlatformRawFile file;
    if (file.OpenWith(path.c_str(), meshfile::RawFile::kGenericRead, meshfile::RawFile::kShareRead,
                      meshfile::RawFile::kOpenExisting) != 0)
        return 0;
    const std::int64_t size = file.GetSize();
    buffer.reset(size > 0 ? new (std::nothrow) std::uint8_t[std::size_t(size)] : nullptr);
    std::int32_t error = 0;
    const std::uint64_t got = buffer ? meshfile::ReadUpTo(file, buffer.get(), std::uint64_t(size), error) : 0;
    file.Close();
    return got;
}

// The stricter anchor: the file read in 128 KiB pieces into one reused buffer, the pieces copied
// into a fresh output of outputBytes (the final mesh's arrays) until it is full, so that every
// output byte is written once and its first touch paid, as the import pays it. The bytes read.
inline std::uint64_t CopyPiecesIntoFreshOutput(const std::string& path, std::uint64_t outputBytes, Filled& output) {
    constexpr std::uint32_t kPiece = 128 * 1024;
    meshfile::PlatformRawFile file;
    if (file.OpenWith(path.c_str(), meshfile::RawFile::kGenericRead, meshfile::RawFile::kShareRead,
                      meshfile::RawFile::kOpenExisting) != 0)
        return 0;
    std::unique_ptr<std::uint8_t[]> piece(new (std::nothrow) std::uint8_t[kPiece]);
    output.reset(new (std::nothrow) std::uint8_t[std::size_t(outputBytes)]);
    std::uint64_t read = 0, written = 0;
    while (piece && output) {
        std::int32_t error = 0;
        const std::uint64_t got = meshfile::ReadUpTo(file, piece.get(), kPiece, error);
        if (got == 0) break;
        const std::uint64_t n = std::min(got, outputBytes - written);
        std::copy_n(piece.get(), std::size_t(n), output.get() + written);
        written += n;
        read += got;
    }
    benchmark::DoNotOptimize(output.get());
    benchmark::ClobberMemory();  // the copies are the work: keep them
    file.Close();
    return read;
}

}  // namespace benchanchors
