// Reads a voxel's channel block as it lies in the file, for the stored checksums the reader
// does not keep. Bounded by the file's size, so damaged blocks cannot ask for unbounded memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meshfile/RawFile.h"

namespace vrmesh {

struct StoredChannel {
  int32_t elementSize = 0;
  int32_t numElements = 0;
  uint16_t channelId = 0;
  uint16_t flags = 0;
  uint32_t extra = 0;
  bool hasChecksum = false;  // the checksum lies inside the file
  uint32_t storedChecksum = 0;
};

struct StoredBlock {
  bool countRead = false;
  int32_t declaredCount = 0;            // channel count as stored
  std::vector<StoredChannel> channels;  // the headers present, in file order
  // First thing wrong with the block (cut short, bad sizes), empty for a sound block.
  std::string problem;
};

// Bytes a channel's data takes in the block: the 32-bit wrapping product of its sizes, 0 when
// that is 0 or negative taken as signed. Writer and reader lay blocks out by this count.
uint32_t LayoutBytes(int32_t elementSize, int32_t numElements);

// Byte count of a channel's data when its sizes make sense, or -1 when they are negative or
// their product does not fit 32 bits: such a channel is never complete, whatever it holds.
int64_t StoredDataBytes(int32_t elementSize, int32_t numElements);

// Reads the block at `offset` of an open file, taking `fileSize` as its end: the file's size, or
// less to keep the read within the block's own bytes. Never fails: what cannot be
// read is missing from `out` and described in `out->problem`.
void ReadStoredBlock(RawFile& file, uint64_t offset, uint64_t fileSize, StoredBlock* out);

}  // namespace vrmesh
