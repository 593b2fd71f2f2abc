// Primitives: registration by construction, removal by destruction, argument and conversion errors.
#include "ScriptFixture.h"

#include <memory>

#include "maxscript.h"
#include "ScriptBridge.h"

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

// A primitive kept in a variable or a callback after its module went away is an error to call,
// never a call into unloaded code.
TEST_F(ScriptFixture, AHeldPrimitiveOutlivedByItsScriptIsAnError) {
    {
        Primitive prim("testGone", NoArgs);
        Run("held = testGone\ncallbacks.addScript #sceneRedo testGone id:#gone");
        EXPECT_EQ(Eval("held()"), "OK");
        EXPECT_EQ(Eval("held == testGone"), "true");
    }
    const char* gone = "-- Runtime error: The function testGone is no longer defined (its plug-in was unloaded)\n";
    EXPECT_EQ(Run("held()", false), gone);
    out.clear();
    maxscript::RunString("callbacks.removeScripts #nothing");  // keep the registry as it is
    out.clear();
    maxsdk::ScriptEngine* engine = maxsdk::GetScriptEngine();
    engine->BroadcastEvent("sceneRedo");
    EXPECT_EQ(out, gone);
}

TEST_F(ScriptFixture, PrimitivesConvertTheirArguments) {
    Primitive prim("testTextAndNode", TextAndNode);
    g_calls = 0;
    Run("b = Box name:\"b\"");
    EXPECT_EQ(Eval("testTextAndNode \"path\" b"), "OK");
    EXPECT_EQ(Run("testTextAndNode 5 b", false), "-- Unable to convert: 5 to type: String\n");
    EXPECT_EQ(Run("testTextAndNode \"p\" \"not a node\"", false),
              "-- Unable to convert: \"not a node\" to type: node\n");
    EXPECT_EQ(Run("testTextAndNode \"p\"", false), "-- Argument count error: MaxScriptTextAndNode wanted 2, got 1\n");
    EXPECT_EQ(Run("testTextAndNode \"p\" undefined", false), "-- Unable to convert: undefined to type: node\n");
    EXPECT_EQ(Run("getUserProp undefined \"k\"", false), "-- Unable to convert: undefined to type: node\n");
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
    EXPECT_STREQ(ArgCountError("MaxScriptCallBack", 0, 1).what(),
                 "-- Argument count error: MaxScriptCallBack wanted 0, got 1");
    EXPECT_STREQ(RuntimeError("x").what(), "-- Runtime error: x");
    EXPECT_STREQ(TypeError("y").what(), "-- Type error: y");
    EXPECT_THROW(ok.to_string(), ConversionError);
    EXPECT_THROW(undefined.to_node(), ConversionError);
    EXPECT_THROW(ok.to_node(), ConversionError);
    EXPECT_THROW(undefined.to_string(), ConversionError);
}

}  // namespace
