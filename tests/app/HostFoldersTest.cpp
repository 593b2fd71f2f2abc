// Where maxhost looks for plug-ins and start-up scripts, and the order it runs them in.
#include "HostFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace maxhost {
namespace {

#ifdef _WIN32
// Checks how folder paths are joined and trimmed, which default folders come out of the
// environment and the executable's place, and how a folder is listed and created. The
// scripts-folder test passes a FakeEnv lookup instead of changing the process, so it does not
// depend on the machine's settings. Tests that need real files use FolderFixture, which gives each
// test a folder named after it and removes it afterwards. Many expected paths go through S or
// JoinPath, so one expectation holds with either separator.
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

std::string S(const std::string& a) {  // "a/b" with the platform's separator
    std::string out = a;
    for (char& c : out)
        if (c == '/') c = kSep;
    return out;
}

EnvLookup FakeEnv(std::map<std::string, std::string> vars) {
    auto shared = std::make_shared<std::map<std::string, std::string>>(std::move(vars));
    // The map is shared with the closure, so the pointers returned stay valid as long as the
    // lookup or a copy of it lives. An unset name gives null and a name set to nothing gives an
    // empty string; the tests need both cases.
    return [shared](const char* name) -> const char* {
        auto it = shared->find(name);
        return it == shared->end() ? nullptr : it->second.c_str();
    };
}

TEST(HostFolders, JoinUsesThePlatformSeparatorOnce) {
    EXPECT_EQ(JoinPath("a", "b"), S("a/b"));
    EXPECT_EQ(JoinPath(S("a/"), "b"), S("a/b"));
    EXPECT_EQ(JoinPath("", "b"), "b");
    EXPECT_EQ(WithoutTrailingSeparators(S("a/b//")), S("a/b"));
    // A root is kept whole: without its separator the path would be empty.
    EXPECT_EQ(WithoutTrailingSeparators("/"), "/");
#ifdef _WIN32
    EXPECT_EQ(WithoutTrailingSeparators("C:\\"), "C:\\");
    EXPECT_EQ(WithoutTrailingSeparators("C:\\x/\\"), "C:\\x");
#endif
}

TEST(HostFolders, DefaultScriptsFolderIsPerUser) {
#ifdef _WIN32
    EXPECT_EQ(DefaultScriptsFolder(FakeEnv({{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}})).path,
              "C:\\Users\\u\\AppData\\Roaming\\maxhost\\scripts");
    FolderResult none = DefaultScriptsFolder(FakeEnv({}));
    EXPECT_TRUE(none.path.empty());
    EXPECT_NE(none.error.find("APPDATA"), std::string::npos) << none.error;
#else
    EXPECT_EQ(DefaultScriptsFolder(FakeEnv({{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}})).path,
              "/cfg/maxhost/scripts");
    // A relative XDG_CONFIG_HOME is to be ignored, as are empty values.
    EXPECT_EQ(DefaultScriptsFolder(FakeEnv({{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/home/u"}})).path,
              "/home/u/.config/maxhost/scripts");
    EXPECT_EQ(DefaultScriptsFolder(FakeEnv({{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}})).path,
              "/home/u/.config/maxhost/scripts");
    // XDG_CONFIG_HOME is unset and HOME empty, so nothing is left to build a path from.
    FolderResult none = DefaultScriptsFolder(FakeEnv({{"HOME", ""}}));
    EXPECT_TRUE(none.path.empty());
    EXPECT_NE(none.error.find("HOME"), std::string::npos) << none.error;
#endif
}

// The test runs from the build's bin/: the default must be the folder the build puts plug-ins in,
// whose place relative to bin/ is the installed one.
TEST(HostFolders, DefaultPluginFolderIsWhereTheBuildPutsPlugins) {
    FolderResult bin = ExecutableFolder();
    ASSERT_TRUE(bin.error.empty()) << bin.error;
    EXPECT_TRUE(fs::is_directory(bin.path)) << bin.path;
    FolderResult plugins = DefaultPluginFolder();
    ASSERT_TRUE(plugins.error.empty()) << plugins.error;
    const char* built = std::getenv("KORVANE_PLUGIN_DIR");
    // Fatal, because a null pointer must not reach fs::equivalent.
    ASSERT_NE(built, nullptr);
    std::error_code ec;
    // Compares the folders themselves, not their spelling, so links and `..` do not matter; with
    // `ec` a missing folder gives false instead of an exception.
    EXPECT_TRUE(fs::equivalent(plugins.path, built, ec)) << plugins.path << " is not " << built << " " << ec.message();
}

class FolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() / ("maxhost_folders_" + std::string(info->name()));
        // Clears what a run that was cut short left under the same name.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    void Touch(const std::string& name) { std::ofstream(root_ / name) << "--\n"; }
    std::string Root() const { return root_.string(); }

    fs::path root_;
};

TEST_F(FolderFixture, ListsMatchingFilesInNameOrderWithoutRegardToCase) {
    for (const char* name : {"b.ms", "A.ms", "a2.ms", "C.MS", "a.ms.bak", "notes.txt", ".ms", "10.ms", "9.ms"})
        Touch(name);
    fs::create_directories(root_ / "sub.ms");  // a folder is not a script
    Touch("sub.ms/inner.ms");                  // and its contents are not run

    FileList list = ListFilesByExtension(Root(), ".ms");
    ASSERT_TRUE(list.error.empty()) << list.error;
    std::vector<std::string> expected;
    // Characters are compared, not numbers: `1` comes before `9`, so 10.ms is ahead of 9.ms, and
    // `.` before `2`, so A.ms is ahead of a2.ms. C.MS shows that the extension matches in any
    // case, while the bare .ms is left out.
    for (const char* name : {"10.ms", "9.ms", "A.ms", "a2.ms", "b.ms", "C.MS"})
        expected.push_back(JoinPath(Root(), name));
    EXPECT_EQ(list.paths, expected);
}

TEST(HostFolders, NameOrderIsTotal) {
    // Names equal but for case still have a fixed order, so two runs never differ.
    EXPECT_TRUE(NameOrderLess("A.ms", "a.ms"));
    EXPECT_FALSE(NameOrderLess("a.ms", "A.ms"));
    // A name is not less than itself, as std::sort requires of a comparison.
    EXPECT_FALSE(NameOrderLess("a.ms", "a.ms"));
    EXPECT_TRUE(NameOrderLess("a.ms", "ab.ms"));
    EXPECT_TRUE(NameOrderLess("Apple.ms", "banana.ms"));
}

TEST_F(FolderFixture, MissingFolderIsAnErrorNamingIt) {
    std::string missing = JoinPath(Root(), "nope");
    FileList list = ListFilesByExtension(missing, ".gup");
    EXPECT_TRUE(list.paths.empty());
    EXPECT_NE(list.error.find(missing), std::string::npos) << list.error;
}

TEST_F(FolderFixture, EnsureFolderCreatesParentsAndRefusesAFile) {
    std::string nested = JoinPath(JoinPath(Root(), "x"), "scripts");
    FolderResult made = EnsureFolder(nested);
    EXPECT_TRUE(made.error.empty()) << made.error;
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(EnsureFolder(nested).error.empty()) << "an existing folder is fine";

    Touch("plain");
    FolderResult blocked = EnsureFolder(JoinPath(Root(), "plain"));
    EXPECT_NE(blocked.error.find("plain"), std::string::npos) << blocked.error;
    // A file stands where a parent folder would be needed, so creation must fail.
    FolderResult below = EnsureFolder(JoinPath(JoinPath(Root(), "plain"), "sub"));
    EXPECT_FALSE(below.error.empty());
}

}  // namespace
}  // namespace maxhost
