// Checks of channel layouts against the bytes a channel really holds.
#include <gtest/gtest.h>

#include <vector>

#include "assembly/ChannelLayout.h"

namespace KRV {
namespace {

struct FaultCase {
    const char* what;
    std::int32_t elementSize;
    std::int32_t numElements;
    std::size_t heldBytes;
    bool hasData;
    ChannelFault expected;
};

class CheckChannelTest : public testing::TestWithParam<FaultCase> {};

TEST_P(CheckChannelTest, ReportsTheFault) {
    const FaultCase& c = GetParam();
    std::vector<std::uint8_t> bytes(c.heldBytes + 1);
    ChannelBytes channel{c.hasData ? bytes.data() : nullptr, c.heldBytes, c.elementSize, c.numElements};
    EXPECT_EQ(CheckChannel(channel, 12), c.expected) << c.what;
    EXPECT_EQ(DescribeChannelFault(c.expected, channel, 12).empty(), c.expected == ChannelFault::None) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Channels, CheckChannelTest,
                         testing::Values(FaultCase{"sound", 12, 2, 24, true, ChannelFault::None},
                                         FaultCase{"more held than needed", 12, 2, 30, true, ChannelFault::None},
                                         FaultCase{"empty without data", 12, 0, 0, false, ChannelFault::None},
                                         FaultCase{"empty with odd size", 7, 0, 0, false, ChannelFault::None},
                                         FaultCase{"read failed", 12, 2, 0, false, ChannelFault::NoData},
                                         FaultCase{"wrong element size", 8, 3, 24, true, ChannelFault::BadElementSize},
                                         FaultCase{"negative size", -12, 2, 24, true, ChannelFault::BadElementSize},
                                         FaultCase{"negative count", 12, -1, 24, true, ChannelFault::BadCount},
                                         FaultCase{"short data", 12, 3, 35, true, ChannelFault::ShortData},
                                         // 12 * 0x15555556 wraps to 8 in 32 bits: only the 64-bit need is honest.
                                         FaultCase{"32-bit product wraps", 12, 0x15555556, 8, true,
                                                   ChannelFault::ShortData}));

std::vector<std::uint8_t> Faces(const std::vector<std::uint32_t>& indices) {
    std::vector<std::uint8_t> bytes(indices.size() * 4);
    std::memcpy(bytes.data(), indices.data(), bytes.size());
    return bytes;
}

TEST(FaceRangeTest, FindsFirstFaceWithACornerOutside) {
    const auto faces = Faces({0, 1, 2, 2, 3, 1, 0, 4, 1});
    std::uint32_t corner = 0;
    EXPECT_EQ(FindFaceBeyondVertices(faces.data(), 3, 5, corner), -1);
    EXPECT_EQ(FindFaceBeyondVertices(faces.data(), 3, 4, corner), 2);
    EXPECT_EQ(corner, 4u);
    EXPECT_EQ(FindFaceBeyondVertices(faces.data(), 3, 3, corner), 1);
    EXPECT_EQ(corner, 3u);
    EXPECT_EQ(FindFaceBeyondVertices(faces.data(), 3, 0, corner), 0);

    const auto huge = Faces({0xFFFFFFFFu, 0, 0});
    EXPECT_EQ(FindFaceBeyondVertices(huge.data(), 1, 0xFFFFFFFFull, corner), 0);
    EXPECT_EQ(FindFaceBeyondVertices(huge.data(), 1, 0x100000000ull, corner), -1);
}

TEST(MaterialNameElementTest, StopsAtZeroOrAtTheFieldsCapacity) {
    std::vector<std::uint8_t> element(kMaterialNameElementSize, 'x');
    std::memcpy(element.data(), "Wood\0junk", 9);
    EXPECT_EQ(ReadMaterialName(element.data()), "Wood");

    // No terminator anywhere: the name is cut at 259 characters, inside the element.
    std::vector<std::uint8_t> unterminated(kMaterialNameElementSize, 'n');
    EXPECT_EQ(ReadMaterialName(unterminated.data()), std::string(259, 'n'));

    std::vector<std::uint8_t> empty(kMaterialNameElementSize, 0);
    EXPECT_EQ(ReadMaterialName(empty.data()), "");
}

}  // namespace
}  // namespace KRV
