// The fit check of face-varying pairs: what a pair must be before its indices are read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "meshfile/FaceVarying.h"
#include "meshfile/MeshVoxel.h"

using meshfile::ChannelName;
using meshfile::CheckFaceVarying;
using meshfile::FaceVaryingPair;
using meshfile::FaceVaryingView;
using meshfile::MeshVoxel;

namespace {

using namespace meshfile::format;

template <typename T>
void Add(MeshVoxel& voxel, int id, int32_t elementSize, const std::vector<T>& values) {
    // The count comes from the bytes given, not from the number of values: 12 floats at element
    // size 12 make 4 elements. The same data under a wrong element size therefore yields a channel
    // that is whole but shaped differently, which the misfit cases rely on.
    const int32_t count = static_cast<int32_t>(values.size() * sizeof(T) / std::size_t(elementSize));
    // A failure here returns from this helper only; the calling test goes on.
    ASSERT_NE(voxel.AddChannel(static_cast<uint16_t>(id), elementSize, count, values.data()), nullptr);
}

// Two faces over four positions; texture coordinates of set 1 with three values.
struct Sample {
    std::vector<float> positions = std::vector<float>(12, 0.0f);
    std::vector<uint32_t> faces = {0, 1, 2, 0, 2, 3};
    std::vector<float> uvs = {0, 0, 1, 0, 1, 1};
    // These index the three texture values and not the positions. Face 1 uses position 3 but value
    // 1, and a 3 here would be out of range.
    std::vector<uint32_t> corners = {0, 1, 2, 0, 2, 1};
};

TEST(FaceVarying, APairThatFitsIsReadAsItClaims) {
    Sample s;
    MeshVoxel voxel;
    Add(voxel, kVertexChannel, 12, s.positions);
    Add(voxel, kFaceChannel, 12, s.faces);
    Add(voxel, UvValueChannel(1), 8, s.uvs);
    Add(voxel, UvCornerChannel(1), 12, s.corners);
    const FaceVaryingView view = CheckFaceVarying(voxel, FaceVaryingPair::UvSet(1));
    EXPECT_EQ(view.problem, "");
    ASSERT_TRUE(view.Usable());
    // Six floats in elements of 8 bytes make three values, while the voxel has four positions: the
    // two counts need not match.
    EXPECT_EQ(view.valueCount, 3u);
    EXPECT_EQ(view.faceCount, 2u);
    uint32_t corner[3];
    view.Corners(1, corner);
    // Face 1 has the corners 0, 2, 1, so its last one is 1; reading the position indices by
    // mistake would give 3.
    EXPECT_EQ(corner[2], 1u);
    // A pair the voxel does not have is absent, not a fault.
    const FaceVaryingView normals = CheckFaceVarying(voxel, FaceVaryingPair::Normals());
    EXPECT_FALSE(normals.Present());
    EXPECT_EQ(normals.problem, "");
}

TEST(FaceVarying, APairThatDoesNotFitItsVoxelIsNamedAndNotRead) {
    struct Case {
        const char* what;
        std::vector<float> uvs;
        int32_t uvSize;
        std::vector<uint32_t> corners;
        int32_t cornerSize;
        bool values, cornerChannel;
        std::string problem;
    };
    const Sample s;
    // Some rows break more than one rule, and the expected text fixes which is reported. At
    // element size 12 the 24 bytes of texture data make only two values, so corner 2 would also be
    // out of range; at size 4 the corners make six elements against two faces. In both the wrong
    // size must be named first, since the counts mean nothing until the sizes are right.
    const Case cases[] = {
        {"index past the values",
         s.uvs,
         8,
         {0, 1, 2, 0, 3, 1},
         12,
         true,
         true,
         "channel 11: face 1 refers to value 3 of 3 (channel 10)"},
        {"a face count other than channel 1's",
         s.uvs,
         8,
         {0, 1, 2},
         12,
         true,
         true,
         "channel 11: 1 faces, channel 1 has 2"},
        {"values of the wrong size", s.uvs, 12, s.corners, 12, true, true, "channel 10: element size 12, expected 8"},
        {"corners of the wrong size", s.uvs, 8, s.corners, 4, true, true, "channel 11: element size 4, expected 12"},
        {"corners without values", s.uvs, 8, s.corners, 12, false, true,
         "channel 11: corners without their values (channel 10)"},
        {"values without corners", s.uvs, 8, s.corners, 12, true, false,
         "channel 10: values without their corners (channel 11)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshVoxel voxel;
        Add(voxel, kVertexChannel, 12, s.positions);
        Add(voxel, kFaceChannel, 12, s.faces);
        // Leaving out one half of the pair is a fault, unlike leaving out both, which merely means
        // the voxel has no such set.
        if (c.values) Add(voxel, UvValueChannel(1), c.uvSize, c.uvs);
        if (c.cornerChannel) Add(voxel, UvCornerChannel(1), c.cornerSize, c.corners);
        const FaceVaryingView view = CheckFaceVarying(voxel, FaceVaryingPair::UvSet(1));
        EXPECT_EQ(view.problem, c.problem);
        // Callers can rely on this alone before they read indices: any problem found makes the
        // pair unusable.
        EXPECT_FALSE(view.Usable());
    }
}

TEST(FaceVarying, ChannelsWithoutAllTheirBytesAreRefused) {
    const Sample s;
    // Each half is broken in turn while the other stays whole, so the message has to name the
    // channel at fault.
    for (int broken : {UvValueChannel(0), UvCornerChannel(0)}) {
        MeshVoxel voxel;
        Add(voxel, kVertexChannel, 12, s.positions);
        Add(voxel, kFaceChannel, 12, s.faces);
        Add(voxel, UvValueChannel(0), 8, s.uvs);
        Add(voxel, UvCornerChannel(0), 12, s.corners);
        // The data the loader drops when the file cuts it short: the header stays.
        voxel.GetChannel(broken)->FreeData();
        const FaceVaryingView view = CheckFaceVarying(voxel, FaceVaryingPair::UvSet(0));
        EXPECT_EQ(view.problem, "channel " + std::to_string(broken) + ": data incomplete");
    }
}

TEST(FaceVarying, KnownIdsHaveNames) {
    EXPECT_EQ(ChannelName(kVertexChannel), "vertices");
    EXPECT_EQ(ChannelName(kNormalCornerChannel), "normal corners");
    EXPECT_EQ(ChannelName(UvValueChannel(0)), "uv set 0 values");
    EXPECT_EQ(ChannelName(UvCornerChannel(kMaxUvSets - 1)), "uv set 7 corners");
    // Set numbers start at 0, so kMaxUvSets is the first one out of range. It gets an empty name,
    // as does an id without a known use.
    EXPECT_EQ(ChannelName(UvValueChannel(kMaxUvSets)), "");
    EXPECT_EQ(ChannelName(4), "");
}

}  // namespace
