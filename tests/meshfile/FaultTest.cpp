// Every read, seek, write and position query failing in turn: opens, loads and saves fail
// cleanly, report it, and never show bytes that were not read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "meshfile/VoxelMeshWriter.h"
#include "meshfile/VoxelMeshFile.h"
#include "support/MemoryMesh.h"
#include "support/MemoryRawFile.h"

using meshfile::MeshBox;
using meshfile::MeshChannel;
using meshfile::MeshOpenError;
using meshfile::MeshVoxel;
using meshfile::RawFile;
using meshfile::VoxelMeshFile;
using meshfile::VoxelMeshWriter;

namespace {

struct HeldChannel {
    uint16_t id;
    int32_t elementSize, numElements;
    std::string data;
    bool present;
};
using HeldVoxel = std::vector<HeldChannel>;

// Opens and loads every voxel; nullopt-like empty result with `opened` false when Open refused.
std::vector<HeldVoxel> LoadAll(RawFile& source, bool& opened, VoxelMeshFile& reader) {
    std::vector<HeldVoxel> voxels;
    opened = reader.Open(source) == 1;
    if (!opened) return voxels;
    for (int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
        MeshVoxel* v = reader.GetVoxel(i);
        HeldVoxel held;
        for (int32_t k = 0; k < v->numChannels; ++k) {
            const MeshChannel& c = v->channels[k];
            held.push_back({c.channelId, c.elementSize, c.numElements,
                            c.GetData() ? std::string(static_cast<const char*>(c.GetData()), c.GetDataSize()) : "",
                            c.GetData() != nullptr});
        }
        voxels.push_back(held);
        reader.ReleaseVoxel(v);
    }
    return voxels;
}

// Data is held whole or not at all; what is held is what the file holds.
void ExpectHeldMatches(const HeldVoxel& got, const HeldVoxel& reference) {
    if (got.empty()) return;  // the block's headers could not be read
    ASSERT_EQ(got.size(), reference.size());
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].id, reference[k].id);
        EXPECT_EQ(got[k].numElements, reference[k].numElements);
        if (got[k].present) {
            // Equal ids may come out of the sort in either order: match by content among them.
            bool found = false;
            for (const HeldChannel& r : reference) found |= r.id == got[k].id && r.data == got[k].data;
            EXPECT_TRUE(found) << "channel " << got[k].id << " shows bytes the file does not hold";
        }
    }
}

TEST(FaultTest, OpenAndLoadFailCleanlyAtEveryOperation) {
    const std::vector<uint8_t> bytes = SaveToBytes(SampleVoxels());
    FaultRawFile clean(bytes);
    VoxelMeshFile cleanReader;
    bool opened = false;
    const std::vector<HeldVoxel> reference = LoadAll(clean, opened, cleanReader);
    ASSERT_TRUE(opened);
    ASSERT_EQ(reference.size(), 3u);
    const int operations = clean.calls;
    ASSERT_GT(operations, 5);

    for (bool shortTransfer : {false, true}) {
        for (int n = 1; n <= operations + 1; ++n) {
            SCOPED_TRACE("operation " + std::to_string(n) + (shortTransfer ? " short" : ""));
            FaultRawFile source(bytes);
            source.failAt = n;
            source.shortTransfer = shortTransfer;
            VoxelMeshFile reader;
            const std::vector<HeldVoxel> got = LoadAll(source, opened, reader);
            if (!opened) {
                EXPECT_TRUE(source.failed);
                EXPECT_NE(reader.GetOpenError(), MeshOpenError::None);
                EXPECT_NE(reader.GetOpenErrorText(), "");
                EXPECT_EQ(reader.GetNumVoxels(), 0);
                EXPECT_FALSE(source.isOpen);
                continue;
            }
            ASSERT_EQ(got.size(), reference.size());
            for (size_t i = 0; i < got.size(); ++i) ExpectHeldMatches(got[i], reference[i]);
            if (!source.failed) {
                EXPECT_EQ(got.size(), reference.size());
            }
            reader.Close();
            EXPECT_FALSE(source.isOpen);
        }
    }
}

TEST(FaultTest, FailedReadsInTheTableAreReadErrors) {
    const std::vector<uint8_t> bytes = SaveToBytes(SampleVoxels());
    FaultRawFile source(bytes);
    source.failAt = 3;  // header, seek, count: the entries' read fails
    VoxelMeshFile reader;
    EXPECT_EQ(reader.Open(source), 0);
    EXPECT_EQ(reader.GetOpenError(), MeshOpenError::ReadFailed);
    EXPECT_EQ(reader.GetOpenErrorCode(), FaultRawFile::kInjected);
    EXPECT_EQ(reader.GetOpenErrorText().rfind("read error: ", 0), 0u);
}

enum class SavePath { Stream, Incremental };

int32_t Save(MemoryMesh& mesh, RawFile& out, SavePath path) {
    if (path == SavePath::Stream) return mesh.SaveToStream(out);
    VoxelMeshWriter writer(out);
    for (int32_t i = 0; i < mesh.GetNumVoxels(); ++i) {
        MeshBox box;
        writer.Save(mesh.voxels[i], mesh.GetVoxelBBox(box, i), mesh.GetVoxelFlags(i));
    }
    return writer.Finish() ? 1 : 0;
}

TEST(FaultTest, SavesReportEveryFailedOperation) {
    const std::vector<uint8_t> expected = SaveToBytes(SampleVoxels());
    for (SavePath path : {SavePath::Stream, SavePath::Incremental}) {
        MemoryMesh mesh(SampleVoxels());
        FaultRawFile clean({}, true);
        ASSERT_EQ(Save(mesh, clean, path), 1);
        ASSERT_EQ(clean.bytes, expected);
        for (bool shortTransfer : {false, true}) {
            for (int n = 1; n <= clean.calls + 1; ++n) {
                SCOPED_TRACE("operation " + std::to_string(n) + (shortTransfer ? " short" : "") +
                             (path == SavePath::Stream ? " stream" : " incremental"));
                FaultRawFile out({}, true);
                out.failAt = n;
                out.shortTransfer = shortTransfer;
                const int32_t saved = Save(mesh, out, path);
                EXPECT_EQ(saved, out.failed ? 0 : 1);
                if (saved) {
                    EXPECT_EQ(out.bytes, expected);
                }
                for (int h : mesh.holds) EXPECT_EQ(h, 0);
            }
        }
    }
}

}  // namespace
