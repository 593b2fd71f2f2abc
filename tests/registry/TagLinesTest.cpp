// Removing one tag's lines from a node's user-property text.
#include <gtest/gtest.h>

#include <string>

#include "registry/TagLines.h"

namespace KRV {
namespace {

// Line endings in text and expected count, since the result is compared byte for byte; what only
// labels a failing row.
struct TagLinesCase {
    const char* what;
    std::string text;
    std::string tag;
    std::string expected;
};

// A line belongs to the tag when its first word, ended by white space or by the end of the text,
// equals the tag exactly. So FromVRMesh does not match FromVRMeshProxy, and
// FromVRMesh=C:\a.vrmesh1 is one long word that stays. Kept lines lose their leading white space
// but keep their own \r\n or \n, and a last line without a line feed gains \n, even in text that
// otherwise uses \r\n.
std::vector<TagLinesCase> Cases() {
    // Far past 259 characters, so reading a line in pieces would show up as a split value or as
    // the leftover tail of a dropped tag line.
    const std::string longValue(5000, 'v');
    return {
        {"both tags: only the named one goes",
         "FromVRMesh = C:\\a.vrmesh1\r\nFromVRMeshProxy = C:\\b.vrmesh2\r\nother = 3\r\n", "FromVRMesh",
         "FromVRMeshProxy = C:\\b.vrmesh2\r\nother = 3\r\n"},
        {"removing the proxy tag keeps the mesh tag",
         "FromVRMesh = C:\\a.vrmesh1\r\nFromVRMeshProxy = C:\\b.vrmesh2\r\n", "FromVRMeshProxy",
         "FromVRMesh = C:\\a.vrmesh1\r\n"},
        {"every line of the tag goes", "FromVRMesh = 1\nx = 2\nFromVRMesh = 3\n", "FromVRMesh", "x = 2\n"},
        {"no white space after the tag name: the line stays", "FromVRMesh=C:\\a.vrmesh1\r\n", "FromVRMesh",
         "FromVRMesh=C:\\a.vrmesh1\r\n"},
        {"tag name alone on the last line", "a = 1\nFromVRMesh", "FromVRMesh", "a = 1\n"},
        {"comparison is case-sensitive", "fromvrmesh = 1\n", "FromVRMesh", "fromvrmesh = 1\n"},
        {"empty text", "", "FromVRMesh", ""},
        {"no final line feed: one is added", "a = 1\nb = 2", "FromVRMesh", "a = 1\nb = 2\n"},
        {"leading white space and empty lines are dropped", "  a = 1\n\n\n\tb = 2\n", "FromVRMesh", "a = 1\nb = 2\n"},
        {"white space only after the last line", "a = 1\r\n \t\r\n  \n ", "FromVRMesh", "a = 1\r\n"},
        {"only white space", " \r\n\t \n", "FromVRMesh", ""},
        {"line longer than 259 characters is kept whole", "big = " + longValue + "\r\nFromVRMesh = 1\r\nc = 2",
         "FromVRMesh", "big = " + longValue + "\r\nc = 2\n"},
        {"tag line longer than 259 characters is dropped whole", "FromVRMesh = " + longValue + "\nc = 2\n",
         "FromVRMesh", "c = 2\n"},
        {"word ended by a carriage return keeps it", "flag\r\nFromVRMesh = 1\r\n", "FromVRMesh", "flag\r\n"},
    };
}

class RemoveTagLinesTest : public ::testing::TestWithParam<TagLinesCase> {};

TEST_P(RemoveTagLinesTest, RewritesTheText) {
    const TagLinesCase& c = GetParam();
    EXPECT_EQ(RemoveTagLines(c.text, c.tag), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveTagLinesTest, ::testing::ValuesIn(Cases()));

}  // namespace
}  // namespace KRV
