// Language forms beyond the basics: case, struct, closures, string streams, hierarchy paths.
#include "ScriptFixture.h"

#include "maxsdk.h"

namespace {

struct FormCase {
    const char* text;
    const char* shown;  // what the listener shows for the text's value, or the error
};

std::ostream& operator<<(std::ostream& os, const FormCase& c) { return os << c.text; }

class Forms : public ScriptFixture, public ::testing::WithParamInterface<FormCase> {};

// A value is shown as the listener shows it; an error ("-- ...") as the run reports it.
TEST_P(Forms, ValueOrError) {
    const std::string expected = GetParam().shown;
    if (expected.rfind("--", 0) == 0) {
        std::string shown = Run(GetParam().text, false);
        if (!shown.empty() && shown.back() == '\n') shown.pop_back();
        EXPECT_EQ(shown, expected);
    } else {
        EXPECT_EQ(Eval(std::string("(") + GetParam().text + "\n)"), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Case, Forms, ::testing::Values(
    FormCase{"x = 3; case x of (1: \"one\"; 3: \"three\"; default: \"many\")", "\"three\""},
    FormCase{"case 7 of (1: \"one\"; default: \"many\")", "\"many\""},
    // default may stand first; it is taken only when no label matched
    FormCase{"case 1 of (default: \"d\"; 1: \"one\")", "\"one\""},
    FormCase{"case 7 of (1: \"one\")", "undefined"},
    FormCase{"x = 3; case of ((x > 5): \"big\"; (x > 2): \"mid\"; default: \"small\")", "\"mid\""},
    // labels are evaluated in order and only until one matches
    FormCase{"n = 0; case 2 of ((n += 1; 1): 0; (n += 1; 2): 0; (n += 1; 3): 0); n", "2"},
    FormCase{"y = 3; case 3 of (y: \"y\"; default: \"d\")", "\"y\""},
    FormCase{"case #b of (#a: 1; #B: 2)", "2"},
    FormCase{"case \"s\" of (\"S\": 1; \"s\": 2)", "2"},
    FormCase{"case 2 of (1.0: #one; 2.0: #two)", "#two"},
    FormCase{"case 1 of\n(\n1:\n  (10 + 1)\n2: 0\n)", "11"},
    FormCase{"case of (#x: 1; true: 2)", "2"},
    FormCase{"case 1 of (1: 2; default: 3; default: 4)", "-- Syntax error: case has more than one default\n--  In line: 1"},
    FormCase{"case 1 of (1 2)", "-- Syntax error: at 2, expected :\n--  In line: 1"},
    FormCase{"case 1 of 1: 2", "-- Syntax error: at 1, expected (\n--  In line: 1"},
    FormCase{"case 1 (1: 2)", "-- Syntax error: at (, expected of\n--  In line: 1"},
    FormCase{"case 1 of (1: 2", "-- Syntax error: at <end of script>, expected )\n--  In line: 1"},
    FormCase{"case (undefined.x) of (1: 2)", "-- Unknown property: \"x\" in undefined"}));

INSTANTIATE_TEST_SUITE_P(StringStreams, Forms, ::testing::Values(
    FormCase{"ss = stringStream \"\"; format \"%-%\\n\" 1 #a to:ss; print \"q\" to:ss; ss as string", "\"1-a\n\"q\"\n\""},
    FormCase{"ss = \"start \" as stringStream; format \"more\" to:ss; ss", "StringStream:\"start more\""},
    FormCase{"ss = stringStream \"\"; format \"%\" (stringStream \"inner\") to:ss; ss as string", "\"inner\""},
    FormCase{"classOf (stringStream \"\") == StringStream", "true"},
    // what goes to a stream does not reach the listener: the text's value is all that shows
    FormCase{"format \"x\" to:(stringStream \"\")", "OK"},
    FormCase{"format \"x\" to:5", "-- Unable to convert: 5 to type: StringStream"},
    FormCase{"print 1 to:\"s\"", "-- Unable to convert: \"s\" to type: StringStream"},
    FormCase{"stringStream 5", "-- Unable to convert: 5 to type: String"},
    FormCase{"stringStream()", "-- Argument count error: StringStream wanted 1, got 0"},
    FormCase{"#(1) as stringStream", "-- Unable to convert: #(1) to type: stringstream"}));

TEST_F(ScriptFixture, StringStreamIsBoundLikeAString) {
    maxscript::SetMaxStringBytes(1000);
    std::string shown = Run("ss = stringStream \"\"\nfor i = 1 to 200 do format \"12345678\" to:ss", false);
    maxscript::SetMaxStringBytes(std::size_t(64) << 20);
    EXPECT_EQ(shown, "-- Runtime error: String too long (1008 bytes)\n");
    EXPECT_EQ(Eval("(ss as string).count"), "1000") << "what was written before the bound stays";
}

}  // namespace
