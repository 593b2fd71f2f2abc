// maxhost's argument parsing: what each form yields, and that every mistake is a usage error.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace maxhost {
namespace {

using Kind = ScriptItem::Kind;

TEST(CommandLine, NoArgumentsRunsWithDefaults) {
    ParseResult r = ParseCommandLine({});
    ASSERT_EQ(r.status, ParseResult::Status::Run);
    EXPECT_TRUE(r.options.pluginDir.empty());
    EXPECT_TRUE(r.options.scriptsDir.empty());
    EXPECT_TRUE(r.options.sceneFile.empty());
    EXPECT_TRUE(r.options.vray);
    EXPECT_FALSE(r.options.interactive);
    EXPECT_TRUE(r.options.scripts.empty());
}

TEST(CommandLine, EveryOptionInBothSpellings) {
    ParseResult r = ParseCommandLine({"--plugins", "p dir", "--scripts=s", "--no-vray", "--scene", "a.scene", "-i"});
    ASSERT_EQ(r.status, ParseResult::Status::Run) << r.error;
    EXPECT_EQ(r.options.pluginDir, "p dir");
    EXPECT_EQ(r.options.scriptsDir, "s");
    EXPECT_EQ(r.options.sceneFile, "a.scene");
    EXPECT_FALSE(r.options.vray);
    EXPECT_TRUE(r.options.interactive);
}

// -e texts and files keep their command-line order, whatever options lie between them; a text
// that looks like an option is still the text of -e.
TEST(CommandLine, ScriptsKeepCommandLineOrder) {
    ParseResult r = ParseCommandLine(
        {"one.ms", "-e", "print 1", "-i", "two.ms", "-e", "--help", "-e", "", "--", "-dash.ms", "--no-vray"});
    ASSERT_EQ(r.status, ParseResult::Status::Run) << r.error;
    std::vector<ScriptItem> expected = {
        {Kind::File, "one.ms"}, {Kind::Text, "print 1"},  {Kind::File, "two.ms"},    {Kind::Text, "--help"},
        {Kind::Text, ""},       {Kind::File, "-dash.ms"}, {Kind::File, "--no-vray"},
    };
    ASSERT_EQ(r.options.scripts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r.options.scripts[i].kind, expected[i].kind) << "item " << i;
        EXPECT_EQ(r.options.scripts[i].value, expected[i].value) << "item " << i;
    }
    EXPECT_TRUE(r.options.interactive);
    EXPECT_TRUE(r.options.vray) << "--no-vray after -- is a file name";
}

TEST(CommandLine, HelpWinsWhereverItStands) {
    for (const char* help : {"-h", "--help"}) {
        ParseResult r = ParseCommandLine({"a.ms", help, "--bogus"});
        EXPECT_EQ(r.status, ParseResult::Status::Help) << help;
    }
    EXPECT_NE(HelpText().find(UsageLine()), std::string::npos);
}

TEST(CommandLine, VersionStopsTheParseLikeHelpButNotAfterDoubleDash) {
    ParseResult r = ParseCommandLine({"a.ms", "--version", "--bogus"});
    EXPECT_EQ(r.status, ParseResult::Status::Version);
    r = ParseCommandLine({"--", "--version"});
    ASSERT_EQ(r.status, ParseResult::Status::Run);
    ASSERT_EQ(r.options.scripts.size(), 1u);
    EXPECT_EQ(r.options.scripts[0].value, "--version");
    EXPECT_EQ(VersionText().rfind("maxhost ", 0), 0u);
    EXPECT_NE(HelpText().find("--version"), std::string::npos);
}

struct UsageCase {
    std::vector<std::string> args;
    std::string error;
};

TEST(CommandLine, MistakesAreUsageErrorsThatNameTheArgument) {
    const UsageCase cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-"}, "unknown option '-'"},
        {{"--pluginsdir"}, "unknown option '--pluginsdir'"},
        {{"--no-vray=1"}, "unknown option '--no-vray=1'"},
        {{"--plugins"}, "option '--plugins' needs a value"},
        {{"a.ms", "--scripts"}, "option '--scripts' needs a value"},
        {{"--scene"}, "option '--scene' needs a value"},
        {{"-e"}, "option '-e' needs a script text"},
        {{"--scene="}, "option '--scene' needs a non-empty value"},
        {{"--plugins", ""}, "option '--plugins' needs a non-empty value"},
        {{"--scene", "a", "--scene=b"}, "option '--scene' given twice"},
        {{"--scripts", "a", "--scripts", "a"}, "option '--scripts' given twice"},
        {{""}, "empty script file name"},
    };
    for (const UsageCase& c : cases) {
        ParseResult r = ParseCommandLine(c.args);
        EXPECT_EQ(r.status, ParseResult::Status::UsageError) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
}

}  // namespace
}  // namespace maxhost
