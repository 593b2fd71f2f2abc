// MeshChannel: data ownership, safe sizes and the checksum.
#include "meshfile/MeshChannel.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "meshfile/BlockScan.h"
#include "meshfile/detail/ByteOrder.h"

namespace meshfile {

using namespace detail;

MeshChannel::~MeshChannel() { FreeData(); }

MeshChannel::MeshChannel(MeshChannel&& other) noexcept { *this = std::move(other); }

MeshChannel& MeshChannel::operator=(MeshChannel&& other) noexcept {
    if (this == &other) return *this;
    FreeData();
    elementSize = other.elementSize;
    numElements = other.numElements;
    channelId = other.channelId;
    flags = other.flags;
    extra = other.extra;
    storedChecksum = other.storedChecksum;
    hasStoredChecksum = other.hasStoredChecksum;
    data = std::exchange(other.data, nullptr);
    dataSize = std::exchange(other.dataSize, 0);
    return *this;
}

uint32_t MeshChannel::GetByteCount() const { return ChannelLayoutBytes(elementSize, numElements); }

void MeshChannel::AllocData() {
    if (data) return;
    const uint32_t bytes = GetByteCount();
    if (bytes == 0) return;
    data = new (std::nothrow) uint8_t[bytes];
    dataSize = data ? bytes : 0;
}

bool MeshChannel::SetData(const void* bytes, uint32_t size) {
    FreeData();
    if (size == 0) return true;
    if (!bytes) return false;
    data = new (std::nothrow) uint8_t[size];
    if (!data) return false;
    std::memcpy(data, bytes, size);
    dataSize = size;
    return true;
}

void MeshChannel::FreeData() {
    delete[] data;
    data = nullptr;
    dataSize = 0;
}

uint32_t MeshChannel::GetElementCount(uint32_t expectedElementSize) const {
    if (expectedElementSize == 0 || numElements <= 0) return 0;
    return std::min(dataSize / expectedElementSize, uint32_t(numElements));
}

uint32_t MeshChannel::Checksum() const {
    uint32_t sum = uint32_t(elementSize) + uint32_t(numElements) + channelId + flags + extra;
    const uint32_t bytes = data ? std::min(GetByteCount(), dataSize) : 0;
    const uint32_t words = bytes / 4;
    for (uint32_t i = 0; i < words; ++i) sum += LoadU32(data + 4 * i);
    for (uint32_t i = 4 * words; i < bytes; ++i) sum += data[i];
    return sum;
}

}  // namespace meshfile
