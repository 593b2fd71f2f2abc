// BlockScan: one parse of a channel block as it lies in the file (its count, stored headers and
// stored checksums) and the first damage found in it. The reader loads through it, and every
// tool that looks at blocks (the import's size hint, vrmesh info and verify) reads them with it,
// so what stops a load and what a report names cannot disagree.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace meshfile {

class RawFile;

// A channel header as stored, and the checksum stored for it when the block's bytes hold it.
struct StoredChannel {
    int32_t elementSize = 0;
    int32_t numElements = 0;
    uint16_t channelId = 0;
    uint16_t flags = 0;
    uint32_t extra = 0;
    bool hasChecksum = false;
    uint32_t storedChecksum = 0;
};

// The first thing wrong with a block, in the order a block is read.
enum class BlockDamage {
    None,
    PastEnd,            // the block starts at or past the end of the file
    CountCutShort,      // its bytes end before its channel count
    NegativeCount,      // the channel count is negative
    TooManyChannels,    // the headers cannot be held in memory
    HeadersCutShort,    // its bytes end inside the headers: channels.size() of them are whole
    ChecksumsCutShort,  // its bytes end before the checksum of channel firstMissingChecksum
};

// Bytes of a channel's data in the block: the wrapping 32-bit product of its sizes, 0 when that
// is 0 or negative taken as signed. Writer and reader lay blocks out by this count.
uint32_t ChannelLayoutBytes(int32_t elementSize, int32_t numElements);

struct BlockScan {
    uint64_t offset = 0;
    // Where the block's own bytes end: the next block's start, the table or the end of the file
    // (UINT64_MAX when nothing is known). Nothing at or past it is read.
    uint64_t end = 0;
    uint64_t fileSize = 0;  // UINT64_MAX when unknown
    bool countRead = false;
    int32_t declaredCount = 0;
    std::vector<StoredChannel> channels;  // the whole headers, in file order
    // Where the headers lay the block's end out: count, headers, data, checksums. Valid once every
    // header was read (damage None or ChecksumsCutShort).
    uint64_t claimedEnd = 0;
    BlockDamage damage = BlockDamage::None;
    size_t firstMissingChecksum = 0;
    // A read failed (or the file shrank) before the block's bounds: the damage is the file's
    // failure, not the block's layout.
    bool readFailed = false;

    // The bytes read from the block's start: the count, the headers and whatever followed them in
    // the same read, so that a loader need not read them again.
    std::unique_ptr<uint8_t[]> head;
    uint64_t headBytes = 0;

    // Bytes of the count and the headers.
    uint64_t HeadEnd() const;
    // The block is cut short by the next block or the table, not by the end of the file: its
    // channels claim bytes of another block.
    bool RunsIntoNext() const;
};

enum class ScanDepth { Headers, HeadersAndChecksums };

// Reads the count and headers of the block at the file's position, whose own bytes number
// `bytesLeft` (UINT64_MAX: unknown). The first read asks for up to `firstRead` bytes, so that a
// small block comes whole in one call; the headers past it take one more. `out.offset`,
// `out.end` and `out.fileSize` are left to the caller.
void ReadBlockHead(RawFile& file, uint64_t bytesLeft, uint32_t firstRead, BlockScan& out);

// Scans the block at `offset` whose own bytes end at `end` in a file of `fileSize` bytes: the
// head, then (when asked) the stored checksums, seeking over the data. Never fails: what cannot
// be read is missing from `out` and named by `out.damage`. `firstRead` as for ReadBlockHead.
void ScanBlock(RawFile& file, uint64_t offset, uint64_t end, uint64_t fileSize, ScanDepth depth, BlockScan& out,
               uint32_t firstRead = 4096);

}  // namespace meshfile
