// MeshVoxel: reading and writing a channel block, lookup by id, memory accounting.
#include "meshfile/MeshVoxel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "meshfile/ByteOrder.h"
#include "meshfile/FileLayout.h"
#include "meshfile/RawFile.h"

using namespace meshfile_detail;

namespace {

constexpr uint32_t kHeaderBytes = meshfile_format::kChannelHeaderBytes;
constexpr uint32_t kChecksumBytes = meshfile_format::kChecksumBytes;

std::unique_ptr<uint8_t[]> AllocBytes(uint64_t count) {
  if (count > std::numeric_limits<uint32_t>::max()) return nullptr;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(count)]);
}

}  // namespace

MeshVoxel::MeshVoxel(MeshVoxel&& other) noexcept { *this = std::move(other); }

MeshVoxel& MeshVoxel::operator=(MeshVoxel&& other) noexcept {
  if (this == &other) return *this;
  FreeChannels();
  index = other.index;
  numChannels = std::exchange(other.numChannels, 0);
  channels = std::exchange(other.channels, nullptr);
  sorted = std::exchange(other.sorted, 0);
  return *this;
}

bool MeshVoxel::AllocChannels(int32_t count) {
  FreeChannels();
  if (count <= 0) return count == 0;
  channels = new (std::nothrow) MeshChannel[size_t(count)];
  if (!channels) return false;
  numChannels = count;
  return true;
}

MeshChannel* MeshVoxel::AddChannel(uint16_t channelId, int32_t elementSize, int32_t numElements,
                                   const void* bytes, uint16_t flags, uint32_t extra) {
  if (elementSize < 0 || numElements < 0 || numChannels < 0 ||
      numChannels == std::numeric_limits<int32_t>::max())
    return nullptr;
  const int64_t size = int64_t(elementSize) * numElements;
  if (size > std::numeric_limits<int32_t>::max() || (size > 0 && !bytes)) return nullptr;
  MeshChannel added;
  added.channelId = channelId;
  added.elementSize = elementSize;
  added.numElements = numElements;
  added.flags = flags;
  added.extra = extra;
  if (!added.SetData(bytes, uint32_t(size))) return nullptr;
  MeshChannel* grown = new (std::nothrow) MeshChannel[size_t(numChannels) + 1];
  if (!grown) return nullptr;
  for (int32_t i = 0; i < numChannels; ++i) grown[i] = std::move(channels[i]);
  grown[numChannels] = std::move(added);
  delete[] channels;
  channels = grown;
  ++numChannels;
  sorted = 0;
  return &channels[numChannels - 1];
}

void MeshVoxel::ReadChannels(RawFile& file, int64_t bytesLeft) {
  FreeChannels();
  if (bytesLeft >= 0 && bytesLeft < 4) return;  // not even the count is the block's own
  uint8_t countBytes[4];
  if (!ReadExactly(file, countBytes, 4)) return;
  const int32_t count = int32_t(LoadU32(countBytes));
  if (count <= 0) return;
  const bool bounded = bytesLeft >= 0;
  uint64_t left = bounded ? uint64_t(bytesLeft) - std::min<uint64_t>(uint64_t(bytesLeft), 4) : 0;

  // All headers in one read. A header area that cannot be whole (by the bytes left, or as read)
  // drops the voxel's channels: a partly read header must never size anything.
  const uint64_t headerBytes = uint64_t(count) * kHeaderBytes;
  if (bounded && headerBytes > left) return;
  std::unique_ptr<uint8_t[]> headers = AllocBytes(headerBytes);
  if (!headers || !ReadExactly(file, headers.get(), uint32_t(headerBytes))) return;
  if (!AllocChannels(count)) return;
  if (bounded) left -= headerBytes;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* h = headers.get() + size_t(i) * kHeaderBytes;
    MeshChannel& c = channels[i];
    c.elementSize = int32_t(LoadU32(h));
    c.numElements = int32_t(LoadU32(h + 4));
    c.channelId = LoadU16(h + 8);
    c.flags = LoadU16(h + 10);
    c.extra = LoadU32(h + 12);
  }
  headers.reset();

  // Each channel's data straight into its buffer. Data that is cut short is dropped, and
  // nothing after it can be in place, so reading stops there; data that cannot be allocated
  // is skipped over so that the channels after it still load.
  bool inPlace = true;
  for (int32_t i = 0; i < count && inPlace; ++i) {
    MeshChannel& c = channels[i];
    const uint32_t bytes = c.GetByteCount();
    if (bytes == 0) continue;
    if (bounded && bytes > left) {
      inPlace = false;
      break;
    }
    c.AllocData();
    if (!c.GetData()) {
      inPlace = file.SeekFromCurrent(bytes, 0) == 0;
    } else if (!ReadExactly(file, c.GetData(), bytes)) {
      c.FreeData();
      inPlace = false;
    }
    if (bounded) left -= bytes;
  }

  if (inPlace) {
    const uint64_t sumBytes = uint64_t(count) * kChecksumBytes;
    const uint32_t wanted = uint32_t(bounded ? std::min(sumBytes, left - left % 4) : sumBytes);
    std::unique_ptr<uint8_t[]> sums = AllocBytes(wanted);
    uint32_t transferred = 0;
    if (sums && wanted > 0 && file.Read(sums.get(), wanted, transferred) == 0) {
      for (uint32_t i = 0; i < transferred / kChecksumBytes; ++i) {
        channels[i].storedChecksum = LoadU32(sums.get() + i * kChecksumBytes);
        channels[i].hasStoredChecksum = true;
      }
    }
  }
  SortChannels();
}

int32_t MeshVoxel::WriteChannels(RawFile& file) const {
  if (numChannels < 0 || (numChannels > 0 && !channels)) return 0;
  // Check every channel before writing anything: a block is written whole or not at all.
  for (int32_t i = 0; i < numChannels; ++i) {
    const MeshChannel& c = channels[i];
    const uint32_t bytes = c.GetByteCount();
    if (bytes > 0 && (!c.GetData() || c.GetDataSize() < bytes)) return 0;
  }
  const uint64_t headerBytes = 4 + uint64_t(numChannels) * kHeaderBytes;
  std::unique_ptr<uint8_t[]> buffer =
      AllocBytes(std::max<uint64_t>(headerBytes, uint64_t(numChannels) * kChecksumBytes));
  if (!buffer) return 0;
  uint8_t* p = StoreU32(buffer.get(), uint32_t(numChannels));
  for (int32_t i = 0; i < numChannels; ++i) {
    const MeshChannel& c = channels[i];
    p = StoreU32(p, uint32_t(c.elementSize));
    p = StoreU32(p, uint32_t(c.numElements));
    p = StoreU16(p, c.channelId);
    p = StoreU16(p, c.flags);
    p = StoreU32(p, c.extra);
  }
  bool ok = WriteExactly(file, buffer.get(), uint32_t(headerBytes));
  for (int32_t i = 0; i < numChannels && ok; ++i)
    ok = WriteExactly(file, channels[i].GetData(), channels[i].GetByteCount());
  if (!ok) return 0;
  p = buffer.get();
  for (int32_t i = 0; i < numChannels; ++i) p = StoreU32(p, channels[i].Checksum());
  return WriteExactly(file, buffer.get(), uint32_t(numChannels) * kChecksumBytes) ? 1 : 0;
}

void MeshVoxel::SortChannels() {
  if (numChannels > 1 && channels)
    std::sort(channels, channels + numChannels,
              [](const MeshChannel& a, const MeshChannel& b) { return a.channelId < b.channelId; });
  sorted = 1;
}

const MeshChannel* MeshVoxel::GetChannel(int32_t id) const {
  if (numChannels <= 0 || !channels) return nullptr;
  if (sorted) {
    int32_t lo = -1, hi = numChannels;
    while (hi - lo > 1) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (id < int32_t(channels[mid].channelId)) hi = mid;
      else lo = mid;
    }
    return lo >= 0 && int32_t(channels[lo].channelId) == id ? &channels[lo] : nullptr;
  }
  for (int32_t i = 0; i < numChannels; ++i)
    if (int32_t(channels[i].channelId) == id) return &channels[i];
  return nullptr;
}

MeshChannel* MeshVoxel::GetChannel(int32_t id) {
  return const_cast<MeshChannel*>(std::as_const(*this).GetChannel(id));
}

uint64_t MeshVoxel::GetMemUsage() const {
  uint64_t usage = 32;
  for (int32_t i = 0; i < numChannels && channels; ++i) usage += 20 + channels[i].GetDataSize();
  return usage;
}

void MeshVoxel::FreeChannels() {
  delete[] channels;
  channels = nullptr;
  numChannels = 0;
  sorted = 0;
}
