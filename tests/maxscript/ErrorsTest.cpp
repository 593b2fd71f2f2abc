// The error model: messages in MAXScript's manner, try/catch, and bounds that end runaway text.
#include "ScriptFixture.h"

#include <string>

#include "maxscript.h"

namespace {

struct ErrorCase {
    const char* text;
    const char* message;  // first line of what the listener shows
};

class ErrorMessage : public ScriptFixture, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorMessage, IsPrintedAndFailsTheRun) {
    std::string shown = Run(GetParam().text, false);
    EXPECT_EQ(shown.substr(0, shown.find('\n')), GetParam().message) << GetParam().text;
    EXPECT_EQ(maxscript::LastError().substr(0, maxscript::LastError().find('\n')), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorMessage,
    ::testing::Values(ErrorCase{"undefined.display", "-- Unknown property: \"display\" in undefined"},
                      ErrorCase{"x = undefined; x.display = 1", "-- Unknown property: \"display\" in undefined"},
                      ErrorCase{"#(1).foo", "-- Unknown property: \"foo\" in #(1)"},
                      ErrorCase{"notAFunction()", "-- Type error: Call needs function or class, got: undefined"},
                      ErrorCase{"undefined + 1", "-- No \"\"+\"\" function for undefined"},
                      ErrorCase{"\"a\" + 1", "-- Unable to convert: 1 to type: String"},
                      ErrorCase{"1 + \"a\"", "-- Unable to convert: \"a\" to type: Float"},
                      ErrorCase{"fn two a b = a\ntwo 1", "-- Argument count error: two wanted 2, got 1"},
                      ErrorCase{"if 1 then 2", "-- Type error: if test does not evaluate to true or false, got: 1"},
                      ErrorCase{"1 / 0", "-- Runtime error: Integer divide by zero"},
                      ErrorCase{"#(1)[0]", "-- Runtime error: Array index must be a positive number, got: 0"},
                      ErrorCase{"(1 + )", "-- Syntax error: at ), expected <factor>"},
                      ErrorCase{"if true 1", "-- Syntax error: at 1, expected then"},
                      ErrorCase{"x = \"open", "-- Syntax error: unterminated string"},
                      ErrorCase{"true = 1", "-- Syntax error: at =, expected <variable, property or index before =>"},
                      ErrorCase{"x = 1 2 3", "-- Syntax error: at 2, expected <end of line> or ;"},
                      ErrorCase{"fn r n = r (n + 1)\nr 0", "-- Runtime error: stack overflow"}));

TEST_F(ScriptFixture, SyntaxErrorsNameTheLine) {
    std::string shown = Run("a = 1\nb = 2\nc = (3 +\n)\n", false);
    EXPECT_EQ(shown, "-- Syntax error: at ), expected <factor>\n--  In line: 4\n");
}

TEST_F(ScriptFixture, AnUncaughtErrorEndsOnlyThatScript) {
    std::string shown = Run("print 1\nundefined.x\nprint 2", false);
    EXPECT_EQ(shown, "1\n-- Unknown property: \"x\" in undefined\n");
    EXPECT_EQ(Run("print 3"), "3\n");
    EXPECT_TRUE(maxscript::LastError().empty());
}

TEST_F(ScriptFixture, TryCatchesEveryKindOfError) {
    for (const char* body :
         {"undefined.x", "nothing()", "1 + undefined", "(fn f a = a; f())", "#(1)[-1]", "execute \"(\""}) {
        std::string text = std::string("try (") + body + ") catch (print \"caught\")\nprint \"after\"";
        EXPECT_EQ(Run(text), "\"caught\"\n\"after\"\n") << body;
    }
    // The catch side sees the message; the try body's variables are gone with its block.
    EXPECT_EQ(Eval("try (undefined.x) catch (getCurrentException())"), "\"-- Unknown property: \"x\" in undefined\"");
}

TEST_F(ScriptFixture, ReturnAndExitPassThroughTry) {
    EXPECT_EQ(Eval("(fn f = (try (return 1) catch (); 2); f())"), "1");
    EXPECT_EQ(Eval("(n = 0; for i = 1 to 5 do try (n = i; if i == 3 do exit) catch (); n)"), "3");
}

// Deep nesting and runaway loops end in an error, never a crash or a hang.
TEST_F(ScriptFixture, DeepNestingIsASyntaxError) {
    for (const std::string& open : {std::string("("), std::string("#("), std::string("- "), std::string("not "),
                                    std::string("a["), std::string("if true then ")}) {
        std::string text;
        for (int i = 0; i < 5000; ++i) text += open;
        text += "1";
        std::string shown = Run(text, false);
        EXPECT_NE(shown.find("nested too deeply"), std::string::npos) << open << ": " << shown.substr(0, 200);
    }
    std::string chain = "x = 1";
    for (int i = 0; i < 100000; ++i) chain += " + 1";
    EXPECT_NE(Run(chain, false).find("nested too deeply"), std::string::npos);
}

// Recursion through deeply nested bodies reaches the evaluator's depth bound before the C stack.
TEST_F(ScriptFixture, DeepBodiesInRecursionEndInStackOverflow) {
    std::string open(40, '('), close(40, ')');
    std::string text = "fn r n = " + open + "r (n + 1)" + close + "\nr 0";
    EXPECT_EQ(Run(text, false), "-- Runtime error: stack overflow\n");
    std::string viaExecute = "fn e n = " + open + "execute \"e 1\"" + close + "\ne 0";
    std::string shown = Run(viaExecute, false);
    EXPECT_TRUE(shown.find("stack overflow") != std::string::npos ||
                shown.find("nested too deeply") != std::string::npos)
        << shown;
}

TEST_F(ScriptFixture, StepBudgetEndsEndlessLoopsAndTryCannotCatchIt) {
    maxscript::SetStepBudget(20000);
    std::string shown = Run("while true do try (x = 1) catch ()", false);
    EXPECT_EQ(shown, "-- Runtime error: script step limit exceeded\n");
    shown = Run("fn f = try (f()) catch (f())\nf()", false);
    EXPECT_NE(shown.find("step limit"), std::string::npos) << shown;
    maxscript::SetStepBudget(0);
    EXPECT_EQ(Run("print 1"), "1\n");
}

// Functions that walk big data charge for it, so the step budget bounds time, not just steps.
TEST_F(ScriptFixture, BulkWorkCountsAgainstTheStepBudget) {
    Run("b = Box(); s = \"k = v\\r\\n\"; while s.count < 65536 do s += s; setUserPropBuffer b s\n"
        "a = for i = 1 to 60000 collect i\nglobal n = 0");
    maxscript::SetStepBudget(200000);
    for (const char* loop :
         {"for i = 1 to 1000000 do (n = i; getUserProp b \"zz\")", "for i = 1 to 1000000 do (n = i; findItem a -1)",
          "for i = 1 to 1000000 do (n = i; matchPattern s pattern:\"*x*y*z\")"}) {
        EXPECT_NE(Run(loop, false).find("step limit"), std::string::npos) << loop;
        maxscript::SetStepBudget(0);
        EXPECT_LT(std::stoi(Eval("n")), 2000) << loop;
        maxscript::SetStepBudget(200000);
    }
    maxscript::SetStepBudget(0);
}

TEST_F(ScriptFixture, StringsAndArraysAreBounded) {
    maxscript::SetMaxStringBytes(1 << 16);
    maxscript::SetMaxArrayItems(1 << 12);
    EXPECT_NE(Run("s = \"xxxxxxxx\"; while true do s = s + s", false).find("String too long"), std::string::npos);
    EXPECT_NE(Run("a = #(); while true do append a 1", false).find("Array too large"), std::string::npos);
    EXPECT_NE(Run("a = #(); a[100000000] = 1", false).find("Array index too large"), std::string::npos);
    maxscript::SetMaxStringBytes(64u << 20);
    maxscript::SetMaxArrayItems(4u << 20);
}

// Arrays holding themselves or nested very deeply are freed and printed without recursion trouble.
TEST_F(ScriptFixture, CyclicAndDeepArraysPrintAndFree) {
    std::string shown = Run("a = #(1); append a a; print a");
    EXPECT_EQ(shown.substr(0, 8), "#(1, #(1");
    EXPECT_NE(shown.find("..."), std::string::npos);
    Run("d = #(); for i = 1 to 200000 do d = #(d); d = undefined");
    // many small cycles, left for the session's reset to break
    Run("hub = #(); for i = 1 to 20000 do (spoke = #(hub); append hub spoke)");
    maxscript::Reset();
    EXPECT_EQ(Eval("hub"), "undefined");
}

}  // namespace
