// Korvane.gup as the host sees it: loaded from the plug-in folder into a fresh host, its exports
// and descriptor, its start (start-up script, callbacks) and stop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "MaxScriptHost.h"
#include "HostActions.h"
#include "maxsdk.h"
#include "PluginLoader.h"
#include "UiAutomation.h"

namespace {

namespace fs = std::filesystem;

// Without KORVANE_PLUGIN_DIR the plug-in is looked for in the current folder.
std::string PluginPath() {
    const char* dir = std::getenv("KORVANE_PLUGIN_DIR");
    return (fs::path(dir ? dir : ".") / "Korvane.gup").string();
}

// One start-up scripts folder for the whole process: the module reads it once, when loaded.
fs::path ScriptsFolder() {
    // The static runs the lambda on first use only, so every test gets the same folder and it is
    // emptied once, not between tests. Tests that need the script absent or different must arrange
    // that themselves.
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("korvane-module-test-" + std::to_string(
#ifdef _WIN32
                                                                               GetCurrentProcessId()
#else
                                                                               getpid()
#endif
                                                                                   ));
        fs::remove_all(f);
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

fs::path ScriptFile() { return ScriptsFolder() / "KorvaneStartup.ms"; }

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps the "\r\n" line ends as they are on every platform. A missing file reads
    // as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The module's own handle, opened a second time (the loader keeps its own reference).
struct Module {
    Module() {
#ifdef _WIN32
        handle = LoadLibraryA(PluginPath().c_str());
#else
        // For a library that is already loaded this returns the same module and adds a reference.
        // A Module local to a test is gone before TearDown runs, so it does not keep the library
        // in memory when the loader unloads it.
        handle = dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    }
    ~Module() {
#ifdef _WIN32
        if (handle) FreeLibrary(static_cast<HMODULE>(handle));
#else
        if (handle) dlclose(handle);
#endif
    }
    // Gives null for a name that is not exported, which ExportsNothingElse relies on. The handle
    // must not be null, so tests assert it first.
    void* Symbol(const char* name) const {
#ifdef _WIN32
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
        return dlsym(handle, name);
#endif
    }
    template <typename Fn>
    Fn Function(const char* name) const {
        // Nothing checks that Fn fits the exported function; the type given by the caller has to
        // match its real signature and calling convention.
        return reinterpret_cast<Fn>(Symbol(name));
    }
    void* handle = nullptr;
};

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        maxscript::Start();
        maxscript::Reset();
        maxscript::SetOutput(&listener_);
        maxscript::SetMenuSettingsFile("");
        // Has to be set before Load, because the module takes the folder while it is being loaded.
        maxsdk::SetHostDir(APP_STARTUPSCRIPTS_DIR, ScriptsFolder().string());
        maxsdk::actions::Reset();
        uiauto::SetEnabled(true);  // message boxes are recorded, never shown
        uiauto::ClearRecords();
    }
    void TearDown() override {
        // Unloading comes before the stream is taken away, so whatever the plug-in's Stop prints
        // still reaches a live listener_.
        maxsdk::UnloadAllPlugins();
        maxscript::SetOutput(nullptr);
    }
    bool Load(std::string* error = nullptr) { return maxsdk::LoadPlugin(PluginPath(), error); }
    std::ostringstream listener_;
};

// The adjacent literals join into one text. Every line ends in "\r\n" except the last, which has
// no line end, and the comparison is exact, so a changed blank or tab in the written script fails
// the test.
const char* const ExpectedScript =
    "--Author:\tKorvane developers\r\n"
    "--\t\tKorvane Studio\r\n"
    "--\t\tKorvane Software 2005\r\n"
    "--\t\thttp://www.example.org/korvane\r\n"
    "--Abstract:\tImportant startup stuff for the Korvane plugin. Mess with this at your own risk!\r\n"
    "\r\n"
    "macroscript LaunchKorvaneUtil category: \"KTA<LUM>Utilities\" buttonText:\"Launch Korvane\" tooltip: \"Korvane Global Utility\"\r\n"
    "( launchKorvaneUtility() )\r\n"
    "\r\n"
    "function registerVRMeshMenu =\r\n"
    "(\r\n"
    "\tquad = menuMan.getViewportRightClickMenu #nonePressed;\r\n"
    "\tmenu = quad.getMenu 1;\r\n"
    "\tif( menuMan.registerMenuContext 0x6ad57c5c ) then\r\n"
    "\t(\r\n"
    "\t\tKorvaneProps = menuMan.createActionItem \"LaunchKorvaneUtil\" \"KTA<LUM>Utilities\";\r\n"
    "\t\tVRMeshSepar = menuMan.createSeparatorItem();\r\n"
    "\t\tmenu.addItem VRMeshSepar -1;\r\n"
    "\t\tmenu.addItem KorvaneProps -1;\r\n"
    "\t)\r\n"
    "\treturn ok;\r\n"
    ")\r\n"
    "\r\n"
    "\r\n"
    "registerVRMeshMenu()";

TEST_F(ModuleTest, ExportsTheFiveLibraryFunctionsAndTheDescriptor) {
    fs::remove_all(ScriptFile());
    ASSERT_TRUE(Load());
    Module module;
    ASSERT_NE(module.handle, nullptr);

    using Text = const char* (*)();
    using Count = int (*)();
    using Desc = ClassDesc* (*)(int);
    using Word = ULONG (*)();
    ASSERT_NE(module.Symbol("LibDescription"), nullptr);
    EXPECT_STREQ(module.Function<Text>("LibDescription")(),
                 "This allows you to create a max object from a .VRMesh File");
    EXPECT_EQ(module.Function<Count>("LibNumberClasses")(), 1);
    EXPECT_EQ(module.Function<Word>("LibVersion")(), 0x1B580D00u);
    EXPECT_EQ(module.Function<Word>("CanAutoDefer")(), 0u);
    const Desc libClassDesc = module.Function<Desc>("LibClassDesc");
    ClassDesc* desc = libClassDesc(0);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(libClassDesc(0), desc);
    // With one class, index 0 is the only valid one; the index past the end and a negative index
    // both have to give null.
    EXPECT_EQ(libClassDesc(1), nullptr);
    EXPECT_EQ(libClassDesc(-1), nullptr);

    EXPECT_EQ(desc->IsPublic(), 1);
    EXPECT_STREQ(desc->ClassName(), "Korvane");
    EXPECT_EQ(desc->SuperClassID(), 0x10E0u);
    EXPECT_EQ(desc->ClassID(), Class_ID(0x2F44422C, 0x07057036));
    EXPECT_STREQ(desc->Category(), "KTA<LUM> Utilities");
    // Create hands out the same object whatever its argument, and it is the very object the loader
    // holds as the plug-in's utility. The caller does not own it, so it is not deleted here.
    void* utility = desc->Create(FALSE);
    EXPECT_NE(utility, nullptr);
    EXPECT_EQ(desc->Create(TRUE), utility);
    EXPECT_EQ(maxsdk::LoadedPlugins().back().utilities.front(), utility);
}

TEST_F(ModuleTest, ExportsNothingElse) {
    ASSERT_TRUE(Load());
    Module module;
    ASSERT_NE(module.handle, nullptr);
    // Finding DllMain proves that the lookup works on this handle, so the null results below mean
    // hidden names and not a failed search.
    EXPECT_NE(module.Symbol("DllMain"), nullptr);
    // The first six are C++ names mangled the Itanium way, as GCC and Clang write them; the last
    // two would appear if something were exported with C linkage.
    for (
        const char* hidden :
        {"_ZN3KRV10theUtilityE", "_ZN3KRV12theClassDescE", "_ZN3KRV9MeshKeysE", "_ZN3KRV16CurrentInterfaceE",
         "_ZN3KRV15MakeInstanceKeyESt17basic_string_viewIcSt11char_traitsIcEERKSt6vectorINSt7__cxx1112basic_stringIcS2_SaIcEEESaIS8_EE",
         "_ZN3KRV17MaxScriptCallBackEPP5Valuei", "theUtility", "MaxScriptCallBack"})
        EXPECT_EQ(module.Symbol(hidden), nullptr) << hidden;
}

TEST_F(ModuleTest, EntryPointInitialisesControlsOncePerLoad) {
    ASSERT_TRUE(Load());
    Module module;
    using Entry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    const Entry dllMain = module.Function<Entry>("DllMain");
    ASSERT_NE(dllMain, nullptr);
    // The counter belongs to the host and SetUp does not reset it, so earlier loads in the same
    // process may have raised it. The test compares against this value instead of expecting
    // exactly 1.
    const int initialised = maxsdk::CustomControlsInitCount();
    EXPECT_GE(initialised, 1);
    EXPECT_EQ(dllMain(static_cast<HINSTANCE>(module.handle), DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(dllMain(static_cast<HINSTANCE>(module.handle), DLL_THREAD_DETACH, nullptr), TRUE);
    EXPECT_EQ(maxsdk::CustomControlsInitCount(), initialised) << "a second entry call initialises nothing again";
}

TEST_F(ModuleTest, FirstStartWritesTheStartupScriptByteForByte) {
    fs::remove_all(ScriptFile());
    ASSERT_TRUE(Load());
    EXPECT_EQ(ReadBytes(ScriptFile()), ExpectedScript);
    EXPECT_TRUE(uiauto::MessageBoxes().empty());
}

TEST_F(ModuleTest, PresentStartupScriptIsLeftAlone) {
    // The empty string matters: a script of zero bytes counts as present and must not be filled
    // in.
    for (const std::string& contents : {std::string(), std::string("-- mine\n")}) {
        fs::remove_all(ScriptFile());
        WriteBytes(ScriptFile(), contents);
        ASSERT_TRUE(Load());
        EXPECT_EQ(ReadBytes(ScriptFile()), contents);
        EXPECT_TRUE(uiauto::MessageBoxes().empty());
        // Each round needs a load of its own, and TearDown would unload only after the last one.
        maxsdk::UnloadAllPlugins();
    }
}

TEST_F(ModuleTest, StartupScriptThatCannotBeWrittenUnloadsThePluginSilently) {
    fs::remove_all(ScriptFile());
    // The inner folder makes the obstacle non-empty, so the path can neither be opened as a file
    // nor cleared away by removing a single entry.
    fs::create_directories(ScriptFile() / "blocked");  // a folder where the file should be
    std::string error;
    EXPECT_FALSE(Load(&error));
    EXPECT_NE(error.find("asked to be unloaded"), std::string::npos) << error;
    EXPECT_TRUE(uiauto::MessageBoxes().empty());
    fs::remove_all(ScriptFile());
    // No callback of the unloaded plug-in is left behind.
    maxsdk::BroadcastHostEvent("sceneUndo");
    EXPECT_EQ(listener_.str().find("-- "), std::string::npos) << listener_.str();
}

// Each of the ten events runs the sweep, which renews the later of two equal keys.
TEST_F(ModuleTest, TenHostEventsRunTheSweepUntilStop) {
    ASSERT_TRUE(Load());
    for (const char* event :
         {"selectedNodesPostDelete", "filePostMerge", "postImport", "systemPostNew", "systemPostReset", "sceneUndo",
          "sceneRedo", "selectionSetChanged", "nodeCreated", "postNodeGeneralPropChanged"}) {
        // A fresh scene for each event brings both keys back to equal; otherwise the renewal done
        // by the previous event would satisfy the check.
        maxsdk::actions::New();
        ASSERT_TRUE(
            maxscript::RunString("a = Dummy name:\"a\"; setUserProp a \"FromVRMesh\" \"C:\\\\t.vrmesh1\"\n"
                                 "b = Dummy name:\"b\"; setUserProp b \"FromVRMesh\" \"C:\\\\t.vrmesh1\"\n"
                                 "populateKorvaneListBoxes()"))
            << listener_.str();
        // Both nodes start with "t.vrmesh1". The event's callback runs the sweep, which leaves a
        // alone and moves b on to "t.vrmesh2"; the script below throws, and RunString returns
        // false, if b kept its key.
        maxsdk::BroadcastHostEvent(event);
        EXPECT_TRUE(
            maxscript::RunString("if getUserProp $b \"FromVRMesh\" != \"C:\\\\t.vrmesh2\" do throw \"not renewed\""))
            << event << listener_.str();
    }
    maxsdk::UnloadAllPlugins();
    const std::string before = listener_.str();
    maxsdk::BroadcastHostEvent("sceneUndo");
    EXPECT_EQ(listener_.str(), before) << "Stop removed every callback";
}

// Unloaded and loaded again in one host: the module starts afresh (its entry point initialises
// the controls again), finds its script and registers each callback once.
TEST_F(ModuleTest, LoadedAgainAfterUnloadStartsAfresh) {
    fs::remove_all(ScriptFile());
    ASSERT_TRUE(Load());
    maxsdk::UnloadAllPlugins();
    // Different contents from what the first load wrote, so that a second load rewriting the
    // script would be noticed.
    WriteBytes(ScriptFile(), "-- kept\r\n");
    const int initialised = maxsdk::CustomControlsInitCount();
    ASSERT_TRUE(Load());
    // Exactly one more than before shows that the library really left memory and came back with
    // new static state, and did not just gain a reference.
    EXPECT_EQ(maxsdk::CustomControlsInitCount(), initialised + 1);
    EXPECT_EQ(ReadBytes(ScriptFile()), "-- kept\r\n");
    ASSERT_TRUE(maxscript::RunString("callbacks.show()"));
    std::size_t shown = 0;
    for (std::size_t at = listener_.str().find("id:#ktalum_"); at != std::string::npos;
         at = listener_.str().find("id:#ktalum_", at + 1))
        ++shown;
    // Callbacks surviving the first load would show up here as more than ten.
    EXPECT_EQ(shown, 10u) << listener_.str();
    ASSERT_TRUE(
        maxscript::RunString("a = Dummy name:\"a\"; setUserProp a \"FromVRMesh\" \"C:\\\\t.vrmesh1\"\n"
                             "b = Dummy name:\"b\"; setUserProp b \"FromVRMesh\" \"C:\\\\t.vrmesh1\""));
    // Being listed is not enough: the event has to reach the newly loaded code and renew b from 1
    // to 2.
    maxsdk::BroadcastHostEvent("sceneUndo");
    EXPECT_TRUE(
        maxscript::RunString("if getUserProp $b \"FromVRMesh\" != \"C:\\\\t.vrmesh2\" do throw \"not renewed\""))
        << listener_.str();
    EXPECT_TRUE(uiauto::MessageBoxes().empty());
}

}  // namespace
