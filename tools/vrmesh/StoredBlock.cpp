// The block scan's damage as vrmesh info and verify word it.
#include "vrmesh/StoredBlock.h"

#include <limits>

using meshfile::BlockDamage;
using meshfile::BlockScan;

namespace vrmesh {

int64_t StoredDataBytes(int32_t elementSize, int32_t numElements) {
    if (elementSize < 0 || numElements < 0) return -1;
    int64_t bytes = int64_t(elementSize) * int64_t(numElements);
    return bytes > int64_t(std::numeric_limits<int32_t>::max()) ? -1 : bytes;
}

std::string BlockProblemText(const BlockScan& block) {
    switch (block.damage) {
    case BlockDamage::None: return {};
    case BlockDamage::PastEnd: return "block lies past the end of the file";
    case BlockDamage::CountCutShort: return "channel count cannot be read";
    case BlockDamage::NegativeCount: return "negative channel count " + std::to_string(block.declaredCount);
    case BlockDamage::TooManyChannels:
        return "channel count " + std::to_string(block.declaredCount) + " is too large to inspect";
    case BlockDamage::HeadersCutShort:
        return "block cut short in channel header " + std::to_string(block.channels.size());
    case BlockDamage::ChecksumsCutShort:
        return "block cut short before the checksum of channel " +
               std::to_string(block.channels[block.firstMissingChecksum].channelId);
    }
    return {};
}

}  // namespace vrmesh
