// The interpreter as the host's script engine, and the embedding interface around it.
#include "ScriptFixture.h"

#include <fstream>

#include "gup.h"
#include "interface.h"
#include "maxscript.h"
#include "ScriptBridge.h"
#include "common/UniqueTemp.h"

namespace {

TEST_F(ScriptFixture, TheHostRunsScriptsThroughTheInstalledEngine) {
    maxsdk::ScriptEngine* engine = maxsdk::GetScriptEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->ExecuteString("global fromHost = 1 + 1"));
    EXPECT_EQ(Eval("fromHost"), "2");
    out.clear();
    EXPECT_FALSE(engine->ExecuteString("undefined.x"));
    EXPECT_EQ(out, "-- Unknown property: \"x\" in undefined\n");
    Run("callbacks.addScript #sceneUndo \"print #undone\"");
    out.clear();
    engine->BroadcastEvent("sceneUndo");
    engine->BroadcastEvent("SCENEUNDO");  // event names ignore case, as names do
    engine->BroadcastEvent("sceneRedo");
    EXPECT_EQ(out, "#undone\n#undone\n");
    EXPECT_EQ(MAXScript_interface, GetCOREInterface());
}

TEST_F(ScriptFixture, ScriptFilesRunAndAMissingFileIsReported) {
    std::string path = UniqueTempPath("maxscript-engine-test.ms").string();
    {
        std::ofstream f(path, std::ios::binary);
        f << "\xEF\xBB\xBFx = 40\r\nprint (x + 2)\r\n";
    }
    out.clear();
    EXPECT_TRUE(maxscript::RunFile(path));
    EXPECT_EQ(out, "42\n");
    std::filesystem::remove(path);
    out.clear();
    EXPECT_FALSE(maxscript::RunFile(path));
    EXPECT_EQ(out, "-- Runtime error: cannot open script file: " + path + "\n");
}

TEST_F(ScriptFixture, ListenerPrintsTheValue) {
    out.clear();
    EXPECT_TRUE(maxscript::RunListenerLine("1 + 1; \"two\""));
    EXPECT_EQ(out, "\"two\"\n");
}

TEST_F(ScriptFixture, HostFunctionsAndStructsDefinedFromCpp) {
    maxscript::DefineStructFunction("testHost", "join", [](const maxscript::CallArgs& a) -> Value* {
        std::string s;
        for (Value* v : a.positional) s += maxscript::FormatForm(v);
        if (Value* sep = a.keyword("SEP")) s += maxscript::FormatForm(sep);
        return maxscript::MakeString(s);
    });
    maxscript::DefineFunction("testList", [](const maxscript::CallArgs&) {
        return maxscript::MakeArray({maxscript::MakeInteger(1), maxscript::MakeName("two"), maxscript::MakeBool(true)});
    });
    EXPECT_EQ(Eval("testHost.join \"a\" 1 #b sep:\"!\""), "\"a1b!\"");
    EXPECT_EQ(Eval("TestHost.Join()"), "\"\"");
    EXPECT_EQ(Eval("testList()"), "#(1, #two, true)");
    maxscript::Reset();  // functions defined from C++ survive a reset
    EXPECT_EQ(Eval("testList()"), "#(1, #two, true)");
}

TEST_F(ScriptFixture, MenusAreKeptBesideTheStartupScriptsFolder) {
    auto base = UniqueTempPath("maxscript-engine-home");
    std::filesystem::create_directories(base / "scripts");
    std::string saved = GetCOREInterface()->GetDir(16);
    maxsdk::SetHostDir(16, (base / "scripts").string());
    maxscript::UseDefaultMenuSettingsFile();
    EXPECT_EQ(std::filesystem::path(maxscript::MenuSettingsFile()), base / "maxhost-menus.ini");
    EXPECT_EQ(Eval("menuMan.registerMenuContext 5"), "true");
    maxscript::Reset();
    EXPECT_EQ(Eval("menuMan.registerMenuContext 5"), "false");
    EXPECT_TRUE(std::filesystem::exists(base / "maxhost-menus.ini"));
    maxsdk::SetHostDir(16, saved);
    std::filesystem::remove_all(base);
}

int g_lateResets = 0;

void defineLateLibrary() {
    maxscript::DefineFunction("lateLibraryFn", [](const maxscript::CallArgs&) { return maxscript::MakeInteger(7); });
    maxscript::OnReset([] { ++g_lateResets; });
}

// A library made once the interpreter runs (a module loaded late) defines its functions at once;
// they survive resets, which the library hears of.
TEST_F(ScriptFixture, ALibraryMadeAfterStartDefinesAtOnceAndHearsResets) {
    static maxscript::FunctionLibrary late(defineLateLibrary);
    EXPECT_EQ(Eval("lateLibraryFn()"), "7");
    const int before = g_lateResets;
    maxscript::Reset();
    EXPECT_EQ(g_lateResets, before + 1);
    EXPECT_EQ(Eval("lateLibraryFn()"), "7");
}

}  // namespace
