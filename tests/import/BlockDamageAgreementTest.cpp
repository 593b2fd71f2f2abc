// Damaged blocks: what makes the import refuse a file and what `vrmesh verify` reports come from
// one block scan, so for every case both name the same voxel, and a file the import takes is
// one verify finds only checksum faults in.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <sstream>

#include "VoxelFixtures.h"
#include "vrmesh/Commands.h"
#include "import/MeshAssembly.h"
#include "assembly/MeshSizeHint.h"
#include "meshfile/BlockScan.h"
#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelMeshFile.h"
#include "gateway/HostServices.h"

using meshfile::BlockDamage;
using meshfile::BlockScan;
using meshfile::PlatformRawFile;
using meshfile::RawFile;
using meshfile::ScanBlock;
using meshfile::ScanDepth;
using meshfile::VoxelMeshFile;

namespace KRV {
namespace {

using namespace importtest;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kFirstBlock = 12;  // after the magic and the table offset

std::uint64_t TableOffset(const Bytes& b) {
    std::uint64_t offset;
    std::memcpy(&offset, b.data() + 4, 8);
    return offset;
}

std::size_t EntryOffset(const Bytes& b, int voxel) { return std::size_t(TableOffset(b)) + 4 + std::size_t(voxel) * 36; }

std::uint64_t BlockOffset(const Bytes& b, int voxel) {
    std::uint64_t offset;
    std::memcpy(&offset, b.data() + EntryOffset(b, voxel), 8);
    return offset;
}

void Put32(Bytes& b, std::size_t at, std::int32_t value) { std::memcpy(b.data() + at, &value, 4); }
void Put64(Bytes& b, std::size_t at, std::uint64_t value) { std::memcpy(b.data() + at, &value, 8); }

struct DamageCase {
    const char* what;
    void (*damage)(Bytes&);
    BlockDamage scanned;  // what the scan finds in the block of the named voxel
    int voxel;            // the voxel both name; -1 for a sound file
    bool importRefuses;
};

const DamageCase kCases[] = {
    {"sound", [](Bytes&) {}, BlockDamage::None, -1, false},
    {"block past the end", [](Bytes& b) { Put64(b, EntryOffset(b, 0), b.size() + 40); }, BlockDamage::PastEnd, 0, true},
    {"negative channel count", [](Bytes& b) { Put32(b, kFirstBlock, -3); }, BlockDamage::NegativeCount, 0, true},
    {"headers into the next block", [](Bytes& b) { Put32(b, kFirstBlock, 1000); }, BlockDamage::HeadersCutShort, 0,
     true},
    {"headers into the table", [](Bytes& b) { Put32(b, std::size_t(BlockOffset(b, 1)), 100000); },
     BlockDamage::HeadersCutShort, 1, true},
    {"vertex data into the next block", [](Bytes& b) { Put32(b, kFirstBlock + 4 + 4, 5000); },
     BlockDamage::ChecksumsCutShort, 0, true},
    {"count cut by the next block", [](Bytes& b) { Put64(b, EntryOffset(b, 1), kFirstBlock + 2); },
     BlockDamage::CountCutShort, 0, true},
    {"a checksum that disagrees", [](Bytes& b) { b[std::size_t(BlockOffset(b, 1)) - 1] ^= 0x5A; }, BlockDamage::None, 0,
     false},
};

class BlockDamageAgreementTest : public testing::TestWithParam<DamageCase> {};

TEST_P(BlockDamageAgreementTest, ImportAndVerifyNameTheSameVoxel) {
    const DamageCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.File("damaged.vrmesh");
    ASSERT_TRUE(WriteVoxelFile(path, {FanVoxel(5), FanVoxel(4, 2)}));
    Bytes bytes = ReadWholeFile(path);
    c.damage(bytes);
    WriteWholeFile(path, bytes);

    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(path.c_str()), 1);
    if (c.voxel >= 0) {
        PlatformRawFile raw;
        ASSERT_EQ(raw.OpenWith(path.c_str(), RawFile::kGenericRead, RawFile::kShareRead, RawFile::kOpenExisting), 0);
        BlockScan scan;
        ScanBlock(raw, reader.GetVoxelOffset(c.voxel), reader.GetVoxelBlockEnd(c.voxel), bytes.size(),
                  ScanDepth::HeadersAndChecksums, scan);
        EXPECT_EQ(int(scan.damage), int(c.scanned));
        raw.Close();
    }

    // The import's own refusal: the size hint's damage first, then the assembly's.
    std::string refusal = ReadMeshSizeHint(reader).damage;
    Mesh mesh;
    if (refusal.empty()) {
        std::string error;
        if (!BuildMeshFromVoxels(reader, mesh, nullptr, nullptr, &error))
            refusal = error.empty() ? "refused without a reason" : error;
    }
    reader.Close();

    std::ostringstream out, err;
    const bool verified = vrmesh::VerifyCommand(path, out, err) == 0;
    const std::string where = "voxel " + std::to_string(c.voxel);
    EXPECT_EQ(!refusal.empty(), c.importRefuses) << refusal;
    if (c.importRefuses) {
        EXPECT_EQ(refusal.rfind(where + ":", 0), 0u) << refusal;
        EXPECT_FALSE(verified);
        EXPECT_NE(err.str().find(": " + where + ":"), std::string::npos) << err.str();
    } else if (c.voxel >= 0) {
        EXPECT_FALSE(verified);
        EXPECT_NE(err.str().find(where + " channel"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("checksum mismatch"), std::string::npos) << err.str();
    } else {
        EXPECT_TRUE(verified) << err.str();
        EXPECT_EQ(mesh.getNumVerts(), 9);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockDamageAgreementTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
}  // namespace KRV
