// vrmesh on damaged and unusual files: cut short anywhere, bytes flipped, blocks the writer
// would never make. Nothing crashes, JSON stays valid, verify names the first fault.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "JsonCheck.h"
#include "meshfile/VoxelMeshFile.h"
#include "MeshBytes.h"
#include "RunVrmesh.h"

using meshfile::MeshVoxel;
using meshfile::VoxelMeshFile;

namespace {

using testmesh::Channel;
using testmesh::TempDir;
using testmesh::Voxel;

std::string Bytes(int n, char seed) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(seed + i * 7));
    return s;
}

Channel Make(uint16_t id, int32_t elementSize, int32_t numElements, char seed = 'a') {
    Channel c;
    c.id = id;
    c.elementSize = elementSize;
    c.numElements = numElements;
    c.data = Bytes(elementSize * numElements, seed);
    return c;
}

// Two small geometry-like voxels, the table first so that cutting the file hits the blocks.
std::vector<Voxel> TwoVoxels() {
    Voxel a, b;
    a.channels = {Make(0, 12, 3), Make(1, 12, 1, 'k'), Make(7, 5, 1, 'q')};
    b.channels = {Make(0, 12, 2, 'x'), Make(6, 12, 1, 'z')};
    b.flags = 3;
    return {a, b};
}

testjson::Value InfoJson(const std::string& path) {
    VrmeshRun run = RunTool({"info", path, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    testjson::Value doc;
    std::string error;
    EXPECT_TRUE(testjson::Parse(run.out, &doc, &error)) << error << "\n" << run.out;
    return doc;
}

// Cut at every length past the table: info still answers with valid JSON, the channels it
// cannot hold whole are not complete, and verify fails on the voxel whose block was cut.
TEST(DamagedFiles, EveryTruncationIsReportedAtTheVoxelItCuts) {
    TempDir dir;
    std::vector<uint64_t> ends;
    const std::string whole = testmesh::FileTableFirst(TwoVoxels(), &ends);
    const std::string path = dir.Path("cut.vrmesh");
    const std::size_t tableEnd = 12 + 4 + 36 * 2;
    for (std::size_t length = tableEnd; length <= whole.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        testmesh::WriteBytes(path, whole.substr(0, length));
        testjson::Value doc = InfoJson(path);
        int incomplete = 0;
        for (const auto& v : doc["voxels"].items)
            for (const auto& c : v["channels"].items) {
                if (!c["complete"].boolean) {
                    ++incomplete;
                    EXPECT_EQ(c["checksum"].kind, testjson::Value::Null);
                }
            }
        VrmeshRun verify = RunTool({"verify", path});
        if (length == whole.size()) {
            EXPECT_EQ(verify.status, 0) << verify.err;
            EXPECT_EQ(incomplete, 0);
            continue;
        }
        EXPECT_EQ(verify.status, 1);
        const int cutVoxel = length < ends[0] ? 0 : 1;
        EXPECT_EQ(verify.err.rfind("vrmesh: " + path + ": voxel " + std::to_string(cutVoxel), 0), 0u) << verify.err;
    }
}

// Every cut short of the table fails to open, cleanly.
TEST(DamagedFiles, TruncationsOfAWrittenFileFailToOpenWithAReason) {
    TempDir dir;
    const std::string whole = testmesh::File(TwoVoxels());
    const std::string path = dir.Path("cut.vrmesh");
    for (std::size_t length = 0; length < whole.size(); ++length) {
        testmesh::WriteBytes(path, whole.substr(0, length));
        VrmeshRun run = RunTool({"info", path, "--json"});
        EXPECT_EQ(run.status, 1) << "length " << length;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("vrmesh: " + path + ": ", 0), 0u) << run.err;
    }
}

struct Flip {
    std::size_t voxel, channel;  // in TwoVoxels(), file order
    bool inChecksum;             // flip the stored checksum rather than a data byte
    const char* message;
};

TEST(DamagedFiles, AFlippedByteIsNamedByVoxelAndChannel) {
    const Flip flips[] = {
        {0, 0, false, "voxel 0 channel 0: checksum mismatch"}, {0, 2, false, "voxel 0 channel 7: checksum mismatch"},
        {0, 1, true, "voxel 0 channel 1: checksum mismatch"},  {1, 1, false, "voxel 1 channel 6: checksum mismatch"},
        {1, 0, true, "voxel 1 channel 0: checksum mismatch"},
    };
    TempDir dir;
    const std::string path = dir.Path("flip.vrmesh");
    for (const Flip& f : flips) {
        SCOPED_TRACE(f.message);
        std::vector<Voxel> voxels = TwoVoxels();
        Channel& c = voxels[f.voxel].channels[f.channel];
        if (f.inChecksum) {
            c.checksum = testmesh::Checksum(c) ^ 0x100;
        } else {
            c.checksum = testmesh::Checksum(c);  // the stored sum of the data before the flip
            c.data[c.data.size() / 2] ^= 0x20;
        }
        testmesh::WriteBytes(path, testmesh::File(voxels));
        VrmeshRun run = RunTool({"verify", path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("vrmesh: " + path + ": " + f.message, 0), 0u) << run.err;

        testjson::Value doc = InfoJson(path);
        int mismatched = 0;
        for (const auto& v : doc["voxels"].items)
            for (const auto& ch : v["channels"].items)
                mismatched += ch["storedChecksum"].AsUnsigned() != ch["checksum"].AsUnsigned();
        EXPECT_EQ(mismatched, 1);
    }
}

struct Crafted {
    const char* name;
    std::vector<Voxel> voxels;
    int verifyStatus;
    const char* message;         // start of verify's reason when it fails
    std::vector<long long> ids;  // channel ids info lists for voxel 0, in order
};

Voxel With(std::vector<Channel> channels, uint32_t flags = 1) {
    Voxel v;
    v.channels = std::move(channels);
    v.flags = flags;
    return v;
}

std::vector<Crafted> CraftedFiles() {
    Channel one = Make(1, 12, 2, 'a'), other = Make(1, 12, 2, 'b');
    Channel wrong = other;
    wrong.checksum = testmesh::Checksum(other) + 1;
    Channel negative;
    negative.id = 3;
    negative.elementSize = -4;
    negative.numElements = 2;
    Channel overflow;
    overflow.id = 4;
    overflow.elementSize = 0x10000;
    overflow.numElements = 0x10000;
    Channel empty = Make(41, 0, 5);
    Voxel pastEnd = With({Make(0, 12, 1)});
    pastEnd.offset = 1u << 30;
    Voxel farPastEnd = With({});
    farPastEnd.offset = std::numeric_limits<uint64_t>::max();
    return {
        {"no voxels", {}, 0, "", {}},
        {"a voxel without channels", {With({})}, 0, "", {}},
        {"unsorted channels",
         {With({Make(7, 260, 1), Make(0, 12, 4), Make(6, 12, 1), Make(1, 12, 1)})},
         0,
         "",
         {0, 1, 6, 7}},
        {"equal ids, both sound", {With({one, other})}, 0, "", {1, 1}},
        {"equal ids, one checksum wrong", {With({one, wrong})}, 1, "voxel 0 channel 1: checksum mismatch", {1, 1}},
        {"zero-sized channel", {With({empty, Make(40, 3, 3)})}, 0, "", {40, 41}},
        {"negative element size", {With({Make(0, 12, 1), negative})}, 1, "voxel 0 channel 3: invalid size", {0, 3}},
        {"size overflowing 32 bits", {With({overflow})}, 1, "voxel 0 channel 4: invalid size", {4}},
        {"block offset past the end", {pastEnd}, 1, "voxel 0: block lies past the end of the file", {}},
        {"block offset at 2^64-1", {farPastEnd}, 1, "voxel 0: block lies past the end of the file", {}},
        {"sound voxel before a bad one", {With({Make(0, 12, 1)}), pastEnd}, 1, "voxel 1: ", {0}},
    };
}

TEST(DamagedFiles, CraftedBlocksAreListedSortedAndVerifiedPrecisely) {
    TempDir dir;
    const std::string path = dir.Path("crafted.vrmesh");
    for (const Crafted& c : CraftedFiles()) {
        SCOPED_TRACE(c.name);
        testmesh::WriteBytes(path, testmesh::File(c.voxels));
        VrmeshRun verify = RunTool({"verify", path});
        EXPECT_EQ(verify.status, c.verifyStatus) << verify.err;
        if (c.verifyStatus != 0) {
            EXPECT_EQ(verify.err.rfind("vrmesh: " + path + ": " + c.message, 0), 0u) << verify.err;
        }

        testjson::Value doc = InfoJson(path);
        ASSERT_EQ(doc["voxels"].items.size(), c.voxels.size());
        if (c.voxels.empty()) continue;
        std::vector<long long> ids;
        for (const auto& ch : doc["voxels"][0]["channels"].items) ids.push_back(ch["id"].AsSigned());
        EXPECT_EQ(ids, c.ids);
        // The stored checksums found in the file agree with those the reader's loader kept.
        VoxelMeshFile reader;
        ASSERT_EQ(reader.Open(path.c_str()), 1);
        for (int v = 0; v < reader.GetNumVoxels(); ++v) {
            MeshVoxel* voxel = reader.GetVoxel(v);
            const auto& listed = doc["voxels"][v]["channels"].items;
            ASSERT_EQ(listed.size(), static_cast<std::size_t>(voxel->numChannels));
            for (int k = 0; k < voxel->numChannels; ++k) {
                if (voxel->channels[k].hasStoredChecksum) {
                    EXPECT_EQ(listed[k]["storedChecksum"].AsUnsigned(), voxel->channels[k].storedChecksum)
                        << "channel " << k;
                }
            }
            reader.ReleaseVoxel(voxel);
        }
        reader.Close();
        VrmeshRun text = RunTool({"info", path});
        EXPECT_EQ(text.status, 0);
    }
}

// Channel counts far beyond the file, negative ones, and headers cut short never make the
// tool allocate by the count or read past the file.
TEST(DamagedFiles, ChannelCountsTheFileCannotHoldAreFaults) {
    TempDir dir;
    const std::string path = dir.Path("count.vrmesh");
    for (uint32_t count : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 3u}) {
        SCOPED_TRACE(count);
        std::string block;
        testmesh::PutU32(&block, count);
        block += std::string(20, '\x01');  // one header and change: never enough for the count
        std::string file = "vray";
        testmesh::PutU64(&file, 12 + block.size());
        file += block;
        testmesh::PutU32(&file, 1);
        testmesh::PutU64(&file, 12);
        for (int i = 0; i < 6; ++i) testmesh::PutF32(&file, 0.f);
        testmesh::PutU32(&file, 1);
        testmesh::WriteBytes(path, file);
        VrmeshRun verify = RunTool({"verify", path});
        EXPECT_EQ(verify.status, 1);
        EXPECT_EQ(verify.err.rfind("vrmesh: " + path + ": voxel 0", 0), 0u) << verify.err;
        InfoJson(path);
    }
}

TEST(DamagedFiles, NonFiniteBoxesBecomeNullInJsonAndWordsInText) {
    TempDir dir;
    const std::string path = dir.Path("nan.vrmesh");
    Voxel v = With({});
    const float inf = std::numeric_limits<float>::infinity();
    const float values[6] = {std::numeric_limits<float>::quiet_NaN(), -inf, inf, 1e-45f, 3.4028235e38f, -0.0f};
    for (int i = 0; i < 6; ++i) v.bbox[i] = values[i];
    testmesh::WriteBytes(path, testmesh::File({v}));
    testjson::Value doc = InfoJson(path);
    const auto& box = doc["voxels"][0]["bbox"];
    ASSERT_EQ(box.items.size(), 6u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(box[i].kind, testjson::Value::Null) << i;
    // Finite values read back exactly.
    EXPECT_EQ(static_cast<float>(box[3].AsDouble()), 1e-45f);
    EXPECT_EQ(static_cast<float>(box[4].AsDouble()), 3.4028235e38f);
    EXPECT_TRUE(std::signbit(box[5].AsDouble()));
    VrmeshRun text = RunTool({"info", path});
    EXPECT_NE(text.out.find("bbox (nan, -inf, inf) - (1e-45, 3.4028235e+38, -0)"), std::string::npos) << text.out;
}

// The text form says of each channel what is wrong with it.
TEST(DamagedFiles, InfoTextMarksEachChannelsFault) {
    TempDir dir;
    const std::string path = dir.Path("marks.vrmesh");
    std::vector<Voxel> voxels = TwoVoxels();
    voxels[0].channels[1].checksum = testmesh::Checksum(voxels[0].channels[1]) + 5;
    std::vector<uint64_t> ends;
    const std::string whole = testmesh::FileTableFirst(voxels, &ends);
    struct Cut {
        uint64_t length;
        std::vector<std::string> lines;
    };
    const uint64_t secondData = ends[0] + 4 + 2 * 16;  // where voxel 1's data starts
    const Cut cuts[] = {
        {whole.size(),
         {"  channel 1 (faces): element size 12, elements 1, flags 0, extra 0, stored checksum 0x",
          ", complete, checksum mismatch\n"}},
        {secondData + 10,
         {"  channel 0 (vertices): element size 12, elements 2, flags 0, extra 0, stored checksum missing, "
          "checksum none, incomplete (0 of 24 bytes held)\n",
          "  problem: block cut short before the checksum of channel 0\n"}},
        {whole.size() - 2,
         {", complete, stored checksum missing\n", "  problem: block cut short before the checksum of channel 6\n"}},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE("length " + std::to_string(cut.length));
        testmesh::WriteBytes(path, whole.substr(0, cut.length));
        VrmeshRun run = RunTool({"info", path});
        ASSERT_EQ(run.status, 0) << run.err;
        for (const std::string& line : cut.lines)
            EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
}

TEST(DamagedFiles, BytesAfterTheTableAreIgnored) {
    TempDir dir;
    const std::string path = dir.Path("tail.vrmesh");
    testmesh::WriteBytes(path, testmesh::File(TwoVoxels()) + "trailing garbage");
    EXPECT_EQ(RunTool({"verify", path}).status, 0);
}

// Entries naming one block twice: verify says so from the table and fails, info shows it in
// its header and at the repeating voxel, whose block it does not read again.
TEST(DamagedFiles, SharedBlocksAreTheProblemVerifyNamesAndInfoShows) {
    TempDir dir;
    const std::string path = dir.Path("shared.vrmesh");
    std::vector<Voxel> voxels = TwoVoxels();
    voxels.push_back(voxels[0]);
    voxels[2].offset = 12;  // voxel 2 names voxel 0's block
    testmesh::WriteBytes(path, testmesh::File(voxels));

    VrmeshRun verify = RunTool({"verify", path});
    EXPECT_EQ(verify.status, 1);
    EXPECT_EQ(verify.err, "vrmesh: " + path + ": voxels 0 and 2 share the block at offset 12\n");
    EXPECT_EQ(verify.out, "");

    VrmeshRun text = RunTool({"info", path});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("voxels: 3\nproblem: voxels 0 and 2 share the block at offset 12\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("voxel 2: offset 12, flags 1 (geometry), bbox (0, 0, 0) - (1, 1, 1), 0 channels\n"
                            "  problem: shares its block at offset 12 with voxel 0\n"),
              std::string::npos)
        << text.out;
    testjson::Value doc = InfoJson(path);
    EXPECT_EQ(doc["problem"].text, "voxels 0 and 2 share the block at offset 12");
    ASSERT_EQ(doc["voxels"].items.size(), 3u);
    EXPECT_EQ(doc["voxels"][0]["channels"].items.size(), 3u);
    EXPECT_TRUE(doc["voxels"][2]["channels"].items.empty());
}

// A block whose channel claims bytes past the next block's start overlaps it: the reader loads
// it only up to there, and verify names both voxels.
TEST(DamagedFiles, ABlockRunningIntoTheNextIsNamedWithBoth) {
    TempDir dir;
    const std::string path = dir.Path("overlap.vrmesh");
    std::vector<Voxel> voxels = TwoVoxels();
    const uint64_t second = 12 + testmesh::Block(voxels[0].channels).size();
    voxels[0].channels[0].numElements += 10;  // 120 bytes more than the whole block holds
    testmesh::WriteBytes(path, testmesh::File(voxels));
    VrmeshRun verify = RunTool({"verify", path});
    EXPECT_EQ(verify.status, 1);
    EXPECT_EQ(verify.err, "vrmesh: " + path + ": voxel 0: block runs into the block of voxel 1 at offset " +
                              std::to_string(second) + "\n");
    VrmeshRun text = RunTool({"info", path});
    EXPECT_NE(text.out.find("  problem: block runs into the block of voxel 1"), std::string::npos) << text.out;
    testjson::Value doc = InfoJson(path);
    EXPECT_FALSE(doc["voxels"][0]["channels"][0]["complete"].boolean);

    // A channel count whose headers would cover the rest of the file: read no further than the
    // next block either.
    voxels = TwoVoxels();
    std::string bytes = testmesh::File(voxels);
    const uint32_t channels = uint32_t((bytes.size() - 16) / 16);
    bytes.replace(12, 4, std::string(reinterpret_cast<const char*>(&channels), 4));
    testmesh::WriteBytes(path, bytes);
    verify = RunTool({"verify", path});
    EXPECT_EQ(verify.err, "vrmesh: " + path + ": voxel 0: block runs into the block of voxel 1 at offset " +
                              std::to_string(second) + "\n");
}

#ifndef _WIN32
// A named pipe would hold both commands until some program wrote to it.
TEST(DamagedFiles, APipeIsRefusedAtOnce) {
    TempDir dir;
    const std::string path = dir.Path("pipe.vrmesh");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    for (const char* command : {"info", "verify"}) {
        SCOPED_TRACE(command);
        auto run = std::async(std::launch::async, [&] { return RunTool({command, path}); });
        if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            run.wait();
            if (writer >= 0) close(writer);
            ADD_FAILURE() << "the command waited for a writer of the pipe";
            continue;
        }
        const VrmeshRun result = run.get();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "vrmesh: " + path + ": cannot open: not a regular file\n");
    }
}
#endif

}  // namespace
