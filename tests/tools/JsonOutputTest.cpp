// info --json and verify --json: what the text forms show, block damage included, one object a
// line per file; several files per run, failing if any fails.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "MeshBytes.h"
#include "RunVrmesh.h"

namespace {

using nlohmann::json;
using testmesh::TempDir;

std::vector<json> Lines(const std::string& text) {
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        json j = json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << line;
        lines.push_back(j);
    }
    return lines;
}

// A file of two voxels whose second block is cut short inside its channel headers: the table
// opens, the block is damaged.
std::string DamagedFile(std::string* blockProblemOut) {
    testmesh::Channel vertices;
    vertices.id = 0, vertices.elementSize = 12, vertices.numElements = 3, vertices.data = std::string(36, '\1');
    testmesh::Channel faces = vertices;
    faces.id = 1, faces.numElements = 1, faces.data = std::string(12, '\2');
    testmesh::Voxel whole, damaged;
    whole.channels = {vertices};
    damaged.channels = {vertices, faces};
    std::vector<uint64_t> ends;
    std::string bytes = testmesh::FileTableFirst({whole, damaged}, &ends);
    bytes.resize(ends[0] + 4 + 16 + 5);  // the second block's count, one header, part of the next
    *blockProblemOut = "block cut short in channel header 1";
    return bytes;
}

TEST(VrmeshJson, InfoCarriesTheHeaderAndEveryVoxelsBlockDamage) {
    TempDir dir;
    std::string problem;
    const std::string path = dir.Path("damaged.vrmesh");
    testmesh::WriteBytes(path, DamagedFile(&problem));
    VrmeshRun text = RunTool({"info", path});
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_NE(text.out.find("problem: " + problem), std::string::npos) << text.out;
    VrmeshRun run = RunTool({"info", path, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u);
    const json& doc = lines[0];
    EXPECT_EQ(doc["file"], path);
    EXPECT_EQ(doc["fileSize"], testmesh::ReadBytes(path).size());
    EXPECT_EQ(doc["magic"], 0x79617276u);
    EXPECT_EQ(doc["voxelCount"], 2);
    ASSERT_EQ(doc["voxels"].size(), 2u);
    EXPECT_TRUE(doc["voxels"][0]["problem"].is_null());
    EXPECT_EQ(doc["voxels"][0]["storedChannels"], 1);
    EXPECT_EQ(doc["voxels"][1]["problem"], problem);
    EXPECT_EQ(doc["voxels"][1]["storedChannels"], 2);
    // Every field the text form shows per voxel is there.
    for (const char* field : {"index", "offset", "bbox", "flags", "channels"})
        EXPECT_TRUE(doc["voxels"][1].contains(field)) << field;
}

TEST(VrmeshJson, SeveralFilesOneLineEachAndTheRunFailsIfAnyDoes) {
    TempDir dir;
    const std::string a = dir.Path("a.vrmesh"), b = dir.Path("b.vrmesh"), bad = dir.Path("bad.vrmesh");
    ASSERT_EQ(RunTool({"sample", a, "--voxels", "1", "--faces-per-voxel", "8"}).status, 0);
    ASSERT_EQ(RunTool({"sample", b, "--voxels", "2", "--faces-per-voxel", "8", "--no-preview"}).status, 0);
    testmesh::WriteBytes(bad, "not a mesh");

    VrmeshRun good = RunTool({"verify", a, b});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.out, a + ": ok, 2 voxels, 6 channels\n" + b + ": ok, 2 voxels, 8 channels\n");

    VrmeshRun mixed = RunTool({"verify", a, bad, b, "--json"});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.err, "vrmesh: " + bad + ": not a mesh file (bad magic)\n");
    auto lines = Lines(mixed.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (json{{"file", a}, {"ok", true}, {"voxels", 2}, {"channels", 6}, {"fault", nullptr}}));
    EXPECT_EQ(lines[1]["file"], bad);
    EXPECT_EQ(lines[1]["ok"], false);
    EXPECT_EQ(lines[1]["fault"], "not a mesh file (bad magic)");
    EXPECT_EQ(lines[2]["file"], b);
    EXPECT_EQ(lines[2]["ok"], true);

    VrmeshRun info = RunTool({"info", "--json", a, bad, b});
    EXPECT_EQ(info.status, 1);
    lines = Lines(info.out);
    ASSERT_EQ(lines.size(), 2u) << "a file that does not open writes only its error";
    EXPECT_EQ(lines[0]["file"], a);
    EXPECT_EQ(lines[1]["file"], b);
    EXPECT_EQ(lines[1]["voxelCount"], 2);
}

}  // namespace
