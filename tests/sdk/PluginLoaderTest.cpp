// Loading plug-in modules: DllMain, Start, unloading on request, Stop at shutdown, and
// messages that name the file.
#include "HostFixture.h"
#include "PluginLoader.h"

#include <fstream>

namespace {

using PluginLoader = HostTest;

// The module's steps reach the recording engine as events, so the list checks their order as well
// as their presence. Shutdown must call Stop while the module is still attached, and only then
// detach it.
TEST_F(PluginLoader, AStartedUtilityIsStoppedAndUnloadedAtShutdown) {
    std::string error;
    ASSERT_TRUE(maxsdk::LoadPlugin(TEST_PLUGIN_KEEP, &error)) << error;
    ASSERT_EQ(maxsdk::LoadedPlugins().size(), 1u);
    EXPECT_EQ(maxsdk::LoadedPlugins()[0].utilities.size(), 1u);
    // Read before the unload, which empties the list this entry belongs to.
    EXPECT_STREQ(maxsdk::LoadedPlugins()[0].classes[0]->ClassName(), "TestUtility");
    maxsdk::UnloadAllPlugins();
    EXPECT_TRUE(maxsdk::LoadedPlugins().empty());
    // Thread notifications the OS may add on Windows are not the host's doing.
    std::vector<std::string> seen;
    for (const auto& e : engine.events)
        if (e != "thread") seen.push_back(e);
    EXPECT_EQ(seen, (std::vector<std::string>{"attach", "pluginStart", "pluginStop", "detach"}));
}

TEST_F(PluginLoader, AUtilityWhoseStartReturnsOneIsUnloadedWithoutStop) {
    std::string error;
    // The load counts as failed although the module was attached and its Start ran.
    EXPECT_FALSE(maxsdk::LoadPlugin(TEST_PLUGIN_UNLOAD, &error));
    EXPECT_NE(error.find(TEST_PLUGIN_UNLOAD), std::string::npos);
    EXPECT_NE(error.find("Start returned 1"), std::string::npos) << error;
    EXPECT_TRUE(maxsdk::LoadedPlugins().empty());
    std::vector<std::string> seen;
    for (const auto& e : engine.events)
        if (e != "thread") seen.push_back(e);
    // No pluginStop appears, and detach comes without UnloadAllPlugins being called: the loader
    // itself lets the module go.
    EXPECT_EQ(seen, (std::vector<std::string>{"attach", "pluginStart", "detach"}));
}

TEST_F(PluginLoader, FilesThatAreNoPluginsGiveTheirNameAndReason) {
    const std::string junk = ::testing::TempDir() + "junk.gup";
    std::ofstream(junk, std::ios::binary) << "not a module";
    // One file exists but is no module, the other does not exist; both must give a message of the
    // same form.
    for (const std::string& path : {junk, ::testing::TempDir() + "absent.gup"}) {
        std::string error;
        EXPECT_FALSE(maxsdk::LoadPlugin(path, &error));
        EXPECT_NE(error.find("\"" + path + "\" not loaded: "), std::string::npos) << error;
        // The quotes and the fixed words around the path take 15 characters, so more than 20 means
        // a reason of at least 6.
        EXPECT_GT(error.size(), path.size() + 20) << error;  // a reason follows
    }
    std::vector<std::string> errors;
    // A missing folder loads nothing, and is reported as one error rather than passed over in
    // silence.
    EXPECT_EQ(maxsdk::LoadPluginFolder(::testing::TempDir() + "no such folder", &errors), 0);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(maxsdk::LoadedPlugins().empty());
}

TEST(CustomControls, InitIsCounted) {
    // The count is compared with its earlier value, so the test does not depend on what ran before
    // it.
    const int before = maxsdk::CustomControlsInitCount();
    InitCustomControls(nullptr);
    EXPECT_EQ(maxsdk::CustomControlsInitCount(), before + 1);
}

}  // namespace
