// vrmesh's command line: usage errors, the one-line file errors, info in text and JSON, verify.
#include <gtest/gtest.h>

#include <filesystem>

#include "JsonCheck.h"
#include "MeshBytes.h"
#include "RunVrmesh.h"
#include "sample/Sample.h"

namespace {

using testmesh::TempDir;

int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

struct UsageCase {
    std::vector<std::string> args;
    const char* says;  // part of the first line
};

TEST(VrmeshCli, UsageErrorsExit2WithAUsageLine) {
    const UsageCase cases[] = {
        {{}, "no command"},
        {{"frobnicate", "x"}, "unknown command 'frobnicate'"},
        {{"info"}, "info needs a file"},
        {{"sample", "a", "b"}, "sample takes one file"},
        {{"info", "a", "--xml"}, "unknown option '--xml'"},
        {{"info", "a", "-j"}, "unknown option '-j'"},
        {{"verify", "a", "--xml"}, "unknown option '--xml' for verify"},
        {{"verify", "a", "--json=1"}, "unknown option '--json=1' for verify"},
        {{"sample"}, "sample needs a file"},
        {{"sample", "o", "--voxels"}, "--voxels needs a value"},
        {{"sample", "o", "--voxels", "many"}, "--voxels: 'many' is not a count"},
        {{"sample", "o", "--voxels", "-3"}, "--voxels: '-3' is not a count"},
        {{"sample", "o", "--voxels", "99999999999"}, "is not a count"},
        {{"sample", "o", "--voxels=4x"}, "'4x' is not a count"},
        {{"sample", "o", "--faces-per-voxel", "0"}, "--faces-per-voxel must be between"},
        {{"sample", "o", "--materials", "1001"}, "--materials must be between"},
        {{"sample", "o", "--no-preview=yes"}, "unknown option"},
        {{"sample", "o", "--json"}, "unknown option '--json' for sample"},
        {{"verify", "a", "--json=true"}, "unknown option '--json=true' for verify"},
        {{"sample", "o", "--materials="}, "--materials needs a value"},
        {{"sample", "o", "--voxels", "2", "b"}, "sample takes one file"},
    };
    for (const UsageCase& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        VrmeshRun run = RunTool(c.args);
        EXPECT_EQ(run.status, vrmesh::kExitUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Lines(run.err), 2) << run.err;
        EXPECT_EQ(run.err.rfind("vrmesh: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("\nusage: vrmesh info FILE"), std::string::npos) << run.err;
    }
}

TEST(VrmeshCli, HelpAndVersionWinOverEverythingElse) {
    for (auto args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"info", "--help"}, {"nonsense", "--help"}}) {
        VrmeshRun run = RunTool(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("vrmesh sample OUT"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
    VrmeshRun run = RunTool({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("vrmesh ", 0), 0u);
    EXPECT_EQ(Lines(run.out), 1);
}

TEST(VrmeshCli, OptionsMayComeBeforeTheFileAndInEitherForm) {
    TempDir dir;
    const std::string path = dir.Path("t.vrmesh");
    VrmeshRun run =
        RunTool({"sample", "--voxels=2", "--faces-per-voxel", "12", path, "--materials", "2", "--no-preview"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("2 voxels (2 geometry)"), std::string::npos) << run.out;
    run = RunTool({"info", "--json", path});
    EXPECT_EQ(run.status, 0) << run.err;
    // An option given twice: the last one counts.
    run = RunTool({"sample", dir.Path("twice.vrmesh"), "--voxels", "5", "--voxels=1", "--faces-per-voxel", "6"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("2 voxels (1 geometry, 1 preview)"), std::string::npos) << run.out;
    // "--" ends the options, so a file may be called like one.
    const std::string odd = dir.Path("--json");
    ASSERT_EQ(RunTool({"sample", "--", odd}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(odd));
    EXPECT_EQ(RunTool({"verify", "--", odd}).status, 0);
}

struct OpenFailure {
    std::string bytes;  // file content; empty name below means the file is not made
    bool make;
    const char* reason;  // part of the reason the reader gives
};

// Every way a file can fail to open ends in one line "vrmesh: FILE: reason" and exit 1, for
// both commands, with nothing on standard output.
TEST(VrmeshCli, FilesThatDoNotOpenGiveOneLineNamingFileAndReason) {
    std::string twelve = "vray";
    testmesh::PutU64(&twelve, 12);
    std::string cutTable = twelve;
    testmesh::PutU32(&cutTable, 1);
    cutTable += std::string(20, '\0');
    const OpenFailure cases[] = {
        {"", false, ""},    {"", true, ""},
        {"vra", true, ""},  {"VRAY" + std::string(8, '\0') + "\0\0\0\0", true, "magic"},
        {twelve, true, ""}, {cutTable, true, ""},
    };
    TempDir dir;
    int n = 0;
    for (const OpenFailure& c : cases) {
        const std::string path = dir.Path("f" + std::to_string(n++) + ".vrmesh");
        if (c.make) testmesh::WriteBytes(path, c.bytes);
        for (const char* command : {"info", "verify"}) {
            SCOPED_TRACE(std::string(command) + " case " + std::to_string(n - 1));
            VrmeshRun run = RunTool({command, path});
            EXPECT_EQ(run.status, vrmesh::kExitFailure);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(Lines(run.err), 1) << run.err;
            const std::string prefix = "vrmesh: " + path + ": ";
            ASSERT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
            EXPECT_GT(run.err.size(), prefix.size() + 1) << "no reason given";
            EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        }
    }
    // The reasons differ: the reader's own words reach the user.
    VrmeshRun missing = RunTool({"info", dir.Path("f0.vrmesh")});
    VrmeshRun badMagic = RunTool({"info", dir.Path("f3.vrmesh")});
    VrmeshRun cut = RunTool({"info", dir.Path("f5.vrmesh")});
    EXPECT_NE(missing.err.substr(missing.err.find(": ", 8)), badMagic.err.substr(badMagic.err.find(": ", 8)));
    EXPECT_NE(cut.err.find("voxel 0"), std::string::npos) << cut.err;
}

// The JSON of a sample matches the file: table offset from the header, block offsets as laid
// out back to back from 12, channels sorted with stored and computed checksums equal.
TEST(VrmeshCli, InfoJsonDescribesASampleExactly) {
    TempDir dir;
    const std::string path = dir.Path("s.vrmesh");
    ASSERT_EQ(RunTool({"sample", path, "--voxels", "3", "--faces-per-voxel", "40", "--materials", "2"}).status, 0);
    const std::string bytes = testmesh::ReadBytes(path);
    VrmeshRun run = RunTool({"info", path, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    testjson::Value doc;
    std::string error;
    ASSERT_TRUE(testjson::Parse(run.out, &doc, &error)) << error << "\n" << run.out;
    const uint64_t table = testmesh::GetU64(bytes, 4);
    EXPECT_EQ(doc["tableOffset"].AsUnsigned(), table);
    const auto& voxels = doc["voxels"].items;
    ASSERT_EQ(voxels.size(), 4u);
    uint64_t expectedOffset = 12;
    for (std::size_t i = 0; i < voxels.size(); ++i) {
        SCOPED_TRACE("voxel " + std::to_string(i));
        const testjson::Value& v = voxels[i];
        EXPECT_EQ(v["index"].AsUnsigned(), i);
        EXPECT_EQ(v["offset"].AsUnsigned(), expectedOffset);
        EXPECT_EQ(v["offset"].AsUnsigned(), testmesh::GetU64(bytes, table + 4 + 36 * i));
        EXPECT_EQ(v["flags"].AsUnsigned(), i < 3 ? 1u : 2u);
        ASSERT_EQ(v["bbox"].items.size(), 6u);
        EXPECT_LT(v["bbox"][0].AsDouble(), v["bbox"][3].AsDouble());
        const auto& channels = v["channels"].items;
        ASSERT_EQ(channels.size(), i < 3 ? 4u : 2u);
        uint64_t block = 4;
        long long lastId = -1;
        for (const testjson::Value& c : channels) {
            for (const char* key : {"id", "name", "elementSize", "numElements", "flags", "extra", "storedChecksum",
                                    "checksum", "complete"})
                EXPECT_TRUE(c.Has(key)) << key;
            EXPECT_GT(c["id"].AsSigned(), lastId);
            lastId = c["id"].AsSigned();
            EXPECT_TRUE(c["complete"].boolean);
            EXPECT_EQ(c["storedChecksum"].AsUnsigned(), c["checksum"].AsUnsigned());
            block += 16 + 4 + c["elementSize"].AsUnsigned() * c["numElements"].AsUnsigned();
        }
        expectedOffset += block;
    }
    EXPECT_EQ(expectedOffset, table);

    VrmeshRun verify = RunTool({"verify", path});
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_EQ(verify.out, path + ": ok, 4 voxels, 14 channels\n");
}

TEST(VrmeshCli, InfoTextShowsHeaderVoxelsAndChannels) {
    TempDir dir;
    const std::string path = dir.Path("s.vrmesh");
    ASSERT_EQ(RunTool({"sample", path, "--voxels", "2", "--faces-per-voxel", "6", "--materials", "1"}).status, 0);
    VrmeshRun run = RunTool({"info", path});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = testmesh::ReadBytes(path);
    for (std::string line :
         {std::string("magic: 0x79617276 \"vray\"\n"),
          "table offset: " + std::to_string(testmesh::GetU64(bytes, 4)) + "\n", std::string("voxels: 3\n"),
          std::string("voxel 0: offset 12, flags 1 (geometry), bbox ("), std::string("voxel 2: offset "),
          std::string("flags 2 (preview)"),
          std::string("  channel 6 (face info): element size 12, elements 6, flags 0, extra 0, stored checksum 0x"),
          std::string("  channel 7 (material names): element size 260, elements 1,")})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n--- in ---\n" << run.out;
    EXPECT_EQ(run.out.find("mismatch"), std::string::npos);
    EXPECT_EQ(run.out.find("incomplete"), std::string::npos);
}

// Output that cannot be written is a failure, never a silent success.
TEST(VrmeshCli, AnOutputStreamThatFailsMakesTheCommandFail) {
    struct Refusing : std::streambuf {
        int overflow(int) override { return traits_type::eof(); }
        std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    };
    TempDir dir;
    const std::string path = dir.Path("s.vrmesh");
    ASSERT_EQ(RunTool({"sample", path, "--voxels", "1", "--faces-per-voxel", "6"}).status, 0);
    for (std::vector<std::string> args :
         {std::vector<std::string>{"info", path}, {"info", path, "--json"}, {"verify", path}}) {
        Refusing refusing;
        std::ostream out(&refusing);
        std::ostringstream err;
        EXPECT_EQ(vrmesh::RunVrmesh(args, out, err), vrmesh::kExitFailure) << args[0];
        EXPECT_EQ(err.str(), "vrmesh: cannot write the output\n");
    }
}

TEST(VrmeshCli, SampleOntoAHeldOrUnreachablePathFailsWithOneLine) {
    TempDir dir;
    const std::string path = dir.Path("no/such/folder.vrmesh");
    VrmeshRun run = RunTool({"sample", path});
    EXPECT_EQ(run.status, vrmesh::kExitFailure);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("vrmesh: " + path + ": cannot create: ", 0), 0u) << run.err;
    EXPECT_EQ(Lines(run.err), 1);
}

}  // namespace
