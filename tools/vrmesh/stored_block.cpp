// Stored channel headers and checksums read straight from a block.
#include "stored_block.h"

#include <algorithm>
#include <limits>
#include <new>

#include "meshfile/FileLayout.h"

namespace vrmesh {
namespace {

uint32_t U32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint64_t kHeaderBytes = meshfile_format::kChannelHeaderBytes;
constexpr uint64_t kChecksumBytes = meshfile_format::kChecksumBytes;

// Reads `count` bytes unless the file ends or fails first; returns the bytes read.
uint64_t ReadFully(RawFile& file, unsigned char* buffer, uint64_t count) {
  int32_t error = 0;
  return ReadUpTo(file, buffer, count, error);
}

}  // namespace

uint32_t LayoutBytes(int32_t elementSize, int32_t numElements) {
  uint32_t bytes = static_cast<uint32_t>(elementSize) * static_cast<uint32_t>(numElements);
  return static_cast<int32_t>(bytes) <= 0 ? 0 : bytes;
}

int64_t StoredDataBytes(int32_t elementSize, int32_t numElements) {
  if (elementSize < 0 || numElements < 0) return -1;
  int64_t bytes = int64_t(elementSize) * int64_t(numElements);
  return bytes > int64_t(std::numeric_limits<int32_t>::max()) ? -1 : bytes;
}

void ReadStoredBlock(RawFile& file, uint64_t offset, uint64_t fileSize, StoredBlock* out) {
  *out = StoredBlock();
  if (offset >= fileSize) {
    out->problem = "block lies past the end of the file";
    return;
  }
  if (fileSize - offset < 4 || SeekTo(file, offset) != 0) {
    out->problem = "channel count cannot be read";
    return;
  }
  unsigned char word[4];
  if (ReadFully(file, word, 4) != 4) {
    out->problem = "channel count cannot be read";
    return;
  }
  out->countRead = true;
  out->declaredCount = static_cast<int32_t>(U32(word));
  if (out->declaredCount < 0) {
    out->problem = "negative channel count " + std::to_string(out->declaredCount);
    return;
  }
  // Each channel takes at least a header and a checksum.
  const uint64_t left = fileSize - offset - 4;
  const uint64_t count = static_cast<uint64_t>(out->declaredCount);
  const uint64_t headersPresent = std::min<uint64_t>(count, left / kHeaderBytes);
  try {
    out->channels.reserve(static_cast<std::size_t>(headersPresent));
    std::vector<unsigned char> chunk(kHeaderBytes * 4096);
    for (uint64_t done = 0; done < headersPresent;) {
      uint64_t batch = std::min<uint64_t>(headersPresent - done, 4096);
      uint64_t got = ReadFully(file, chunk.data(), kHeaderBytes * batch) / kHeaderBytes;
      for (uint64_t i = 0; i < got; ++i) {
        const unsigned char* h = chunk.data() + kHeaderBytes * i;
        StoredChannel c;
        c.elementSize = static_cast<int32_t>(U32(h));
        c.numElements = static_cast<int32_t>(U32(h + 4));
        c.channelId = U16(h + 8);
        c.flags = U16(h + 10);
        c.extra = U32(h + 12);
        out->channels.push_back(c);
      }
      done += got;
      if (got < batch) break;
    }
  } catch (const std::bad_alloc&) {
    out->channels.clear();
    out->problem = "channel count " + std::to_string(count) + " is too large to inspect";
    return;
  }
  if (out->channels.size() < count) {
    out->problem = "block cut short in channel header " + std::to_string(out->channels.size());
    return;
  }
  // The checksums follow the data arrays, each as long as the layout's byte count.
  uint64_t position = offset + 4 + kHeaderBytes * count;
  for (const StoredChannel& c : out->channels) position += LayoutBytes(c.elementSize, c.numElements);
  uint64_t checksumsPresent = position >= fileSize ? 0 : std::min<uint64_t>(count, (fileSize - position) / kChecksumBytes);
  if (checksumsPresent > 0 && SeekTo(file, position) == 0) {
    std::vector<unsigned char> sums(static_cast<std::size_t>(kChecksumBytes * checksumsPresent));
    checksumsPresent = ReadFully(file, sums.data(), sums.size()) / kChecksumBytes;
    for (uint64_t i = 0; i < checksumsPresent; ++i) {
      out->channels[i].hasChecksum = true;
      out->channels[i].storedChecksum = U32(sums.data() + kChecksumBytes * i);
    }
  } else {
    checksumsPresent = 0;
  }
  if (checksumsPresent < count) out->problem = "block cut short before the checksum of channel " +
                                               std::to_string(out->channels[checksumsPresent].channelId);
}

}  // namespace vrmesh
