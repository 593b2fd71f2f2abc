// maxhost run as a user runs it: exit statuses, the order of start-up, plug-ins and scripts,
// and what goes to standard output and standard error.
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using maxhost_test::ProgramResult;
using maxhost_test::RunProgram;

namespace {

// Starts the built maxhost as a separate process and checks its exit status and its two output
// streams. The Maxhost fixture gives each test a folder of its own, and Run puts an empty plug-in
// folder (or the probe's) and the test's start-up folder in front of the test's arguments; tests
// that must control those options themselves call RunProgram directly. The tests of a plug-in's
// start and stop need MAXHOST_PROBE_DIR and are skipped without it. On POSIX, RunningHost keeps a
// program in the background so that a test can send SIGINT while a script is still running.
std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

#ifdef _WIN32
const char* kProgram = "maxhost.exe";
#else
const char* kProgram = "maxhost";
#endif

class Maxhost : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A folder of this run's own: copies of the suite run at once (other build trees, ctest
        // -j with repeats) must never share one or remove each other's.
        static std::mt19937_64 random{std::random_device{}()};
        // create_directory answers false for a folder that exists already, so creating it is also
        // the claim to it, and a taken name leads to another number.
        do {
            root_ = fs::temp_directory_path() /
                    ("maxhost_program_" + std::string(info->name()) + "_" + std::to_string(random()));
        } while (!fs::create_directory(root_));
        fs::create_directories(root_ / "noplugins");
        program_ = (fs::path(EnvOr("KORVANE_BIN_DIR", ".")) / kProgram).string();
        // Stays empty when the variable is unset or empty, and the tests that need the probe skip
        // on that.
        probeDir_ = EnvOr("MAXHOST_PROBE_DIR", "");
    }
    void TearDown() override {
        // A failed test keeps its folder, so its files can still be examined.
        if (!HasFailure()) fs::remove_all(root_);
    }

    // SetUp does not make this folder, because some tests check whether the program made it.
    std::string Scripts() const { return (root_ / "scripts").string(); }
    void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // maxhost without plug-ins and with this test's own start-up folder, unless args say otherwise.
    ProgramResult Run(std::vector<std::string> args, const std::string& input = "", bool probe = false) {
        std::vector<std::string> all = {"--plugins", probe ? probeDir_ : (root_ / "noplugins").string(), "--scripts",
                                        Scripts()};
        all.insert(all.end(), args.begin(), args.end());
        ProgramResult r = RunProgram(program_, all, input, root_.string());
        EXPECT_TRUE(r.error.empty()) << r.error;
        return r;
    }

    fs::path root_;
    std::string program_;
    std::string probeDir_;
};

struct StatusCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* inOut;  // expected in standard output ("" : nothing asked)
    const char* inErr;  // expected in standard error
};

TEST_F(Maxhost, ExitStatusTellsWhetherCommandLineScriptsRan) {
    Write(root_ / "good.ms", "format \"good file\\n\"\n");
    Write(root_ / "bad.ms", "format \"before\\n\"\nnoSuchFunction()\nformat \"never\\n\"\n");
    const StatusCase cases[] = {
        {"text runs", {"-e", "format \"hello\\n\""}, 0, "hello\n", ""},
        {"file runs", {(root_ / "good.ms").string()}, 0, "good file\n", ""},
        {"uncaught error", {"-e", "noSuchFunction()"}, 1, "-- ", ""},
        {"caught error", {"-e", "try (noSuchFunction()) catch (format \"caught\\n\")"}, 0, "caught\n", ""},
        {"missing file", {(root_ / "absent.ms").string()}, 1, "absent.ms", ""},
        {"folder as file", {(root_ / "noplugins").string()}, 1, "", "is a folder, not a script file"},
        {"usage error", {"--bogus"}, 2, "", "usage: maxhost"},
        {"help", {"--help"}, 0, "usage: maxhost", ""},
    };
    for (const StatusCase& c : cases) {
        ProgramResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.status) << c.name << "\nout: " << r.out << "\nerr: " << r.err;
        // find("") returns 0, so a case with an empty expectation passes here.
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << c.name << "\nout: " << r.out;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.name << "\nerr: " << r.err;
    }
}

TEST_F(Maxhost, ScriptsAfterAFailureStillRun) {
    // The unknown function stops this file before its third line, while the next item of the
    // command line still runs; one failure is enough for status 1.
    Write(root_ / "bad.ms", "format \"before\\n\"\nnoSuchFunction()\nformat \"never\\n\"\n");
    ProgramResult r = Run({(root_ / "bad.ms").string(), "-e", "format \"next\\n\""});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.find("never"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("next\n"), std::string::npos) << r.out;
}

TEST_F(Maxhost, MissingSceneRunsNoScriptAgainstAnotherScene) {
    ProgramResult r = Run({"--scene", (root_ / "absent.scene").string(), "-e", "format \"ran\\n\""});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.find("ran"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("absent.scene"), std::string::npos) << r.err;
}

TEST_F(Maxhost, UsageErrorNamesTheArgumentAndRunsNothing) {
    // The mistake is in the last argument, after a script that is valid by itself: an empty
    // standard output shows that parsing is finished before anything runs.
    ProgramResult r = Run({"-e", "format \"ran\\n\"", "--plugins"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("'--plugins' needs a value"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: maxhost ["), std::string::npos) << r.err;
}

TEST_F(Maxhost, VersionPrintsOneLineAndStartsNothing) {
    ProgramResult r =
        RunProgram(program_, {"--scripts", Scripts(), "--version", "-e", "format \"ran\\n\""}, "", root_.string());
    EXPECT_EQ(r.exitCode, 0);
    // rfind with position 0 can match at the start and nowhere else.
    EXPECT_EQ(r.out.rfind("maxhost ", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(Scripts())) << "no start-up folder is made";
}

TEST_F(Maxhost, PluginFolderThatIsNoFolderIsAnError) {
    ProgramResult r =
        RunProgram(program_, {"--plugins", (root_ / "nowhere").string(), "--scripts", Scripts()}, "", root_.string());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("nowhere"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Scripts())) << "nothing is made when the run cannot start";
}

TEST_F(Maxhost, StartupScriptsRunInNameOrderBeforeTheCommandLineAndTheirErrorsDoNotCount) {
    // Written out of order and in mixed case: the order must come from the names, and d.MS must
    // count as a script.
    Write(root_ / "scripts" / "b.ms", "format \"b\\n\"\n");
    Write(root_ / "scripts" / "A.ms", "format \"A\\n\"\n");
    Write(root_ / "scripts" / "c.ms", "format \"c\\n\"\nnoSuchFunction()\nformat \"c never\\n\"\n");
    Write(root_ / "scripts" / "d.MS", "format \"d\\n\"\n");
    Write(root_ / "scripts" / "e.txt", "format \"not a script\\n\"\n");
    ProgramResult r = Run({"-e", "format \"command line\\n\""});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    size_t a = r.out.find("A\n"), b = r.out.find("b\n"), c = r.out.find("c\n"), d = r.out.find("d\n"),
           cmd = r.out.find("command line\n");
    ASSERT_NE(cmd, std::string::npos) << r.out;
    // npos is the largest size_t, so with cmd found the chain also fails when one of the other
    // texts is missing.
    EXPECT_TRUE(a < b && b < c && c < d && d < cmd) << r.out;
    EXPECT_EQ(r.out.find("c never"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not a script"), std::string::npos) << r.out;
}

TEST_F(Maxhost, MissingStartupFolderIsCreated) {
    std::string nested = (root_ / "deep" / "er" / "scripts").string();
    // The script prints host.scriptsDir(), which ties the folder created to the one scripts are
    // told about.
    ProgramResult r = RunProgram(
        program_,
        {"--plugins", (root_ / "noplugins").string(), "--scripts", nested, "-e", "format \"%\\n\" (host.scriptsDir())"},
        "", root_.string());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_NE(r.out.find(nested), std::string::npos) << r.out;
}

TEST_F(Maxhost, MessageBoxesAreOneLineEachOnStandardError) {
    ProgramResult r =
        Run({"-e", "messageBox \"first\\nsecond\\r\\nthird\" title:\"Korvane Message\"", "-e", "messageBox \"plain\""});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // A line break inside a message is written as a backslash and an n, and a CR LF pair becomes
    // one of these, so each box stays one line. The second box gives no title and gets MAXScript.
    EXPECT_EQ(r.err, "[Korvane Message] first\\nsecond\\nthird\n[MAXScript] plain\n");
}

TEST_F(Maxhost, ListenerRunsBlocksThatSpanLines) {
    // The listener has to wait for the closing parenthesis before it runs the block, and must not
    // count the one inside the string "a(b", or the last line would never be complete. y=21 also
    // shows that x from -e is visible at the listener.
    ProgramResult r =
        Run({"-e", "x = 20", "-i"}, "(\n  y = x + 1\n  format \"y=%\\n\" y\n)\nformat \"s=%\\n\" \"a(b\"\n");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("y=21\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("s=a(b\n"), std::string::npos) << r.out;
}

TEST_F(Maxhost, ListenerErrorsDoNotChangeTheStatus) {
    ProgramResult r = Run({"-i"}, "noSuchFunction()\nformat \"after\\n\"\n");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("after\n"), std::string::npos) << r.out;
}

// The plug-in is started before the start-up folder is listed, so a start-up script it writes
// in Start runs in the same launch; it is stopped after the last script.
TEST_F(Maxhost, PluginStartsBeforeStartupScriptsAndStopsLast) {
    if (probeDir_.empty()) GTEST_SKIP() << "MAXHOST_PROBE_DIR not set";
    Write(root_ / "scripts" / "a.ms", "format \"a\\n\"\n");
    Write(root_ / "scripts" / "z.ms", "format \"z\\n\"\n");
    ProgramResult r = Run({"-e", "format \"command line\\n\"", "-i"}, "format \"listener\\n\"\n", true);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The whole output is compared, since the order is the point. The probe's script runs between
    // a.ms and z.ms because its name, probe_written.ms, sorts there, and OK is the listener's echo
    // of the value of format, which -e does not print.
    EXPECT_EQ(r.out,
              "probe: Start\n"
              "probe: posted message arrived\n"  // the host's message loop runs before the scripts
              "a\n"
              "start-up script written by the probe\n"
              "z\n"
              "command line\n"
              "listener\n"
              "OK\n"
              "probe: Stop\n");
    EXPECT_EQ(r.err, "");
}

// Changes the test's own environment, so a test that sets a name has to reset it. With an empty
// value Windows removes the name, while POSIX keeps it as an empty string.
void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

TEST_F(Maxhost, PluginIsStoppedAlsoWhenTheSceneCannotOpen) {
    if (probeDir_.empty()) GTEST_SKIP() << "MAXHOST_PROBE_DIR not set";
    ProgramResult r = Run({"--scene", (root_ / "absent.scene").string(), "-e", "format \"ran\\n\""}, "", true);
    EXPECT_EQ(r.exitCode, 1);
    // Start-up scripts have run by the time the scene fails to open; the -e text has not, and Stop
    // comes all the same.
    EXPECT_EQ(r.out,
              "probe: Start\nprobe: posted message arrived\nstart-up script written by the probe\nprobe: Stop\n");
}

TEST_F(Maxhost, PluginWhoseStartAsksToBeUnloadedIsReportedAndNeverStopped) {
    if (probeDir_.empty()) GTEST_SKIP() << "MAXHOST_PROBE_DIR not set";
    SetEnv("MAXHOST_PROBE_START", "1");
    ProgramResult r = Run({"-e", "format \"command line\\n\""}, "", true);
    // Reset before the checks, so later tests in this process get the probe's usual Start.
    SetEnv("MAXHOST_PROBE_START", "");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "probe: Start refuses\ncommand line\n");
    EXPECT_NE(r.err.find("MaxhostProbe.gup"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(root_ / "scripts" / "probe_written.ms"));
}

#ifndef _WIN32
// maxhost started in the background: its output goes to files the test reads while it runs.
class RunningHost {
public:
    RunningHost(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
                const std::string& input)
        : out_(dir / "bg.stdout") {
        // The temporary stream closes at the end of the statement, so the input is complete in the
        // file before the child opens it.
        std::ofstream(dir / "bg.stdin", std::ios::binary) << input;
        pid_ = fork();
        if (pid_ == 0) {
            int in = open((dir / "bg.stdin").c_str(), O_RDONLY);
            int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open((dir / "bg.stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached when execv fails. _exit skips the exit handlers and stream buffers the child
            // copied from the test process; 127 is the shell's status for a command not found.
            _exit(127);
        }
    }
    ~RunningHost() {
        // Covers a test that leaves early through a failed ASSERT. pid_ must be above zero because
        // kill(-1) would signal every process it may, and a reaped pid may already belong to
        // another one.
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string Out() const {
        // Reads the file afresh on each call; until the child has opened it the result is an empty
        // string.
        std::ifstream in(out_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Polls until the output holds text; false after the seconds given.
    bool WaitForOutput(const std::string& text, int seconds) const {
        for (int i = 0; i < seconds * 20; ++i) {
            if (Out().find(text) != std::string::npos) return true;
            usleep(50000);
        }
        return false;
    }
    void Interrupt() const { kill(pid_, SIGINT); }
    // The exit status, or -1 when the program still runs after the seconds given.
    int Wait(int seconds) {
        for (int i = 0; i < seconds * 20; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                // A death by signal is told as shells do, 128 plus its number: SIGKILL, 9, gives
                // 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(50000);
        }
        return -1;
    }

private:
    fs::path out_;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// SIGINT stops the running script as Esc does in the listener: MAXScript's interrupt message, no
// catch takes it, and the next command-line script and the listener's next entry still run.
TEST_F(Maxhost, InterruptStopsTheRunningScriptAndTheNextOneRuns) {
    const std::vector<std::string> common{"--plugins", (root_ / "noplugins").string(), "--scripts", Scripts()};
    {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"-e", "format \"started\\n\"; try (while true do ()) catch (format \"caught\\n\")",
                                 "-e", "format \"next script\\n\""});
        RunningHost host(program_, args, root_, "");
        // The signal must find the script running, not the program still starting, so the test
        // waits for the text printed just before the loop.
        ASSERT_TRUE(host.WaitForOutput("started\n", 60)) << host.Out();
        host.Interrupt();
        EXPECT_EQ(host.Wait(60), 1) << "the interrupted script counts as failed";
        EXPECT_EQ(host.Out(), "started\n** interrupted **\nnext script\n");
    }
    {
        std::vector<std::string> args = common;
        args.push_back("-i");
        // The loop prints on its first round alone, so the output stays short while it runs; the
        // second line reads n afterwards, which shows that the listener's variables outlive the
        // interrupt.
        RunningHost host(
            program_, args, root_,
            "n = 0; while true do (n += 1; if n == 1 do format \"looping\\n\")\nformat \"after: %\\n\" (n > 0)\n");
        ASSERT_TRUE(host.WaitForOutput("looping\n", 60)) << host.Out();
        host.Interrupt();
        EXPECT_EQ(host.Wait(60), 0) << "errors at the listener do not change the status";
        EXPECT_EQ(host.Out(), "looping\n** interrupted **\nafter: true\nOK\n");
    }
}
#endif

}  // namespace
