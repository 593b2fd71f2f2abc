// Every file the vrmesh commands read must be a regular file: a named pipe or a device among the
// sources, or named by one (an OBJ's .mtl, a glTF's buffer), is refused by name, never read.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ConvertFixtures.h"

namespace {

using namespace convtest;
namespace fs = std::filesystem;

// The vrmesh program run with `args` in `folder`, its standard output and error into files of
// `logs`. A child that is still running after the bound ends by SIGALRM (set before exec, kept
// across it), so that a read that never ends fails the test instead of holding the suite.
struct ProgramRun {
    int status = -1;   // exit status, or 128 + the signal that ended it
    std::string text;  // standard output, then standard error
};

ProgramRun RunVrmeshIn(const std::string& folder, const std::vector<std::string>& args, const TempDir& logs) {
    const char* bin = std::getenv("KORVANE_BIN_DIR");
    const std::string program = std::string(bin ? bin : ".") + "/vrmesh";
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string outPath = logs.Path("stdout"), errPath = logs.Path("stderr");
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0) _exit(99);
        execv(program.c_str(), argv.data());
        _exit(98);
    }
    ProgramRun run;
    int raw = 0;
    if (pid < 0 || waitpid(pid, &raw, 0) != pid) return run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    run.text = ReadAll(outPath) + ReadAll(errPath);
    return run;
}

// Every name under the folder, hidden ones too, relative to it.
std::set<std::string> Tree(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).generic_string());
    return names;
}

const char* kTriangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

void Fifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }

// A glTF whose one buffer (a triangle's positions) is the file `bin`.
std::string GltfWithBuffer(const std::string& bin) {
    return R"({"asset":{"version":"2.0"},"buffers":[{"uri":")" + bin +
           R"(","byteLength":36}],"bufferViews":[{"buffer":0,"byteLength":36}],"accessors":[{"bufferView":0,)"
           R"("componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}],)"
           R"("scenes":[{"nodes":[0]}],"scene":0})";
}

struct IrregularCase {
    const char* name;
    std::function<void(const std::string& folder)> make;  // the inputs, in the folder
    std::vector<std::string> args;                        // run in the folder
    int status;
    std::vector<std::string> says;  // each in what the run printed
    std::set<std::string> after;    // what the folder holds when the run is over
};

TEST(RegularFileTest, FilesThatAreNotRegularAreRefusedByNameAndNeverRead) {
    const auto obj = [](const std::string& path) { WriteText(path, kTriangleObj); };
    const std::vector<IrregularCase> cases = {
        {"a named pipe as the source",
         [](const std::string& f) { Fifo(f + "/p.obj"); },
         {"convert", "p.obj", "out.vrmesh", "--quiet"},
         1,
         {"p.obj", "cannot open: not a regular file"},
         {"p.obj"}},
        {"a link to /dev/zero as the source",
         [](const std::string& f) { fs::create_symlink("/dev/zero", f + "/z.obj"); },
         {"convert", "z.obj", "out.vrmesh", "--quiet"},
         1,
         {"z.obj", "cannot open: not a regular file"},
         {"z.obj"}},
        {"an OBJ whose mtllib names a pipe",
         [](const std::string& f) {
             WriteText(f + "/m.obj", std::string("mtllib m.mtl\n") + kTriangleObj);
             Fifo(f + "/m.mtl");
         },
         {"convert", "m.obj", "out.vrmesh", "--quiet"},
         1,
         {"m.obj", "m.mtl", "not a regular file"},
         {"m.obj", "m.mtl"}},
        {"a glTF whose buffer is a pipe",
         [](const std::string& f) {
             WriteText(f + "/g.gltf", GltfWithBuffer("g.bin"));
             Fifo(f + "/g.bin");
         },
         {"convert", "g.gltf", "out.vrmesh", "--quiet"},
         1,
         {"g.gltf", "g.bin", "not a regular file"},
         {"g.gltf", "g.bin"}},
        {"a glTF whose buffer is /dev/zero",
         [](const std::string& f) { WriteText(f + "/g.gltf", GltfWithBuffer("/dev/zero")); },
         {"convert", "g.gltf", "out.vrmesh", "--quiet"},
         1,
         {"g.gltf", "/dev/zero", "not a regular file"},
         {"g.gltf"}},
        {"a batch over a tree holding a pipe and a device link",
         [&](const std::string& f) {
             fs::create_directories(f + "/src/sub");
             obj(f + "/src/a.obj");
             Fifo(f + "/src/sub/p.obj");
             fs::create_symlink("/dev/zero", f + "/src/z.obj");
         },
         {"convert", "src", "dst", "--quiet"},
         0,
         {},
         {"src", "src/a.obj", "src/sub", "src/sub/p.obj", "src/z.obj", "dst", "dst/a.vrmesh", "dst/.vrmesh-batch"}},
        {"a batch given a pipe by name",
         [&](const std::string& f) {
             obj(f + "/a.obj");
             Fifo(f + "/p.obj");
         },
         {"convert", "a.obj", "p.obj", "dst", "--quiet"},
         1,
         {"p.obj", "not a regular file"},
         {"a.obj", "p.obj", "dst", "dst/a.vrmesh", "dst/.vrmesh-batch"}},
        {"a batch whose recorded source became a pipe",
         [&](const std::string& f) {
             obj(f + "/a.obj");
             fs::create_directories(f + "/dst");
             TempDir logs;
             ASSERT_EQ(RunVrmeshIn(f, {"convert", "a.obj", "dst", "--quiet"}, logs).status, 0);
             fs::remove(f + "/a.obj");
             Fifo(f + "/a.obj");
         },
         {"convert", "a.obj", "dst", "--quiet"},
         1,
         {"a.obj", "not a regular file"},
         {"a.obj", "dst", "dst/a.vrmesh", "dst/.vrmesh-batch"}},
        {"a thumbnail of a pipe",
         [](const std::string& f) { Fifo(f + "/p.vrmesh"); },
         {"thumbnail", "p.vrmesh", "p.png", "--quiet"},
         1,
         {"p.vrmesh", "not a regular file"},
         {"p.vrmesh"}},
        {"a sheet over a folder holding a pipe and a device link",
         [](const std::string& f) {
             fs::create_directories(f + "/lib");
             Fifo(f + "/lib/p.vrmesh");
             fs::create_symlink("/dev/zero", f + "/lib/z.vrmesh");
         },
         {"sheet", "lib"},
         0,
         {},
         {"lib", "lib/p.vrmesh", "lib/z.vrmesh", "lib/sheet.html"}},
    };
    for (const IrregularCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder, logs;
        const std::string root = folder.Path("");
        c.make(root);
        const ProgramRun run = RunVrmeshIn(root, c.args, logs);
        if (run.status == 128 + SIGALRM) {
            ADD_FAILURE() << "still reading when the bound ran out";
            continue;
        }
        EXPECT_EQ(run.status, c.status) << run.text;
        for (const std::string& text : c.says) EXPECT_NE(run.text.find(text), std::string::npos) << run.text;
        EXPECT_EQ(Tree(root), c.after);
    }
}

}  // namespace
