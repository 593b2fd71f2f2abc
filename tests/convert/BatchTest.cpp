// vrmesh convert over folders: the mirrored tree, what a rerun redoes, failures kept to their
// file, a conversion that dies, an interruption, the scheduler's memory rule, the contact sheet.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "vrmesh/BatchRun.h"
#include "vrmesh/Cli.h"
#include "ConvertFixtures.h"
#include "vrmesh/Sheet.h"

extern char** environ;

namespace {

using namespace convtest;
namespace fs = std::filesystem;
using Json = nlohmann::json;

// The JSON lines of a run by input file name.
std::map<std::string, Json> Lines(const std::string& out) {
    std::map<std::string, Json> lines;
    // A line still being written is not read yet.
    std::istringstream in(out.substr(0, out.find_last_of('\n') + 1));
    for (std::string line; std::getline(in, line);) {
        Json j = Json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << line;
        if (!j.is_discarded()) lines[fs::path(j["input"].get<std::string>()).filename().string()] = j;
    }
    return lines;
}

int64_t Mtime(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return -1;
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Every file under a folder, relative, sorted; hidden ones included.
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        files.push_back(fs::relative(e.path(), folder).generic_string() + (e.is_directory() ? "/" : ""));
    std::sort(files.begin(), files.end());
    return files;
}

// A small library: two OBJ files (one in a subfolder), a PLY, a file the importer refuses,
// and files that are no input.
void MakeLibrary(const TempDir& dir) {
    fs::create_directories(dir.Path("src/props"));
    WriteText(dir.Path("src/torus.obj"), ObjText(Torus(24, 12, 3), false));
    WriteText(dir.Path("src/props/cube.obj"), ObjText(FlatCube(), true));
    WriteText(dir.Path("src/props/ball.ply"), PlyBinary(Sphere(10, 16)));
    WriteText(dir.Path("src/broken.obj"), "v 1 2\nf 1 2 9\n");
    WriteText(dir.Path("src/notes.txt"), "not a mesh");
    fs::create_directories(dir.Path("src/.hidden"));
    WriteText(dir.Path("src/.hidden/skip.obj"), ObjText(FlatCube(), true));
}

TEST(Batch, AFolderBecomesAMirroredTreeAndAFailureStaysWithItsFile) {
    TempDir dir;
    MakeLibrary(dir);
    ToolRun run = Vrmesh({"convert", dir.Path("src"), dir.Path("dst"), "--json", "--quiet", "-j", "3"});
    EXPECT_EQ(run.status, 1) << run.err;
    auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    for (const char* name : {"torus.obj", "cube.obj", "ball.ply"}) {
        SCOPED_TRACE(name);
        const Json& j = lines[name];
        EXPECT_EQ(j["status"], "converted");
        EXPECT_TRUE(j["error"].is_null());
        EXPECT_GT(j["faces"].get<int>(), 0);
        EXPECT_GE(j["voxels"].get<int>(), 2);
        EXPECT_GE(j["seconds"].get<double>(), 0.0);
        EXPECT_EQ(Vrmesh({"verify", j["output"].get<std::string>()}).status, 0);
    }
    EXPECT_EQ(lines["cube.obj"]["faces"], 12);
    EXPECT_EQ(lines["cube.obj"]["output"], fs::absolute(dir.Path("dst/props/cube.vrmesh")).lexically_normal().string());
    EXPECT_EQ(lines["broken.obj"]["status"], "failed");
    EXPECT_FALSE(lines["broken.obj"]["error"].get<std::string>().empty());
    EXPECT_EQ(Tree(dir.Path("dst")), (std::vector<std::string>{".vrmesh-batch", "props/", "props/ball.vrmesh",
                                                               "props/cube.vrmesh", "torus.vrmesh"}));
    EXPECT_NE(run.err.find("converted 3, up to date 0, failed 1"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("failed: " + fs::absolute(dir.Path("src/broken.obj")).lexically_normal().string()),
              std::string::npos)
        << run.err;
}

TEST(Batch, ARerunRedoesOnlyWhatChangedInContentOrOptions) {
    TempDir dir;
    MakeLibrary(dir);
    fs::remove(dir.Path("src/broken.obj"));
    const std::vector<std::string> base = {"convert", dir.Path("src"), dir.Path("dst"), "--json", "--quiet"};
    ASSERT_EQ(Vrmesh(base).status, 0);
    const int64_t torusTime = Mtime(dir.Path("dst/torus.vrmesh"));

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> extra;
        std::vector<std::string> converted;  // the rest are up to date
    };
    const Step steps[] = {
        {"nothing changed", [] {}, {}, {}},
        {"a file touched, its content the same",
         [&] { fs::last_write_time(dir.Path("src/torus.obj"), fs::file_time_type::clock::now()); },
         {},
         {}},
        {"a file's content changed",
         [&] { WriteText(dir.Path("src/props/cube.obj"), ObjText(Torus(8, 6, 1), false)); },
         {},
         {"cube.obj"}},
        {"an output deleted", [&] { fs::remove(dir.Path("dst/props/ball.vrmesh")); }, {}, {"ball.ply"}},
        {"an option changed", [] {}, {"--faces-per-voxel", "50"}, {"torus.obj", "cube.obj", "ball.ply"}},
        {"the same option again", [] {}, {"--faces-per-voxel", "50"}, {}},
        {"forced", [] {}, {"--faces-per-voxel", "50", "--force"}, {"torus.obj", "cube.obj", "ball.ply"}},
        {"the scale changed",
         [] {},
         {"--faces-per-voxel", "50", "--scale", "2"},
         {"torus.obj", "cube.obj", "ball.ply"}},
        {"the up axis changed",
         [] {},
         {"--faces-per-voxel", "50", "--scale", "2", "--up", "y"},
         {"torus.obj", "cube.obj", "ball.ply"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        std::vector<std::string> args = base;
        args.insert(args.end(), step.extra.begin(), step.extra.end());
        ToolRun run = Vrmesh(args);
        EXPECT_EQ(run.status, 0) << run.err;
        auto lines = Lines(run.out);
        EXPECT_EQ(lines.size(), 3u);
        for (auto& [name, j] : lines) {
            const bool redone = std::count(step.converted.begin(), step.converted.end(), name) > 0;
            EXPECT_EQ(j["status"], redone ? "converted" : "up-to-date") << name;
            EXPECT_GT(j["faces"].get<int>(), 0) << name;  // up-to-date lines keep the figures
        }
        if (std::string(step.what) == "a file touched, its content the same") {
            EXPECT_EQ(Mtime(dir.Path("dst/torus.vrmesh")), torusTime);
        }
    }
    // A source that is gone: its output is reported and kept.
    fs::remove(dir.Path("src/torus.obj"));
    ToolRun run = Vrmesh({"convert", dir.Path("src"), dir.Path("dst"), "--faces-per-voxel", "50", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("source gone: " + fs::absolute(dir.Path("dst/torus.vrmesh")).lexically_normal().string()),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::exists(dir.Path("dst/torus.vrmesh")));
}

TEST(Batch, ThumbnailsStandBesideTheOutputsAndAreKeptUpToDate) {
    TempDir dir;
    MakeLibrary(dir);
    fs::remove(dir.Path("src/broken.obj"));
    const std::vector<std::string> args = {"convert",      dir.Path("src"), dir.Path("dst"),
                                           "--thumbnails", "--json",        "--quiet"};
    ASSERT_EQ(Vrmesh(args).status, 0);
    for (const char* png : {"dst/torus.png", "dst/props/cube.png", "dst/props/ball.png"})
        EXPECT_GT(fs::file_size(dir.Path(png)), 100u) << png;
    fs::remove(dir.Path("dst/props/cube.png"));
    const int64_t meshTime = Mtime(dir.Path("dst/props/cube.vrmesh"));
    auto lines = Lines(Vrmesh(args).out);
    EXPECT_EQ(lines["cube.obj"]["status"], "converted");
    EXPECT_EQ(lines["cube.obj"]["faces"], 12);
    EXPECT_EQ(Mtime(dir.Path("dst/props/cube.vrmesh")), meshTime);  // only the picture was drawn
    EXPECT_EQ(lines["torus.obj"]["status"], "up-to-date");
    EXPECT_TRUE(fs::exists(dir.Path("dst/props/cube.png")));
    lines = Lines(Vrmesh(args).out);
    EXPECT_EQ(lines["cube.obj"]["status"], "up-to-date");
}

TEST(Batch, ExtensionsNarrowAndVrmeshInputsGoOutToTheFormatAsked) {
    TempDir dir;
    MakeLibrary(dir);
    ToolRun run = Vrmesh({"convert", dir.Path("src"), dir.Path("meshes"), "--ext", "ply", "--json", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).size(), 1u) << run.out;
    // Files given one by one keep their names; .vrmesh inputs become --to's format.
    ASSERT_EQ(Vrmesh({"convert", dir.Path("src/torus.obj"), dir.Path("meshes/torus.vrmesh"), "--quiet"}).status, 0);
    run = Vrmesh({"convert", dir.Path("meshes/torus.vrmesh"), dir.Path("meshes/props/ball.vrmesh"), dir.Path("out"),
                  "--to", "glb", "--json", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Tree(dir.Path("out")), (std::vector<std::string>{".vrmesh-batch", "ball.glb", "torus.glb"}));
    // A destination inside the source folder is no source: a rerun finds only the same inputs.
    for (int round = 0; round < 2; ++round) {
        run =
            Vrmesh({"convert", dir.Path("meshes"), dir.Path("meshes/back") + "/", "--to", "obj", "--json", "--quiet"});
        EXPECT_EQ(run.status, 0) << run.err;
        auto lines = Lines(run.out);
        EXPECT_EQ(lines.size(), 2u) << run.out;
        for (auto& [name, j] : lines) EXPECT_EQ(j["status"], round == 0 ? "converted" : "up-to-date") << name;
    }
    // A file there that the batch did not make is left alone unless forced.
    fs::create_directories(dir.Path("mine"));
    WriteText(dir.Path("mine/torus.vrmesh"), "precious");
    run = Vrmesh(
        {"convert", dir.Path("src/torus.obj"), dir.Path("src/props/cube.obj"), dir.Path("mine"), "--json", "--quiet"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(Lines(run.out)["torus.obj"]["error"].get<std::string>().find("already exists (--force replaces it)"),
              std::string::npos);
    EXPECT_EQ(Lines(run.out)["cube.obj"]["status"], "converted");
    std::ifstream kept(dir.Path("mine/torus.vrmesh"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "precious");
    run = Vrmesh({"convert", dir.Path("src/torus.obj"), dir.Path("mine"), "--force", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Vrmesh({"verify", dir.Path("mine/torus.vrmesh")}).status, 0);
    // An output a run finished but was stopped before recording is the batch's own: its claim
    // stands in the record, and the next run converts it again.
    {
        batch::BatchOptions options;
        batch::Plan plan;
        std::string error;
        ASSERT_TRUE(batch::MakePlan({dir.Path("src/props/ball.ply")}, dir.Path("mine"), options, &plan, &error));
        ASSERT_EQ(plan.jobs.size(), 1u);
        ASSERT_TRUE(batch::Record(plan.destination).Claim(plan.jobs[0], options, &error)) << error;
        WriteText(dir.Path("mine/ball.vrmesh"), "cut short by the stop");
        run = Vrmesh({"convert", dir.Path("src/props/ball.ply"), dir.Path("mine"), "--json", "--quiet"});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(Vrmesh({"verify", dir.Path("mine/ball.vrmesh")}).status, 0);
    }
    // Two inputs with one output: the second fails naming the first.
    fs::create_directories(dir.Path("two"));
    WriteText(dir.Path("two/a.obj"), ObjText(FlatCube(), true));
    WriteText(dir.Path("two/a.ply"), PlyBinary(Sphere(4, 6)));
    run = Vrmesh({"convert", dir.Path("two"), dir.Path("two-out"), "--json", "--quiet"});
    EXPECT_EQ(run.status, 1);
    auto lines = Lines(run.out);
    EXPECT_EQ(lines["a.obj"]["status"], "converted");
    EXPECT_NE(lines["a.ply"]["error"].get<std::string>().find("has the same output as"), std::string::npos);
}

TEST(Batch, UsageErrorsOfTheBatchOptions) {
    TempDir dir;
    MakeLibrary(dir);
    const std::vector<std::vector<std::string>> cases = {
        {"convert", dir.Path("src/torus.obj"), dir.Path("t.vrmesh"), "-j", "2"},
        {"convert", dir.Path("src/torus.obj"), dir.Path("t.vrmesh"), "--json"},
        {"convert", dir.Path("src"), dir.Path("dst"), "--to", "stl"},
        {"convert", dir.Path("src"), dir.Path("dst"), "--ext", "obj,VRMESH"},
        {"convert", dir.Path("src"), dir.Path("dst"), "-j", "0"},
        {"convert", dir.Path("src"), dir.Path("dst"), "--threads", "x"},
        {"convert", dir.Path("src/torus.obj"), dir.Path("src/props/cube.obj"), dir.Path("x.vrmesh")},
    };
    for (const auto& args : cases) {
        ToolRun run = Vrmesh(args);
        EXPECT_EQ(run.status, 2) << args[3] << "\n" << run.err;
        EXPECT_NE(run.err.find("usage: vrmesh convert"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(dir.Path("dst")));
    ToolRun missing = Vrmesh({"convert", dir.Path("nowhere"), dir.Path("dst") + "/"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nowhere: no such file or folder"), std::string::npos) << missing.err;
}

struct AdmitCase {
    std::vector<uint64_t> waiting;
    std::size_t running;
    uint64_t runningMemory;
    unsigned slots;
    uint64_t budget;
    std::size_t starts;
};

TEST(Batch, BigFilesRunFewerAtOnce) {
    const AdmitCase cases[] = {
        {{10, 10, 10, 10}, 0, 0, 8, 100, 4},  // small ones: as many as there are slots
        {{10, 10, 10, 10}, 0, 0, 2, 100, 2},  // slots bound them
        {{60, 60, 10}, 0, 0, 8, 100, 1},      // the second big one waits for room
        {{60, 10, 10}, 1, 30, 8, 95, 1},      // beside the running ones
        {{500, 10}, 0, 0, 8, 100, 1},         // bigger than the whole budget: alone
        {{500, 10}, 1, 10, 8, 100, 0},        // ... only when nothing else runs
        {{}, 0, 0, 8, 100, 0},
    };
    for (const AdmitCase& c : cases)
        EXPECT_EQ(vrmesh::JobsToStart(c.waiting, c.running, c.runningMemory, c.slots, c.budget), c.starts);
}

// The vrmesh program run as a process, its standard output and error into files.
class Program {
public:
    Program(const std::vector<std::string>& args, const TempDir& dir) : outPath(dir.Path("stdout")) {
        const char* bin = std::getenv("KORVANE_BIN_DIR");
        EXPECT_NE(bin, nullptr) << "KORVANE_BIN_DIR not set";
        const std::string program = std::string(bin ? bin : ".") + "/vrmesh";
        std::vector<std::string> words = {program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, dir.Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        errPath = dir.Path("stderr");
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid > 0 && status < 0) {
            kill(pid, SIGKILL);
            Wait();
        }
    }
    // The conversion processes the program runs now.
    std::vector<pid_t> Children() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        std::vector<pid_t> children;
        for (pid_t p; in >> p;) children.push_back(p);
        return children;
    }
    int Wait() {
        int raw = 0;
        waitpid(pid, &raw, 0);
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return status;
    }
    std::string Out() const { return ReadFile(outPath); }
    std::string Err() const { return ReadFile(errPath); }
    pid_t Pid() const { return pid; }

private:
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    pid_t pid = -1;
    int status = -1;
    std::string outPath, errPath;
};

// A folder whose conversions wait to be placed: the test holds the exclusive lock a conversion
// takes on its output's folder to move its output in, so a conversion into it stops there with
// its private folder made and its output written, until it is killed or the lock goes.
class HeldFolder {
public:
    explicit HeldFolder(const std::string& path) {
        fs::create_directories(path);
        fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << path;
        EXPECT_EQ(flock(fd, LOCK_EX), 0) << path;
    }
    ~HeldFolder() {
        if (fd >= 0) close(fd);
    }

private:
    int fd = -1;
};

// True once `pred` holds, polling for up to `seconds`.
template <typename Pred>
bool Eventually(Pred pred, double seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pred();
}

// Whether a conversion's private output folder (".NAME.XXXXXX") is in `folder`; any when
// `name` is empty.
bool HasPendingFolder(const std::string& folder, const std::string& name = "") {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_directory() && e.path().filename().string().rfind("." + name, 0) == 0) return true;
    return false;
}

TEST(BatchProcess, AConversionThatDiesCostsOnlyItsFile) {
    TempDir dir;
    MakeLibrary(dir);
    fs::remove(dir.Path("src/broken.obj"));
    fs::create_directories(dir.Path("hold/in"));
    WriteText(dir.Path("hold/in/held.obj"), ObjText(FlatCube(), true));
    HeldFolder held(dir.Path("dst/in"));
    Program program({"convert", dir.Path("src/torus.obj"), dir.Path("hold"), dir.Path("src/props/ball.ply"),
                     dir.Path("dst"), "--json", "-j", "3"},
                    dir);
    // The held conversion has made its private folder: it is the one child left.
    ASSERT_TRUE(Eventually(
        [&] { return HasPendingFolder(dir.Path("dst/in"), "held.vrmesh.") && program.Children().size() == 1; }));
    ASSERT_TRUE(Eventually([&] { return Lines(program.Out()).size() == 2; }));
    kill(program.Children()[0], SIGABRT);  // as a library's failed assertion does
    EXPECT_EQ(program.Wait(), 1) << program.Err();
    auto lines = Lines(program.Out());
    EXPECT_EQ(lines["torus.obj"]["status"], "converted");
    EXPECT_EQ(lines["ball.ply"]["status"], "converted");
    EXPECT_EQ(lines["held.obj"]["status"], "failed");
    EXPECT_NE(lines["held.obj"]["error"].get<std::string>().find("signal 6"), std::string::npos) << lines["held.obj"];
    EXPECT_EQ(Tree(dir.Path("dst")), (std::vector<std::string>{".vrmesh-batch", "ball.vrmesh", "in/", "torus.vrmesh"}));
}

TEST(BatchProcess, AnInterruptionStopsAtOnceLeavesNoPartOfAFileAndTheNextRunResumes) {
    TempDir dir;
    MakeLibrary(dir);
    fs::remove(dir.Path("src/broken.obj"));
    fs::create_directories(dir.Path("src/more"));
    for (int i = 0; i < 6; ++i)
        WriteText(dir.Path("src/more/t" + std::to_string(i) + ".obj"), ObjText(Torus(20 + i, 10, 2), false));
    fs::create_directories(dir.Path("dst"));
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        fs::create_directories(dir.Path("hold/in"));
        WriteText(dir.Path("hold/in/held.obj"), ObjText(FlatCube(), true));
        HeldFolder held(dir.Path("dst/in"));
        Program program({"convert", dir.Path("src"), dir.Path("hold"), dir.Path("dst"), "--json", "-j", "2"}, dir);
        ASSERT_TRUE(Eventually([&] { return HasPendingFolder(dir.Path("dst/in"), "held.vrmesh."); }));
        // The held conversion never ends by itself: the program ending at all shows that the stop
        // does not wait for the running conversions.
        kill(program.Pid(), signal);
        EXPECT_EQ(program.Wait(), 128 + signal);
        EXPECT_NE(program.Err().find("interrupted: converted "), std::string::npos) << program.Err();
        EXPECT_FALSE(HasPendingFolder(dir.Path("dst")));
        EXPECT_FALSE(HasPendingFolder(dir.Path("dst/in")));
        EXPECT_FALSE(fs::exists(dir.Path("dst/in/held.vrmesh")));
        const auto done = Lines(program.Out());
        for (auto& [name, j] : done) EXPECT_NE(j["status"], "failed") << name;
        // Every output there is whole.
        for (const std::string& file : Tree(dir.Path("dst"))) {
            if (fs::path(file).extension() == ".vrmesh") {
                EXPECT_EQ(Vrmesh({"verify", dir.Path("dst/" + file)}).status, 0) << file;
            }
        }
    }
    // The rest is done by the next run, what was done stays done.
    ToolRun rest = Vrmesh({"convert", dir.Path("src"), dir.Path("dst"), "--json", "--quiet"});
    EXPECT_EQ(rest.status, 0) << rest.err;
    EXPECT_EQ(Lines(rest.out).size(), 9u);
    ToolRun again = Vrmesh({"convert", dir.Path("src"), dir.Path("dst"), "--json", "--quiet"});
    EXPECT_NE(again.err.find("converted 0, up to date 9, failed 0"), std::string::npos) << again.err;
}

// A stop signal that reaches a conversion's process before it has set up its own signal handling
// (raised here by a fork handler, in the child, before fork returns there) ends that process; it
// never runs the batch's own handler, which would take the signal for the parent's stop and let
// the conversion run on.
std::atomic<bool> gRaiseInForkedChild{false};

TEST(BatchProcess, AStopSignalBetweenForkAndTheChildsSetUpEndsTheChild) {
    static const int registered = pthread_atfork(nullptr, nullptr, [] {
        if (gRaiseInForkedChild.load()) raise(SIGTERM);
    });
    ASSERT_EQ(registered, 0);
    TempDir dir;
    WriteText(dir.Path("cube.obj"), ObjText(FlatCube(), true));
    fs::create_directories(dir.Path("dst"));
    gRaiseInForkedChild = true;
    ToolRun run = Vrmesh({"convert", dir.Path("cube.obj"), dir.Path("dst"), "--json", "--quiet"});
    gRaiseInForkedChild = false;
    EXPECT_EQ(run.status, 1) << run.err;
    auto lines = Lines(run.out);
    EXPECT_EQ(lines["cube.obj"]["status"], "failed") << run.out;
    EXPECT_NE(lines["cube.obj"]["error"].dump().find("signal 15"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir.Path("dst/cube.vrmesh")));
    EXPECT_FALSE(HasPendingFolder(dir.Path("dst")));
}

TEST(Sheet, CardsCarryTheFiguresAndAForeignPageIsLeftAlone) {
    TempDir dir;
    fs::create_directories(dir.Path("lib/sub"));
    ASSERT_EQ(
        Vrmesh({"sample", dir.Path("lib/ring.vrmesh"), "--voxels", "3", "--faces-per-voxel", "40", "--materials", "2"})
            .status,
        0);
    ASSERT_EQ(
        Vrmesh({"sample", dir.Path("lib/sub/bare.vrmesh"), "--voxels", "1", "--faces-per-voxel", "20", "--no-preview"})
            .status,
        0);
    WriteText(dir.Path("lib/sub/cut.vrmesh"), "vray\x0c");
    const std::vector<std::string> files = vrmesh::FindMeshFiles(dir.Path("lib"));
    ASSERT_EQ(files.size(), 3u);
    vrmesh::SheetCard ring = vrmesh::InspectCard(files[0], dir.Path("lib"), 64);
    EXPECT_EQ(ring.file, "ring.vrmesh");
    EXPECT_EQ(ring.faces, 120u);
    EXPECT_EQ(ring.voxels, 4u);
    EXPECT_EQ(ring.materials.size(), 2u);
    EXPECT_TRUE(ring.verifies);
    EXPECT_EQ(ring.thumbnail, "ring.png");
    EXPECT_EQ(ring.size, fs::file_size(files[0]));
    vrmesh::SheetCard bare = vrmesh::InspectCard(files[1], dir.Path("lib"), 64);
    EXPECT_EQ(bare.thumbnail, "sub/bare.png");  // drawn from its geometry
    vrmesh::SheetCard cut = vrmesh::InspectCard(files[2], dir.Path("lib"), 64);
    EXPECT_FALSE(cut.verifies);
    EXPECT_FALSE(cut.fault.empty());
    EXPECT_EQ(cut.thumbnail, "");
    // A picture newer than its file is kept; an older one is drawn again.
    const auto before = fs::last_write_time(dir.Path("lib/ring.png"));
    vrmesh::InspectCard(files[0], dir.Path("lib"), 64);
    EXPECT_EQ(fs::last_write_time(dir.Path("lib/ring.png")), before);
    fs::last_write_time(dir.Path("lib/ring.png"), before - std::chrono::hours(1));
    vrmesh::InspectCard(files[0], dir.Path("lib"), 64);
    EXPECT_GT(fs::last_write_time(dir.Path("lib/ring.png")), before - std::chrono::hours(1));

    WriteText(dir.Path("lib/index.html"), "<html>mine</html>");
    ToolRun run = Vrmesh({"sheet", dir.Path("lib"), dir.Path("lib/index.html")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is not a contact sheet"), std::string::npos) << run.err;
    run = Vrmesh({"sheet", dir.Path("lib")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("3 cards, 1 that do not verify"), std::string::npos) << run.out;
    // Its own page is replaced.
    EXPECT_EQ(Vrmesh({"sheet", dir.Path("lib")}).status, 0);
}

}  // namespace
