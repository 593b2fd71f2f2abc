// BlockScan: a channel block's count, headers and stored checksums, read once, and its damage.
#include "meshfile/BlockScan.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>

#include "meshfile/detail/ByteOrder.h"
#include "meshfile/FileLayout.h"
#include "meshfile/RawFile.h"

namespace meshfile {

using namespace detail;

namespace {

constexpr uint64_t kUnknown = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kCountBytes = 4;
constexpr uint64_t kHeaderBytes = format::kChannelHeaderBytes;
constexpr uint64_t kChecksumBytes = format::kChecksumBytes;

std::unique_ptr<uint8_t[]> AllocBytes(uint64_t count) {
    if (count > std::numeric_limits<size_t>::max()) return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(count)]);
}

StoredChannel LoadHeader(const uint8_t* h) {
    assert(h);
    StoredChannel c;
    c.elementSize = int32_t(LoadU32(h));
    c.numElements = int32_t(LoadU32(h + 4));
    c.channelId = LoadU16(h + 8);
    c.flags = LoadU16(h + 10);
    c.extra = LoadU32(h + 12);
    return c;
}

// Makes the head hold its first `wanted` bytes, reading what it lacks; false when they cannot
// be held. A short read leaves headBytes short.
bool ExtendHead(RawFile& file, uint64_t wanted, BlockScan& out) {
    assert(out.headBytes == 0 || out.head);
    if (wanted <= out.headBytes) return true;
    std::unique_ptr<uint8_t[]> grown = AllocBytes(wanted);
    if (!grown) return false;
    if (out.headBytes) std::memcpy(grown.get(), out.head.get(), size_t(out.headBytes));
    int32_t error = 0;
    out.headBytes += ReadUpTo(file, grown.get() + out.headBytes, wanted - out.headBytes, error);
    out.head = std::move(grown);
    return true;
}

// Reads the stored checksums that lie before the block's end, from the head when it holds them.
void ReadChecksums(RawFile& file, BlockScan& out) {
    const uint64_t count = out.channels.size();
    // Only after every header was read: the layout's end lies past the count and the headers.
    assert(count == uint64_t(out.declaredCount));
    assert(out.claimedEnd >= out.offset + out.HeadEnd() + count * kChecksumBytes);
    const uint64_t limit = std::min(out.end, out.fileSize);
    const uint64_t position = out.claimedEnd - count * kChecksumBytes;
    uint64_t present = position >= limit ? 0 : std::min(count, (limit - position) / kChecksumBytes);
    const uint64_t expected = present;
    const uint64_t bytes = present * kChecksumBytes;
    const uint64_t inHead = position - out.offset;
    const uint8_t* sums = nullptr;
    std::unique_ptr<uint8_t[]> read;
    if (present > 0 && inHead + bytes <= out.headBytes) {
        sums = out.head.get() + inHead;
    } else if (present > 0) {
        read = AllocBytes(bytes);
        int32_t error = 0;
        present = read && SeekTo(file, position) == 0 ? ReadUpTo(file, read.get(), bytes, error) / kChecksumBytes : 0;
        sums = read.get();
    }
    for (uint64_t i = 0; i < present; ++i) {
        out.channels[i].hasChecksum = true;
        out.channels[i].storedChecksum = LoadU32(sums + i * kChecksumBytes);
    }
    if (present < expected) out.readFailed = true;
    if (present < count) {
        out.damage = BlockDamage::ChecksumsCutShort;
        out.firstMissingChecksum = size_t(present);
    }
}

}  // namespace

uint32_t ChannelLayoutBytes(int32_t elementSize, int32_t numElements) {
    const uint32_t bytes = uint32_t(elementSize) * uint32_t(numElements);
    return int32_t(bytes) > 0 ? bytes : 0;
}

uint64_t BlockScan::HeadEnd() const { return kCountBytes + uint64_t(std::max(declaredCount, 0)) * kHeaderBytes; }

bool BlockScan::RunsIntoNext() const {
    switch (damage) {
    case BlockDamage::CountCutShort:
    case BlockDamage::TooManyChannels:
    case BlockDamage::HeadersCutShort:
    case BlockDamage::ChecksumsCutShort: return end < fileSize && offset < end;
    default: return false;
    }
}

void ReadBlockHead(RawFile& file, uint64_t bytesLeft, uint32_t firstRead, BlockScan& out) {
    out.countRead = false;
    out.declaredCount = 0;
    out.channels.clear();
    out.claimedEnd = 0;
    out.damage = BlockDamage::None;
    out.firstMissingChecksum = 0;
    out.readFailed = false;
    out.head.reset();
    out.headBytes = 0;
    const bool bounded = bytesLeft != kUnknown;
    if (bytesLeft < kCountBytes) {
        out.damage = BlockDamage::CountCutShort;
        return;
    }

    // One read for the count, the headers of a small block and often all of it. Within known
    // bounds a short read is a failure; without them it is the end of the file.
    const uint64_t firstWanted = std::min<uint64_t>(bytesLeft, std::max<uint64_t>(firstRead, kCountBytes));
    if (!ExtendHead(file, firstWanted, out) || out.headBytes < kCountBytes) {
        out.damage = BlockDamage::CountCutShort;
        out.readFailed = bounded;
        return;
    }
    const bool firstShort = out.headBytes < firstWanted;
    out.countRead = true;
    out.declaredCount = int32_t(LoadU32(out.head.get()));
    if (out.declaredCount < 0) {
        out.damage = BlockDamage::NegativeCount;
        return;
    }

    // The headers that lie within the block's bytes; those past the first read come in one more.
    const uint64_t count = uint64_t(out.declaredCount);
    uint64_t whole = bounded ? std::min(count, (bytesLeft - kCountBytes) / kHeaderBytes) : count;
    const uint64_t wanted = kCountBytes + whole * kHeaderBytes;
    if (wanted > out.headBytes && !firstShort && !ExtendHead(file, wanted, out)) {
        out.damage = BlockDamage::TooManyChannels;
        return;
    }
    if (out.headBytes < wanted) {
        whole = (out.headBytes - kCountBytes) / kHeaderBytes;
        out.readFailed = bounded;
    }
    try {
        out.channels.reserve(size_t(whole));
    } catch (const std::bad_alloc&) {
        out.damage = BlockDamage::TooManyChannels;
        return;
    }
    for (uint64_t i = 0; i < whole; ++i)
        out.channels.push_back(LoadHeader(out.head.get() + kCountBytes + i * kHeaderBytes));
    if (whole < count) {
        out.damage = BlockDamage::HeadersCutShort;
        return;
    }

    uint64_t layout = out.HeadEnd() + count * kChecksumBytes;
    for (const StoredChannel& c : out.channels) layout += ChannelLayoutBytes(c.elementSize, c.numElements);
    out.claimedEnd = out.offset + layout;
    if (bounded && layout > bytesLeft) {
        const uint64_t sums = layout - count * kChecksumBytes;
        out.damage = BlockDamage::ChecksumsCutShort;
        out.firstMissingChecksum = size_t(sums >= bytesLeft ? 0 : std::min(count, (bytesLeft - sums) / kChecksumBytes));
    }
}

void ScanBlock(RawFile& file, uint64_t offset, uint64_t end, uint64_t fileSize, ScanDepth depth, BlockScan& out,
               uint32_t firstRead) {
    out.offset = offset;
    out.end = end;
    out.fileSize = fileSize;
    if (offset >= fileSize) {
        ReadBlockHead(file, 0, firstRead, out);
        out.damage = BlockDamage::PastEnd;
        return;
    }
    const uint64_t limit = std::min(end, fileSize);
    const uint64_t bytesLeft = limit > offset ? limit - offset : 0;
    if (bytesLeft >= kCountBytes && SeekTo(file, offset) != 0) {
        ReadBlockHead(file, 0, firstRead, out);
        out.readFailed = true;
        return;
    }
    ReadBlockHead(file, bytesLeft, firstRead, out);
    const bool headersWhole = out.damage == BlockDamage::None || out.damage == BlockDamage::ChecksumsCutShort;
    if (depth == ScanDepth::HeadersAndChecksums && headersWhole) ReadChecksums(file, out);
}

}  // namespace meshfile
