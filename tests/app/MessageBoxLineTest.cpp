// A message box is one line of standard error, whatever line breaks its text holds.
#include "MessageBoxLine.h"

#include <gtest/gtest.h>

namespace maxhost {
namespace {

struct LineCase {
    const char* title;
    const char* text;
    const char* line;
};

TEST(MessageBoxLine, LineBreaksBecomeBackslashN) {
    const LineCase cases[] = {
        {"Korvane Message", "Failed to create dialog\nKorvane will not be initialized",
         "[Korvane Message] Failed to create dialog\\nKorvane will not be initialized"},
        {"T", "a\r\nb", "[T] a\\nb"},
        {"T", "a\rb", "[T] a\\nb"},
        {"T", "a\n\nb", "[T] a\\n\\nb"},
        {"T", "a\r\n\r\n", "[T] a\\n\\n"},
        {"T", "\n", "[T] \\n"},
        {"T", "\n\r", "[T] \\n\\n"},
        {"two\nlines", "x", "[two\\nlines] x"},
        {"MAXScript", "", "[MAXScript] "},
        // Backslashes of paths are not line breaks and stay as they are.
        {"T", "C:\\new\\file.vrmesh", "[T] C:\\new\\file.vrmesh"},
        {"T", "tab\tstays", "[T] tab\tstays"},
        {"", "no title", "[] no title"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(FormatMessageBoxLine(c.title, c.text), c.line) << c.text;
}

TEST(MessageBoxLine, NullTitleIsWindowsDefaultCaptionAndNullTextIsEmpty) {
    EXPECT_EQ(FormatMessageBoxLine(nullptr, "x"), "[Error] x");
    EXPECT_EQ(FormatMessageBoxLine("T", nullptr), "[T] ");
}

}  // namespace
}  // namespace maxhost
