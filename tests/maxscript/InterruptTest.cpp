// The user's interrupt: the running script stops at its next step, try does not take it, and the
// next run starts clean.
#include "ScriptFixture.h"

namespace {

class Interrupt : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        // Stands in for the user's Ctrl+C arriving while the script runs.
        maxscript::DefineFunction("interruptNow", [](const maxscript::CallArgs&) -> Value* {
            maxscript::RequestInterrupt();
            return &ok;
        });
    }
};

TEST_F(Interrupt, StopsALoopThatTryWouldOtherwiseKeepAlive) {
    std::string shown =
        Run("n = 0\nwhile true do try (n += 1; if n == 5 do interruptNow()) catch (format \"caught\\n\")", false);
    EXPECT_EQ(shown, "** interrupted **\n");
    EXPECT_EQ(maxscript::LastError(), "** interrupted **");
    EXPECT_EQ(Eval("n"), "5");
    EXPECT_EQ(Eval("1 + 1"), "2") << "the next run is not interrupted";
}

TEST_F(Interrupt, StopsLoopsFunctionsAndRecursionAlike) {
    for (const char* text :
         {"for i = 1 to 100000000 do (if i == 3 do interruptNow())",
          "fn f x = (if x == 10 do interruptNow(); f (x + 1)); f 0", "do (interruptNow(); x = 1) while true",
          "a = for i = 1 to 1000000 collect (if i == 2 do interruptNow(); i)"}) {
        EXPECT_EQ(Run(text, false), "** interrupted **\n") << text;
    }
}

// A script run from inside another (execute, a callback, a plug-in's statement) returns to code
// that goes on: the interrupt still stops the outer script.
TEST_F(Interrupt, ReachesTheOuterScriptThroughANestedRun) {
    Run("callbacks.addScript #nodeCreated \"interruptNow(); while true do ()\" id:#spin");
    std::string shown = Run("Dummy()\nformat \"after the node\\n\"", false);
    EXPECT_EQ(shown, "** interrupted **\n** interrupted **\n");
    Run("callbacks.removeScripts id:#spin");
}

TEST_F(Interrupt, OneThatArrivesBetweenRunsIsDropped) {
    maxscript::RequestInterrupt();
    EXPECT_EQ(Run("format \"ran\\n\""), "ran\n");
}

}  // namespace
