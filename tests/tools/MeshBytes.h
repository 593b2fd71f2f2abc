// Builds .vrmesh bytes by hand, so tests can make files the writer never would: unsorted or
// duplicate channels, wrong checksums, odd sizes, blocks anywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testmesh {

struct Channel {
    uint16_t id = 0;
    int32_t elementSize = 0;
    int32_t numElements = 0;
    std::string data;  // written as is; normally elementSize * numElements bytes
    uint16_t flags = 0;
    uint32_t extra = 0;
    std::optional<uint32_t> checksum;  // stored checksum; the true one when not given
};

struct Voxel {
    std::vector<Channel> channels;
    float bbox[6] = {0, 0, 0, 1, 1, 1};
    uint32_t flags = 1;
    std::optional<uint64_t> offset;  // block offset to store instead of the real one
};

// Checksum of a channel's header fields and data, computed independently of the library.
uint32_t Checksum(const Channel& c);

void PutU16(std::string* out, uint16_t v);
void PutU32(std::string* out, uint32_t v);
void PutU64(std::string* out, uint64_t v);
void PutF32(std::string* out, float v);
uint32_t GetU32(const std::string& bytes, std::size_t at);
uint64_t GetU64(const std::string& bytes, std::size_t at);

std::string Block(const std::vector<Channel>& channels);
// Header, the blocks back to back from offset 12, then the table.
std::string File(const std::vector<Voxel>& voxels);
// Header, the table at offset 12, then the blocks: cutting such a file short damages blocks
// while the table still opens. `blockEnds` (if given) receives where each block ends.
std::string FileTableFirst(const std::vector<Voxel>& voxels, std::vector<uint64_t>* blockEnds = nullptr);

// File helpers for tests: whole-file read and write in binary mode.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// A fresh, empty folder for one test, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const;

private:
    std::string root;
};

}  // namespace testmesh
