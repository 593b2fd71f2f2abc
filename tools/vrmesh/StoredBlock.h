// What vrmesh says of a channel block as stored: the block scan's damage in words.
#pragma once

#include <cstdint>
#include <string>

#include "meshfile/BlockScan.h"

namespace vrmesh {

// Byte count of a channel's data when its sizes make sense, or -1 when they are negative or
// their product does not fit 32 bits: such a channel is never complete, whatever it holds.
int64_t StoredDataBytes(int32_t elementSize, int32_t numElements);

// The first thing wrong with the scanned block (cut short, bad sizes), empty for a sound block.
std::string BlockProblemText(const meshfile::BlockScan& block);

}  // namespace vrmesh
