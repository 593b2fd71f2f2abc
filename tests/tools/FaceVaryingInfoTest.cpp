// vrmesh info and verify on normal and texture-coordinate pairs: named in listings, refused with
// voxel and channel when they do not fit their voxel.
#include <gtest/gtest.h>

#include <cstring>

#include "JsonCheck.h"
#include "MeshBytes.h"
#include "RunVrmesh.h"
#include "meshfile/FileLayout.h"

namespace {

using namespace meshfile::format;
using testmesh::Channel;
using testmesh::TempDir;
using testmesh::Voxel;

// The element count comes from the byte size, so twelve floats at element size 12 give 48 / 12 = 4
// elements. T has to be spelled out by callers, since a braced list cannot be deduced, and
// elementSize must not be zero.
template <typename T>
Channel Make(int id, int32_t elementSize, const std::vector<T>& values) {
    std::string data(values.size() * sizeof(T), '\0');
    // An empty vector may hand out a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!data.empty()) std::memcpy(data.data(), values.data(), data.size());
    Channel c;
    c.id = uint16_t(id), c.elementSize = elementSize, c.data = data;
    c.numElements = int32_t(data.size() / std::size_t(elementSize));
    return c;
}

Voxel With(std::vector<Channel> channels) {
    Voxel v;
    v.channels = std::move(channels);
    return v;
}

// A quad of two faces with one normal and a texture-coordinate set of four values.
std::vector<Channel> Quad() {
    // The tests below pick channels by their position in this list, not by id: 3 is the normal
    // corners, 4 the uv values, 5 the uv corners. Reordering it would break them.
    return {Make<float>(kVertexChannel, 12, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}),
            Make<uint32_t>(kFaceChannel, 12, {0, 1, 2, 0, 2, 3}),
            Make<float>(kNormalValueChannel, 12, {0, 0, 1}),
            Make<uint32_t>(kNormalCornerChannel, 12, {0, 0, 0, 0, 0, 0}),
            Make<float>(UvValueChannel(0), 8, {0, 0, 1, 0, 1, 1, 0, 1}),
            Make<uint32_t>(UvCornerChannel(0), 12, {0, 1, 2, 0, 2, 3})};
}

TEST(FaceVaryingInfo, InfoNamesThePairsInTextAndJson) {
    TempDir dir;
    const std::string path = dir.Path("quad.vrmesh");
    testmesh::WriteBytes(path, testmesh::File({With(Quad())}));
    const VrmeshRun text = RunTool({"info", path});
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char* line :
         {"  channel 0 (vertices): element size 12", "  channel 2 (normals): element size 12",
          "  channel 3 (normal corners): element size 12", "  channel 8 (uv set 0 values): element size 8, elements 4",
          "  channel 9 (uv set 0 corners): element size 12, elements 2"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
    // A sound file must not carry the problem line that info prints for a pair that does not fit.
    EXPECT_EQ(text.out.find("problem"), std::string::npos);

    const VrmeshRun json = RunTool({"info", path, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    testjson::Value doc;
    std::string error;
    ASSERT_TRUE(testjson::Parse(json.out, &doc, &error)) << error;
    const auto& channels = doc["voxels"][0]["channels"].items;
    // Asserted rather than expected, because the next line indexes into the list.
    ASSERT_EQ(channels.size(), 6u);
    EXPECT_EQ(channels[4]["name"].text, "uv set 0 values");
    EXPECT_EQ(doc["voxels"][0]["pairProblem"].kind, testjson::Value::Null);
    EXPECT_EQ(RunTool({"verify", path}).status, 0);
}

TEST(FaceVaryingInfo, VerifyRefusesAPairThatDoesNotFitNamingVoxelAndChannel) {
    // `channel` is a position in Quad(), and `fault` is the message as verify prints it, without
    // the tool name and path.
    struct Case {
        const char* what;
        std::size_t channel;
        Channel replacement;
        std::string fault;
    };
    // In the first case face 1 becomes 0, 2, 4 while four values allow only 0 to 3. In the last,
    // channel 9 is replaced by the corners of set 3, which leaves channel 8 without its partner.
    const Case cases[] = {
        {"index past the values", 5, Make<uint32_t>(UvCornerChannel(0), 12, {0, 1, 2, 0, 2, 4}),
         "voxel 1 channel 9: face 1 refers to value 4 of 4 (channel 8)"},
        {"a face count other than channel 1's", 3, Make<uint32_t>(kNormalCornerChannel, 12, {0, 0, 0}),
         "voxel 1 channel 3: 1 faces, channel 1 has 2"},
        {"values of the wrong size", 4, Make<float>(UvValueChannel(0), 12, {0, 0, 1, 0, 1, 1}),
         "voxel 1 channel 8: element size 12, expected 8"},
        {"values without corners", 5, Make<uint32_t>(UvCornerChannel(3), 12, {0, 1, 2, 0, 2, 3}),
         "voxel 1 channel 8: values without their corners (channel 9)"},
    };
    TempDir dir;
    const std::string path = dir.Path("broken.vrmesh");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Channel> broken = Quad();
        broken[c.channel] = c.replacement;
        // The sound voxel comes first, so a correct message has to say voxel 1 and not simply the
        // first voxel.
        testmesh::WriteBytes(path, testmesh::File({With(Quad()), With(broken)}));
        const VrmeshRun verify = RunTool({"verify", path});
        EXPECT_EQ(verify.status, 1);
        EXPECT_EQ(verify.err, "vrmesh: " + path + ": " + c.fault + "\n");
        const VrmeshRun info = RunTool({"info", path});
        // Info still succeeds on a file that verify refuses, and reports the fault within its
        // listing.
        EXPECT_EQ(info.status, 0);
        // substr(8) cuts off "voxel 1 ", leaving text that starts at "channel".
        EXPECT_NE(info.out.find("  problem: " + c.fault.substr(8) + "\n"), std::string::npos) << info.out;
    }
}

}  // namespace
