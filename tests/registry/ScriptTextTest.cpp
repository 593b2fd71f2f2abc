// Escaping outside text into MAXScript literals and node references.
#include <gtest/gtest.h>

#include "registry/ScriptText.h"

namespace KRV {
namespace {

// Quote, backslash, line feed, carriage return and tab each gain a backslash in these rows, while
// a bare percent sign, star or question mark passes unchanged. So \* becomes \\*, which MAXScript
// reads back as the two original characters.
TEST(ScriptTextTest, EscapesEveryCharacterThatCouldEndOrBendALiteral) {
    const struct {
        std::string text;
        std::string literal;
    } cases[] = {
        {"", "\"\""},
        {"C:\\models\\Tree.vrmesh1", "\"C:\\\\models\\\\Tree.vrmesh1\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
        {"\\*\\?\\%\\x41", "\"\\\\*\\\\?\\\\%\\\\x41\""},
        {"\") ; delete objects ; (\"", "\"\\\") ; delete objects ; (\\\"\""},
        {"50% *wild?", "\"50% *wild?\""},
    };
    for (const auto& c : cases) EXPECT_EQ(MaxScriptStringLiteral(c.text), c.literal) << c.text;
}

TEST(ScriptTextTest, NodeByHandle) {
    EXPECT_EQ(NodeByHandleExpression(42), "(maxOps.getNodeByHandle 42)");
    // This is the largest 32-bit unsigned value; printed through a signed type it would come out
    // as -1.
    EXPECT_EQ(NodeByHandleExpression(4294967295u), "(maxOps.getNodeByHandle 4294967295)");
}

}  // namespace
}  // namespace KRV
