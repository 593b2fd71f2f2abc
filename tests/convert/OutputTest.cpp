// Outputs of vrmesh convert and thumbnail: whole or absent on a full disk, in sets that are
// checked before any file moves, never interleaved by racing runs, cleaned up after signals and
// after runs that died, with the platform's own limits on names.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "vrmesh/Cli.h"
#include "ConvertFixtures.h"
#include "convert/PendingOutput.h"
#include "convert/SmoothingGroups.h"
#include "convert/TrianglesToVrmesh.h"

namespace {

using namespace convtest;

// Runs `body` in a child process and gives its exit status (128 + the signal when one ended
// it) and what it wrote to `err`.
ToolRun InChild(const std::function<int(std::ostream& err)>& body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {-1, "", "no pipe"};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        std::ostringstream err;
        const int status = body(err);
        const std::string text = err.str();
        if (write(pipeEnds[1], text.data(), text.size()) < 0) _exit(99);
        _exit(status);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "", text};
}

// vrmesh in a child whose files can grow to `limit` bytes: past it every write fails (EFBIG),
// as on a full disk, without needing a file system of our own.
ToolRun WithFileLimit(const std::vector<std::string>& args, rlim_t limit) {
    return InChild([&](std::ostream& err) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        std::ostringstream out;
        return vrmesh::RunVrmesh(args, out, err);
    });
}

// The folder's entries, hidden ones too, with their bytes (folders as "<folder>").
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        files[name] = entry.is_directory() ? "<folder>" : ReadAll(entry.path().string());
    }
    return files;
}

// A sample file and an OBJ of it, big enough that no output fits a few kilobytes.
void WriteSources(const TempDir& dir) {
    ASSERT_EQ(Vrmesh({"sample", dir.Path("s.vrmesh"), "--voxels", "4", "--faces-per-voxel", "3000"}).status, 0);
    ASSERT_EQ(Vrmesh({"convert", dir.Path("s.vrmesh"), dir.Path("src.obj"), "--quiet"}).status, 0);
}

struct OutputCase {
    const char* name;
    std::vector<const char*> companions;
};
const OutputCase kOutputs[] = {{"out.obj", {"out.mtl"}}, {"out.ply", {}},    {"out.gltf", {"out.bin"}},
                               {"out.glb", {}},          {"out.vrmesh", {}}, {"out.png", {}}};

std::vector<std::string> MakeArgs(const TempDir& dir, const std::string& name, bool force) {
    std::vector<std::string> args;
    if (name == "out.png") args = {"thumbnail", dir.Path("s.vrmesh"), dir.Path(name), "--size", "1024"};
    else if (name == "out.vrmesh") args = {"convert", dir.Path("src.obj"), dir.Path(name)};
    else args = {"convert", dir.Path("s.vrmesh"), dir.Path(name)};
    args.push_back("--quiet");
    if (force) args.push_back("--force");
    return args;
}

TEST(Outputs, AFullDiskFailsEveryFormatAndLeavesTheOldFilesAsTheyWere) {
    TempDir dir;
    WriteSources(dir);
    for (const OutputCase& c : kOutputs) {
        SCOPED_TRACE(c.name);
        // Nothing there before: nothing there after.
        auto before = Contents(dir.Path(""));
        ToolRun run = WithFileLimit(MakeArgs(dir, c.name, false), 4096);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.name), std::string::npos) << run.err;
        EXPECT_EQ(Contents(dir.Path("")), before);
        // Old files replaced with --force: kept byte for byte.
        WriteText(dir.Path(c.name), std::string("old ") + c.name);
        for (const char* companion : c.companions) WriteText(dir.Path(companion), std::string("old ") + companion);
        before = Contents(dir.Path(""));
        run = WithFileLimit(MakeArgs(dir, c.name, true), 4096);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
        EXPECT_EQ(Contents(dir.Path("")), before);
        // With room, the same command replaces them.
        run = WithFileLimit(MakeArgs(dir, c.name, true), RLIM_INFINITY);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(ReadAll(dir.Path(c.name)), std::string("old ") + c.name);
        std::filesystem::remove(dir.Path(c.name));
        for (const char* companion : c.companions) std::filesystem::remove(dir.Path(companion));
    }
}

TEST(Outputs, EveryFileOfASetIsCheckedBeforeAnyMoves) {
    TempDir dir;
    WriteSources(dir);
    WriteText(dir.Path("m.obj"), "old m.obj");
    std::filesystem::create_directory(dir.Path("m.mtl"));
    auto before = Contents(dir.Path(""));
    ToolRun run = Vrmesh({"convert", dir.Path("s.vrmesh"), dir.Path("m.obj"), "--force", "--quiet"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("m.mtl: is a folder"), std::string::npos) << run.err;
    EXPECT_EQ(Contents(dir.Path("")), before);
    // Without --force, a material library already there refuses the OBJ before the work.
    std::filesystem::remove(dir.Path("m.mtl"));
    WriteText(dir.Path("n.mtl"), "old n.mtl");
    before = Contents(dir.Path(""));
    run = Vrmesh({"convert", dir.Path("s.vrmesh"), dir.Path("n.obj"), "--quiet"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("n.mtl already exists"), std::string::npos) << run.err;
    EXPECT_EQ(Contents(dir.Path("")), before);
}

// The material names an OBJ uses and the ones its library defines.
std::pair<std::set<std::string>, std::set<std::string>> ObjMaterials(const std::string& obj, const std::string& mtl) {
    std::set<std::string> used, defined;
    std::istringstream objText(ReadAll(obj)), mtlText(ReadAll(mtl));
    for (std::string line; std::getline(objText, line);)
        if (line.rfind("usemtl ", 0) == 0) used.insert(line.substr(7));
    for (std::string line; std::getline(mtlText, line);)
        if (line.rfind("newmtl ", 0) == 0) defined.insert(line.substr(7));
    return {used, defined};
}

TEST(Outputs, RacingConvertsToOneObjLeaveOneRunsSet) {
    TempDir dir;
    for (const char* run : {"Red", "Blue"}) {
        SourceMesh torus = Torus(24, 12, 3);
        for (std::string& m : torus.materials) m = std::string(run) + "_" + m;
        WriteText(dir.Path(std::string(run) + ".obj"), ObjText(torus, false));
        ASSERT_EQ(
            Vrmesh({"convert", dir.Path(std::string(run) + ".obj"), dir.Path(std::string(run) + ".vrmesh"), "--quiet"})
                .status,
            0);
    }
    for (int round = 0; round < 12; ++round) {
        std::vector<pid_t> children;
        for (const char* run : {"Red", "Blue"}) {
            const pid_t pid = fork();
            if (pid == 0) {
                std::ostringstream out, err;
                _exit(vrmesh::RunVrmesh(
                    {"convert", dir.Path(std::string(run) + ".vrmesh"), dir.Path("out.obj"), "--force", "--quiet"}, out,
                    err));
            }
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        auto [used, defined] = ObjMaterials(dir.Path("out.obj"), dir.Path("out.mtl"));
        EXPECT_EQ(used, defined) << "round " << round;
        EXPECT_EQ(dir.Files(),
                  (std::vector<std::string>{"Blue.obj", "Blue.vrmesh", "Red.obj", "Red.vrmesh", "out.mtl", "out.obj"}));
    }
}

std::vector<std::string> PrivateFolders(const TempDir& dir) {
    std::vector<std::string> found;
    for (const auto& [name, bytes] : Contents(dir.Path("")))
        if (name.find(convert::PendingOutput::kFolderMark) != std::string::npos) found.push_back(name);
    return found;
}

TEST(Outputs, InterruptedRunsRemoveTheirPrivateFolder) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        ToolRun run = InChild([&](std::ostream&) {
            convert::PendingOutput::RemoveOnSignals();
            convert::PendingOutput pending;
            std::string error;
            if (!pending.Begin(dir.Path("out.vrmesh"), false, &error)) return 3;
            WriteText(pending.WritePath(), "partial");
            raise(signal);
            return 4;
        });
        EXPECT_EQ(run.status, 128 + signal);
        EXPECT_EQ(Contents(dir.Path("")).size(), 0u);
    }
}

TEST(Outputs, FoldersOfRunsThatDiedAreRemovedByTheNextRunIntoTheirFolder) {
    TempDir sources;
    WriteSources(sources);
    // A folder this process has not written into yet: each process looks through a folder once.
    TempDir dir;
    // A run that is still going keeps its folder...
    int hold[2], ready[2];
    ASSERT_EQ(pipe(hold), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t alive = fork();
    if (alive == 0) {
        convert::PendingOutput pending;
        std::string error;
        pending.Begin(dir.Path("alive.vrmesh"), false, &error);
        WriteText(pending.WritePath(), "partial");
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(1);
        close(hold[1]);
        while (read(hold[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(hold[0]);
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const std::vector<std::string> aliveFolder = PrivateFolders(dir);
    ASSERT_EQ(aliveFolder.size(), 1u);
    // ...one that dies without a word (as a crash or SIGKILL would) leaves its own behind...
    InChild([&](std::ostream&) {
        convert::PendingOutput pending;
        std::string error;
        pending.Begin(dir.Path("dead.vrmesh"), false, &error);
        WriteText(pending.WritePath(), "partial");
        _exit(0);
        return 0;
    });
    ASSERT_EQ(PrivateFolders(dir).size(), 2u);
    // ...which the next run into the folder removes.
    ToolRun run = Vrmesh({"convert", sources.Path("s.vrmesh"), dir.Path("next.ply"), "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PrivateFolders(dir), aliveFolder);
    close(hold[1]);
    waitpid(alive, nullptr, 0);
}

TEST(Outputs, LongNamesAreLimitedByTheSystemOnly) {
    TempDir dir;
    WriteSources(dir);
    // A path well past the mesh file library's 260 characters, each name within the system's 255.
    const std::string folder = dir.Path(std::string(120, 'f'));
    std::filesystem::create_directory(folder);
    const std::string stem = folder + "/" + std::string(200, 'n');
    for (const char* ext : {".vrmesh", ".obj", ".ply", ".gltf", ".glb"}) {
        SCOPED_TRACE(ext);
        const std::string source = std::string(ext) == ".vrmesh" ? dir.Path("src.obj") : dir.Path("s.vrmesh");
        ToolRun run = Vrmesh({"convert", source, stem + ext, "--quiet"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(std::filesystem::is_regular_file(stem + ext));
    }
    ToolRun picture = Vrmesh({"thumbnail", dir.Path("s.vrmesh"), stem + ".png", "--quiet"});
    EXPECT_EQ(picture.status, 0) << picture.err;
    // Read through a short name: the library's readers keep their limit.
    std::filesystem::create_symlink(stem + ".vrmesh", dir.Path("short.vrmesh"));
    EXPECT_EQ(Vrmesh({"verify", dir.Path("short.vrmesh")}).status, 0);
    // A name past the system's limit is the system's to refuse.
    ToolRun tooLong = Vrmesh({"convert", dir.Path("src.obj"), folder + "/" + std::string(256, 'n') + ".vrmesh"});
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_NE(tooLong.err.find("too long"), std::string::npos) << tooLong.err;
}

TEST(Outputs, ALinkAtTheOutputIsRefusedBeforeTheWorkAndReplacedOnlyWithForce) {
    TempDir dir;
    WriteSources(dir);
    std::filesystem::create_symlink(dir.Path("nowhere.vrmesh"), dir.Path("out.vrmesh"));
    // The input is not a mesh: the output is refused before anything reads it.
    WriteText(dir.Path("bad.obj"), "not an obj\n\x01\x02");
    ToolRun run = Vrmesh({"convert", dir.Path("bad.obj"), dir.Path("out.vrmesh")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("out.vrmesh: already exists"), std::string::npos) << run.err;
    run = Vrmesh({"convert", dir.Path("src.obj"), dir.Path("out.vrmesh"), "--force", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.Path("out.vrmesh"))));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("nowhere.vrmesh")));
}

// A .vrmesh of one triangle per material name.
void WriteNamed(const std::string& path, const std::vector<std::string>& names) {
    convert::TriangleMesh mesh;
    for (std::size_t m = 0; m < names.size(); ++m) {
        const float x = float(m);
        for (float v : {x, 0.0f, 0.0f, x + 1, 0.0f, 0.0f, x, 1.0f, 0.0f}) mesh.positions.push_back(v);
        for (uint32_t c = 0; c < 3; ++c) mesh.indices.push_back(uint32_t(3 * m + c));
        mesh.materialIds.push_back(uint32_t(m));
    }
    mesh.materialNames = names;
    std::string error;
    ASSERT_TRUE(convert::WriteVrmesh(mesh, path, {}, nullptr, &error)) << error;
}

TEST(Outputs, NamesAFileCannotCarryAreRefusedOrWrittenSoTheyReadBack) {
    TempDir dir;
    WriteSources(dir);
    // An output name that the OBJ's mtllib line or a glTF's buffer URI cannot hold.
    for (const char* name : {"a#b.obj", "two\nlines.obj", " lead.obj", "a#b.gltf", "50%.gltf"}) {
        SCOPED_TRACE(name);
        ToolRun run = Vrmesh({"convert", dir.Path("s.vrmesh"), dir.Path(name), "--quiet"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot be written"), std::string::npos) << run.err;
    }
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"s.vrmesh", "src.mtl", "src.obj"}));
    // Material names with what an OBJ library cannot carry read back safe, and distinct.
    WriteNamed(dir.Path("named.vrmesh"), {"two\nlines", "hash#tag", "hash_tag", " padded ", "plain name"});
    ASSERT_EQ(Vrmesh({"convert", dir.Path("named.vrmesh"), dir.Path("named.obj"), "--quiet"}).status, 0);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(dir.Path("named.obj"), 0);
    ASSERT_TRUE(scene);
    std::multiset<std::string> names;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        EXPECT_EQ(scene->mMeshes[m]->mNumFaces, 1u);
        aiString name;
        scene->mMaterials[scene->mMeshes[m]->mMaterialIndex]->Get(AI_MATKEY_NAME, name);
        names.insert(name.C_Str());
    }
    EXPECT_EQ(names, (std::multiset<std::string>{"two_lines", "hash_tag", "hash_tag_2", "_padded_", "plain name"}));
    // A zero byte, which a mesh file's zero-terminated names would cut, is refused.
    convert::TriangleMesh mesh;
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.indices = {0, 1, 2};
    mesh.materialIds = {0};
    mesh.materialNames = {std::string("cut\0here", 8)};
    std::string error;
    EXPECT_FALSE(convert::WriteVrmesh(mesh, dir.Path("zero.vrmesh"), {}, nullptr, &error));
    EXPECT_NE(error.find("zero byte"), std::string::npos) << error;
}

TEST(Outputs, MaterialsPastThePluginsSlotsWarnAndPastTheHostsIdsFail) {
    TempDir dir;
    std::string obj;
    for (int m = 0; m < 1001; ++m)
        obj += "v " + std::to_string(m) + " 0 0\nv " + std::to_string(m + 1) + " 0 0\nv " + std::to_string(m) +
               " 1 0\nusemtl M" + std::to_string(m) + "\nf -3 -2 -1\n";
    WriteText(dir.Path("many.obj"), obj);
    ToolRun run = Vrmesh({"convert", dir.Path("many.obj"), dir.Path("many.vrmesh"), "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("vrmesh: warning: " + dir.Path("many.vrmesh") + ": 1001 materials"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("1001 materials"), std::string::npos);
    // The batch says it in its JSON line too.
    std::filesystem::create_directories(dir.Path("src"));
    std::filesystem::rename(dir.Path("many.obj"), dir.Path("src/many.obj"));
    run = Vrmesh({"convert", dir.Path("src"), dir.Path("dst"), "--json", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"warning\":\"1001 materials: the plug-in makes 1000 material slots"), std::string::npos)
        << run.out;

    // An OBJ naming more materials than a face id holds is refused before it is read (its
    // reader would take gigabytes for them).
    std::string tooMany = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (uint32_t m = 0; m <= convert::kMaxMaterials; ++m) tooMany += "usemtl M" + std::to_string(m) + "\nf 1 2 3\n";
    WriteText(dir.Path("too.obj"), tooMany);
    run = Vrmesh({"convert", dir.Path("too.obj"), dir.Path("too.vrmesh"), "--quiet"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("too.obj: more than 65536 materials"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("too.vrmesh")));
    // Whatever the source, the writer refuses them too.
    convert::TriangleMesh mesh;
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.indices = {0, 1, 2};
    mesh.materialIds = {0};
    mesh.materialNames.assign(convert::kMaxMaterials + 1, "M");
    std::string error;
    EXPECT_FALSE(convert::WriteVrmesh(mesh, dir.Path("too.vrmesh"), {}, nullptr, &error));
    EXPECT_NE(error.find("65537 materials"), std::string::npos) << error;
}

// Copies of one triangle share their three edges: every face meets every other at each.
TEST(Outputs, SmoothingGroupsOnEdgesOfManyFacesTakeLinearWork) {
    const std::size_t copies = 20000;
    std::vector<uint32_t> corners;
    std::vector<float> normals;
    for (std::size_t t = 0; t < copies; ++t) {
        corners.insert(corners.end(), {0, 1, 2});
        const float z = t % 2 ? 1.0f : -1.0f;
        for (int c = 0; c < 3; ++c) normals.insert(normals.end(), {0.0f, 0.0f, z});
    }
    const std::vector<uint32_t> groups = convert::SmoothingGroups(corners.data(), normals.data(), copies);
    ASSERT_EQ(groups.size(), copies);
    // Such an edge is hard: each face differs from the next one around it.
    for (std::size_t t = 1; t < copies; ++t) ASSERT_NE(groups[t], groups[t - 1]) << t;
}

}  // namespace
