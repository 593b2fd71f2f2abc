// The listener waits for a block's closing parenthesis, but not for one inside a literal or comment.
#include "ListenerInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace maxhost {
namespace {

// One listener session: lines[i] is fed in turn and complete[i] is the answer expected from
// AddLine, so the two vectors must have equal length.
struct BlockCase {
    const char* name;
    std::vector<std::string> lines;
    // For each line: whether the text is complete after it.
    std::vector<bool> complete;
};

TEST(ListenerInput, CompleteOnlyWhenBalancedOutsideLiteralsAndComments) {
    // Two cases turn on the backslash. In the ordinary string the first backslash escapes the
    // second, so the next quote closes the string and the parenthesis after it counts. In the
    // verbatim string the backslash is plain text, the quote closes at once, and the parenthesis
    // again leaves the block open.
    const BlockCase cases[] = {
        {"plain line", {"print 1"}, {true}},
        {"block over lines", {"(", "  a = 1", "  print a", ")"}, {false, false, false, true}},
        {"nested", {"if x then (", "(", ")", ")"}, {false, false, false, true}},
        {"paren in string", {"print \"(\""}, {true}},
        {"close paren in string keeps block open", {"(", "print \")\"", ")"}, {false, false, true}},
        {"escaped quote in string", {"print \"a\\\"(\""}, {true}},
        {"backslash before the closing quote", {"print \"a\\\\\" ; (", ")"}, {false, true}},
        {"string over lines", {"s = \"first", "second (", "third\""}, {false, false, true}},
        {"verbatim string has no escapes", {"s = @\"C:\\\" ; ("}, {false}},
        {"line comment", {"print 1 -- (not counted"}, {true}},
        {"comment inside block", {"( -- )", ")"}, {false, true}},
        {"block comment over lines", {"/* (", ") */ print 1"}, {false, true}},
        {"quoted path", {"$'a(b'.name"}, {true}},
        {"quoted path with escaped quote", {"$'it\\'s ('.name"}, {true}},
        {"double hyphen inside string is no comment", {"print \"--\" + (", "\"x\")"}, {false, true}},
        {"unmatched close is handed on", {")"}, {true}},
    };
    for (const BlockCase& c : cases) {
        // A new object for each case, because nothing here calls Take to clear the text and state
        // of the case before.
        ListenerInput input;
        // This has to stop the test, since the loop below indexes complete by the positions of
        // lines.
        ASSERT_EQ(c.lines.size(), c.complete.size()) << c.name;
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(input.AddLine(c.lines[i]), c.complete[i]) << c.name << ", line " << i + 1;
    }
}

TEST(ListenerInput, TakeJoinsLinesAndStartsAfresh) {
    ListenerInput input;
    // The text is open because of the unclosed string; the parenthesis inside it does not count,
    // so the closing quote on the next line is enough.
    EXPECT_FALSE(input.AddLine("s = \"a("));
    EXPECT_TRUE(input.Pending());
    EXPECT_TRUE(input.AddLine("b\""));
    // Lines are joined by a line feed, with none after the last.
    EXPECT_EQ(input.Take(), "s = \"a(\nb\"");
    EXPECT_FALSE(input.Pending());
    // The string state of the taken text does not leak into the next piece.
    EXPECT_TRUE(input.AddLine("print 2"));
    EXPECT_EQ(input.Take(), "print 2");
}

TEST(ListenerInput, BlanksAndCommentsAloneAreNothingToRun) {
    struct CodeCase {
        const char* line;
        bool hasCode;
    };
    // Empty literals count as code, since they are expressions with a value. A lone close
    // parenthesis counts as well, and so do two hyphens with a space between them, which start no
    // comment.
    const CodeCase cases[] = {
        {"", false},        {" \t ", false},     {"-- comment", false}, {"/* a */ -- b", false},
        {"  x -- c", true}, {"/* a */ x", true}, {"\"\"", true},        {"@\"\"", true},
        {"$'a'", true},     {")", true},         {"-5", true},          {"- -", true},
    };
    for (const CodeCase& c : cases) {
        ListenerInput input;
        input.AddLine(c.line);
        EXPECT_EQ(input.HasCode(), c.hasCode) << c.line;
        // The text is dropped; the call is made for its side effect of clearing the object.
        input.Take();
        EXPECT_FALSE(input.HasCode()) << "cleared by Take";
    }
}

TEST(ListenerInput, UnfinishedTextCanBeTakenAtEndOfInput) {
    ListenerInput input;
    EXPECT_FALSE(input.AddLine("( print 1"));
    // Take does not demand complete text. It also resets the depth: were the open parenthesis
    // still counted, the next line could not be complete.
    EXPECT_EQ(input.Take(), "( print 1");
    EXPECT_TRUE(input.AddLine("print 3"));
}

}  // namespace
}  // namespace maxhost
