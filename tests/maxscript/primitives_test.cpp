// Primitives: registration by construction, removal by destruction, argument and conversion errors.
#include "ScriptFixture.h"

#include <memory>

#include "maxscript.h"

namespace {

int g_calls = 0;

Value* NoArgs(Value** args, int count) {
    if (count != 0) throw ArgCountError("MaxScriptNoArgs", 0, count);
    ++g_calls;
    return &ok;
}

Value* TextAndNode(Value** args, int count) {
    if (count != 2) throw ArgCountError("MaxScriptTextAndNode", 2, count);
    std::string text = args[0]->to_string();
    INode* node = args[1]->to_node();
    ++g_calls;
    return node && !text.empty() ? &ok : &undefined;
}

Value* Throws(Value**, int) { throw_runtime_error("refused by the plug-in"); }

TEST_F(ScriptFixture, APrimitiveIsAGlobalFunctionWhileItLives) {
    g_calls = 0;
    {
        auto prim = std::make_unique<Primitive>("testNoArgs", NoArgs, 0);
        EXPECT_EQ(Eval("testNoArgs()"), "OK");
        EXPECT_EQ(Eval("TESTNOARGS()"), "OK");  // names ignore case
        EXPECT_EQ(g_calls, 2);
        std::string shown = Run("testNoArgs 1", false);
        EXPECT_EQ(shown, "-- Argument count error: MaxScriptNoArgs wanted 0, got 1\n");
        EXPECT_EQ(g_calls, 2);
        EXPECT_EQ(Eval("try (testNoArgs 1 2) catch (getCurrentException())"),
                  "\"-- Argument count error: MaxScriptNoArgs wanted 0, got 2\"");
    }
    EXPECT_EQ(Run("testNoArgs()", false), "-- Type error: Call needs function or class, got: undefined\n");
}

TEST_F(ScriptFixture, PrimitivesConvertTheirArguments) {
    Primitive prim("testTextAndNode", TextAndNode);
    g_calls = 0;
    Run("b = Box name:\"b\"");
    EXPECT_EQ(Eval("testTextAndNode \"path\" b"), "OK");
    EXPECT_EQ(Run("testTextAndNode 5 b", false), "-- Unable to convert: 5 to type: String\n");
    EXPECT_EQ(Run("testTextAndNode \"p\" \"not a node\"", false), "-- Unable to convert: \"not a node\" to type: node\n");
    EXPECT_EQ(Run("testTextAndNode \"p\"", false), "-- Argument count error: MaxScriptTextAndNode wanted 2, got 1\n");
    Run("delete b");
    EXPECT_EQ(Run("testTextAndNode \"p\" b", false), "-- Runtime error: Attempt to access deleted scene object\n");
    EXPECT_EQ(g_calls, 1);
}

TEST_F(ScriptFixture, PrimitiveErrorsAreScriptErrors) {
    Primitive prim("testThrows", Throws);
    EXPECT_EQ(Run("testThrows()", false), "-- Runtime error: refused by the plug-in\n");
    EXPECT_EQ(Eval("try (testThrows()) catch (\"caught\")"), "\"caught\"");
}

TEST(ErrorTypes, CarryTheirMessages) {
    EXPECT_STREQ(ArgCountError("MaxScriptCallBack", 0, 1).what(), "-- Argument count error: MaxScriptCallBack wanted 0, got 1");
    EXPECT_STREQ(RuntimeError("x").what(), "-- Runtime error: x");
    EXPECT_STREQ(TypeError("y").what(), "-- Type error: y");
    EXPECT_THROW(ok.to_string(), ConversionError);
    EXPECT_THROW(undefined.to_node(), MAXScriptException);
}

}  // namespace
