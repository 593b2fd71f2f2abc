// The case-insensitive index of texts behind the key and prefix lookups.
#include <gtest/gtest.h>

#include <string>

#include "registry/CaseInsensitiveIndex.h"

namespace KRV {
namespace {

TEST(CaseInsensitiveIndexTest, NumbersEachTextOnceIgnoringAsciiCaseOnly) {
    CaseInsensitiveIndex index;
    EXPECT_EQ(index.Find("C:\\a.vrmesh"), CaseInsensitiveIndex::None) << "never filled";
    struct Case {
        const char* text;
        std::uint32_t number;
    };
    // Numbers follow the order of first appearance, so the eight rows give five texts. The bytes
    // C4 and E4 stay apart as 3 and 4 because only ASCII letters fold, while "h" and "H" after C4
    // meet in 3.
    const Case cases[] = {
        {"C:\\a.vrmesh", 0}, {"c:\\A.VRMESH", 0}, {"C:\\a.vrmesh1", 1}, {"", 2},
        {"\xC4h", 3},        {"\xE4h", 4},        {"\xC4H", 3},         {"C:\\A.vrmesh", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(index.Add(c.text), c.number) << c.text;
    EXPECT_EQ(index.size(), 5u);
    for (const Case& c : cases) EXPECT_EQ(index.Find(c.text), c.number) << c.text;
    // One character less or one more than a stored text is no match; Find compares whole texts,
    // not prefixes.
    EXPECT_EQ(index.Find("C:\\a.vrmes"), CaseInsensitiveIndex::None);
    EXPECT_EQ(index.Find("C:\\a.vrmesh2"), CaseInsensitiveIndex::None);

    index.Clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.Find("C:\\a.vrmesh"), CaseInsensitiveIndex::None);
    EXPECT_EQ(index.Add("C:\\a.vrmesh1"), 0u) << "numbering starts again";
}

TEST(CaseInsensitiveIndexTest, KeepsEveryTextThroughRegrowth) {
    CaseInsensitiveIndex index;
    index.Clear(4);
    // Long texts that differ only far in, past the eight-byte words the hash and compare take.
    const std::string folder = "C:\\" + std::string(29, 'f') + "\\";
    constexpr int count = 5000;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(index.Add(folder + "t.vrmesh" + std::to_string(i)), static_cast<std::uint32_t>(i));
    for (int i = 0; i < count; ++i) {
        std::string upper = folder + "T.VRMESH" + std::to_string(i);
        // Index 3 is the first "f" after "C:\", so the case differs near the start as well as in
        // the name.
        upper[3] = 'F';
        ASSERT_EQ(index.Find(upper), static_cast<std::uint32_t>(i)) << upper;
        // Adding a text that is present returns its old number and leaves the size at 5000.
        ASSERT_EQ(index.Add(upper), static_cast<std::uint32_t>(i)) << upper;
    }
    EXPECT_EQ(index.size(), static_cast<std::size_t>(count));
}

}  // namespace
}  // namespace KRV
