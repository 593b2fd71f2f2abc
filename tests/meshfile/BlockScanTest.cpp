// The block scan: what a block stores and the first damage in it, the same however much of the
// block its first read takes, and never a byte past the block's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meshfile/BlockScan.h"
#include "support/ByteWriter.h"
#include "support/MemoryRawFile.h"

using meshfile::BlockDamage;
using meshfile::BlockScan;
using meshfile::ScanBlock;
using meshfile::ScanDepth;
using meshfile::StoredChannel;

namespace {

// A block at offset 8 (after filler) of two channels, "abcd" and "xy", with their checksums.
ByteWriter SoundBlock() {
    ByteWriter w;
    w.Text("--------").U32(2).ChannelHeader(1, 4, 7, 3, 9).ChannelHeader(2, 1, 0).Text("abcd").Text("xy");
    w.U32(0x11111111).U32(0x22222222);
    return w;
}

struct ScanCase {
    const char* what;
    std::vector<uint8_t> (*bytes)();
    uint64_t end;  // 0: the file's end
    BlockDamage damage;
    size_t headers;    // whole headers found
    size_t checksums;  // stored checksums found
    bool runsIntoNext;
};

std::vector<uint8_t> Sound() { return SoundBlock().bytes; }
std::vector<uint8_t> Negative() {
    ByteWriter w;
    return w.Text("--------").U32(uint32_t(-2)).bytes;
}
std::vector<uint8_t> CutInHeaders() {
    std::vector<uint8_t> b = Sound();
    b.resize(8 + 4 + 16 + 5);
    return b;
}
std::vector<uint8_t> CutInChecksums() {
    std::vector<uint8_t> b = Sound();
    b.resize(b.size() - 3);
    return b;
}
std::vector<uint8_t> CountCut() { return {'-', '-', '-', '-', '-', '-', '-', '-', 2, 0}; }

const ScanCase kCases[] = {
    {"sound", Sound, 0, BlockDamage::None, 2, 2, false},
    {"negative count", Negative, 0, BlockDamage::NegativeCount, 0, 0, false},
    {"cut in the headers", CutInHeaders, 0, BlockDamage::HeadersCutShort, 1, 0, false},
    {"cut in the checksums", CutInChecksums, 0, BlockDamage::ChecksumsCutShort, 2, 1, false},
    {"count cut short", CountCut, 0, BlockDamage::CountCutShort, 0, 0, false},
    {"headers past the next block", Sound, 8 + 20, BlockDamage::HeadersCutShort, 1, 0, true},
    {"data past the next block", Sound, 8 + 36 + 4, BlockDamage::ChecksumsCutShort, 2, 0, true},
    {"last checksum past the next block", Sound, 8 + 36 + 6 + 4, BlockDamage::ChecksumsCutShort, 2, 1, true},
};

class BlockScanTest : public testing::TestWithParam<ScanCase> {};

TEST_P(BlockScanTest, FindsTheFirstDamageWhateverTheFirstRead) {
    const ScanCase& c = GetParam();
    for (uint32_t firstRead : {4u, 21u, 4096u}) {
        SCOPED_TRACE("first read " + std::to_string(firstRead));
        MemoryRawFile file(c.bytes());
        const uint64_t size = file.bytes.size();
        const uint64_t end = c.end ? c.end : size;
        BlockScan scan;
        ScanBlock(file, 8, end, size, ScanDepth::HeadersAndChecksums, scan, firstRead);
        EXPECT_EQ(int(scan.damage), int(c.damage));
        EXPECT_EQ(scan.channels.size(), c.headers);
        size_t checksums = 0;
        for (const StoredChannel& s : scan.channels) checksums += s.hasChecksum ? 1 : 0;
        EXPECT_EQ(checksums, c.checksums);
        if (c.damage == BlockDamage::ChecksumsCutShort) {
            EXPECT_EQ(scan.firstMissingChecksum, c.checksums);
        }
        EXPECT_EQ(scan.RunsIntoNext(), c.runsIntoNext);
        EXPECT_FALSE(scan.readFailed);
        EXPECT_LE(file.bytesRead, end - 8) << "read past the block";
        if (c.headers == 2) {
            EXPECT_EQ(scan.channels[0].elementSize, 1);
            EXPECT_EQ(scan.channels[0].numElements, 4);
            EXPECT_EQ(scan.channels[0].channelId, 7);
            EXPECT_EQ(scan.channels[0].flags, 3);
            EXPECT_EQ(scan.channels[0].extra, 9u);
            EXPECT_EQ(scan.claimedEnd, 8u + 4 + 32 + 6 + 8);
        }
        if (c.checksums == 2) {
            EXPECT_EQ(scan.channels[0].storedChecksum, 0x11111111u);
            EXPECT_EQ(scan.channels[1].storedChecksum, 0x22222222u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockScanTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ScanCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p) name += *p == ' ' ? '_' : *p;
                             return name;
                         });

TEST(BlockScanEdges, ABlockPastTheEndIsNotRead) {
    MemoryRawFile file(Sound());
    BlockScan scan;
    ScanBlock(file, 500, 500, file.bytes.size(), ScanDepth::HeadersAndChecksums, scan);
    EXPECT_EQ(int(scan.damage), int(BlockDamage::PastEnd));
    EXPECT_FALSE(scan.countRead);
    EXPECT_EQ(file.reads, 0);
}

TEST(BlockScanEdges, AFailedReadIsTheFilesFaultNotTheBlocks) {
    FaultRawFile file(Sound());
    file.failAt = 2;  // the seek passes, the first read fails
    BlockScan scan;
    ScanBlock(file, 8, file.bytes.size(), file.bytes.size(), ScanDepth::Headers, scan);
    EXPECT_TRUE(file.failed);
    EXPECT_TRUE(scan.readFailed);
    EXPECT_EQ(int(scan.damage), int(BlockDamage::CountCutShort));
    EXPECT_FALSE(scan.RunsIntoNext());
}

}  // namespace
