// MeshChannel: one array of fixed-size elements of a voxel, tagged with a channel id.
#pragma once

#include <cstdint>

namespace meshfile {

// Reading a channel safely: `numElements` and `elementSize` are what the file says and may be
// negative, or overflow 32 bits when multiplied. Never size a read by them. Use
//   GetData()          the bytes actually held, or null when the data is absent;
//   GetDataSize()      how many bytes GetData() holds (0 when absent);
//   GetElementCount(s) how many whole elements of s bytes may be read from GetData():
//                      at most numElements and at most GetDataSize() / s.
// A channel holds either all of its bytes (IsComplete()) or none: data cut short in the file
// is dropped, never shown half read.
class MeshChannel {
public:
    int32_t elementSize = 0;
    int32_t numElements = 0;
    uint16_t channelId = 0;
    uint16_t flags = 0;
    uint32_t extra = 0;

    // The checksum stored after the block's data when the loader could read it.
    uint32_t storedChecksum = 0;
    bool hasStoredChecksum = false;

    MeshChannel() = default;
    ~MeshChannel();
    MeshChannel(const MeshChannel&) = delete;
    MeshChannel& operator=(const MeshChannel&) = delete;
    MeshChannel(MeshChannel&& other) noexcept;
    MeshChannel& operator=(MeshChannel&& other) noexcept;

    // Allocates GetByteCount() bytes, uninitialised, when the data is absent; on failure the data
    // stays absent and the program goes on.
    void AllocData();
    // Copies `size` bytes in as the data; false (data absent) when they cannot be allocated.
    bool SetData(const void* bytes, uint32_t size);
    void FreeData();

    const void* GetData() const { return data; }
    void* GetData() { return data; }
    uint32_t GetDataSize() const { return dataSize; }
    uint32_t GetElementCount(uint32_t expectedElementSize) const;

    // elementSize x numElements as the file lays it out: a wrapping 32-bit product, 0 when it is
    // 0 or negative taken as signed.
    uint32_t GetByteCount() const;
    // The data held is the whole byte count (a channel of 0 bytes is always complete).
    bool IsComplete() const { return dataSize == GetByteCount() && (data || dataSize == 0); }

    // Sum of the header fields, then of the data as 32-bit little-endian words and trailing bytes.
    // Sums the data held; an absent data contributes nothing.
    uint32_t Checksum() const;

private:
    uint8_t* data = nullptr;
    uint32_t dataSize = 0;
};

}  // namespace meshfile
