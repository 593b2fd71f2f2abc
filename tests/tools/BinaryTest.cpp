// The vrmesh program itself: exit codes and the streams its thin main writes to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "MeshBytes.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

#ifndef _WIN32

struct ProcessResult {
    int status = -1;
    std::string out, err;
};

ProcessResult RunBinary(const std::string& args, const testmesh::TempDir& dir) {
    const char* bin = std::getenv("KORVANE_BIN_DIR");
    EXPECT_NE(bin, nullptr) << "KORVANE_BIN_DIR not set";
    ProcessResult r;
    if (!bin) return r;
    const std::string out = dir.Path("stdout"), err = dir.Path("stderr");
    const std::string command = "'" + std::string(bin) + "/vrmesh' " + args + " >'" + out + "' 2>'" + err + "'";
    int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = testmesh::ReadBytes(out);
    r.err = testmesh::ReadBytes(err);
    return r;
}

TEST(VrmeshBinary, ExitStatusAndStreamsFollowTheCommand) {
    testmesh::TempDir dir;
    const std::string file = dir.Path("s.vrmesh");
    ProcessResult r = RunBinary("sample '" + file + "' --voxels 2 --faces-per-voxel 8", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = RunBinary("verify '" + file + "'", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, file + ": ok, 3 voxels, 10 channels\n");
    r = RunBinary("info '" + dir.Path("missing.vrmesh") + "'", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("vrmesh: " + dir.Path("missing.vrmesh") + ": ", 0), 0u) << r.err;
    r = RunBinary("info", dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: "), std::string::npos);
}

TEST(VrmeshBinary, AFullOutputStreamIsAFailure) {
    testmesh::TempDir dir;
    const std::string file = dir.Path("s.vrmesh");
    ASSERT_EQ(RunBinary("sample '" + file + "' --voxels 1 --faces-per-voxel 8", dir).status, 0);
    // /dev/full takes no bytes: the tool must not report success for output it could not write.
    const char* bin = std::getenv("KORVANE_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    int raw = std::system(("'" + std::string(bin) + "/vrmesh' info '" + file + "' >/dev/full 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
}
#endif

}  // namespace
