// The platform file backend: opens, reads at and past the end, seeks, sizes, blocks, names.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelMeshFile.h"
#include "support/TempDir.h"

using meshfile::MeshOpenError;
using meshfile::PlatformRawFile;
using meshfile::RawFile;
using meshfile::SeekTo;
using meshfile::SystemErrorText;
using meshfile::VoxelMeshFile;

namespace {

class RawFileTest : public ::testing::Test {
protected:
    // A file holding "0123456789" and an empty one.
    void SetUp() override {
        WriteFileBytes(ten, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
        WriteFileBytes(empty, {});
    }
    int32_t OpenRead(PlatformRawFile& f, const std::string& name) {
        return f.OpenWith(name.c_str(), RawFile::kGenericRead, RawFile::kShareRead, RawFile::kOpenExisting);
    }

    TempDir dir;
    std::string ten = dir.Path("ten.bin");
    std::string empty = dir.Path("empty.bin");
};

// The backend's one-call read of many spans and the span-by-span one give the same bytes, totals
// and stopping point: many spans, empty ones, and a file that ends inside a span.
TEST_F(RawFileTest, ReadSpansFillsEverySpanInOrderAsSpanBySpanReadsDo) {
    std::vector<uint8_t> bytes(700000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131 + i / 256);
    const std::string name = dir.Path("spans.bin");
    WriteFileBytes(name, bytes);
    for (uint64_t skip : {uint64_t(0), uint64_t(17), uint64_t(699990)}) {
        SCOPED_TRACE(skip);
        std::vector<uint64_t> sizes;
        for (int i = 0; i < 150; ++i) sizes.push_back(i % 7 == 3 ? 0 : uint64_t(1 + i * 37));
        sizes.push_back(100000);
        std::vector<std::vector<uint8_t>> one, each;
        std::vector<RawFile::ReadSpan> oneSpans, eachSpans;
        for (uint64_t n : sizes) {
            one.emplace_back(size_t(n), 0xEE);
            each.emplace_back(size_t(n), 0xEE);
        }
        for (size_t i = 0; i < sizes.size(); ++i) {
            oneSpans.push_back({one[i].data(), sizes[i]});
            eachSpans.push_back({each[i].data(), sizes[i]});
        }
        PlatformRawFile a, b;
        ASSERT_EQ(OpenRead(a, name), 0);
        ASSERT_EQ(OpenRead(b, name), 0);
        ASSERT_EQ(SeekTo(a, skip), 0);
        ASSERT_EQ(SeekTo(b, skip), 0);
        int32_t errorA = 0, errorB = 0;
        const uint64_t gotA = a.ReadSpans(oneSpans.data(), uint32_t(oneSpans.size()), errorA);
        const uint64_t gotB = b.RawFile::ReadSpans(eachSpans.data(), uint32_t(eachSpans.size()), errorB);
        uint64_t wanted = 0;
        for (uint64_t n : sizes) wanted += n;
        EXPECT_EQ(gotA, std::min<uint64_t>(wanted, bytes.size() - skip));
        EXPECT_EQ(gotA, gotB);
        EXPECT_EQ(errorA != 0, gotA < wanted);
        EXPECT_EQ(errorB != 0, gotB < wanted);
        EXPECT_EQ(one, each);
        EXPECT_EQ(a.Tell(), b.Tell());
        uint64_t at = skip;
        for (size_t i = 0; i < sizes.size() && at < bytes.size(); ++i)
            for (uint64_t k = 0; k < sizes[i] && at < bytes.size(); ++k, ++at)
                ASSERT_EQ(one[i][size_t(k)], bytes[size_t(at)]);
        a.Close();
        b.Close();
    }
}

TEST_F(RawFileTest, OpenOfMissingFileFailsAndStaysClosed) {
    PlatformRawFile f;
    const int32_t code = OpenRead(f, dir.Path("missing.bin"));
    EXPECT_EQ(code, 2);  // ENOENT and ERROR_FILE_NOT_FOUND alike
    EXPECT_EQ(f.GetOpenCount(), 0);
    EXPECT_EQ(f.Tell(), -1);
    EXPECT_EQ(f.GetSize(), -1);
    EXPECT_NE(SystemErrorText(code), "");
    uint32_t transferred = 99;
    char byte;
    EXPECT_NE(f.Read(&byte, 1, transferred), 0);
    EXPECT_EQ(transferred, 0u);
}

TEST_F(RawFileTest, ReadsAtAndNearTheEnd) {
    PlatformRawFile f;
    ASSERT_EQ(OpenRead(f, ten), 0);
    EXPECT_EQ(f.GetOpenCount(), 1);
    EXPECT_EQ(f.AtEnd(), 0);
    char buffer[16];
    uint32_t transferred = 0;
    ASSERT_EQ(f.SeekFromStart(7, 0), 0);
    // 8 asked, 3 left: a success that transfers 3.
    EXPECT_EQ(f.Read(buffer, 8, transferred), 0);
    EXPECT_EQ(transferred, 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(f.AtEnd(), 1);
    // At the end: nothing transferred, and the result says it failed.
    transferred = 99;
    EXPECT_EQ(f.Read(buffer, 4, transferred), PlatformRawFile::kEndOfFile);
    EXPECT_EQ(transferred, 0u);
    EXPECT_EQ(SystemErrorText(PlatformRawFile::kEndOfFile), "end of file");
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(f.GetOpenCount(), 0);
}

TEST_F(RawFileTest, SeeksBeyondTheEndAndBack) {
    PlatformRawFile f;
    ASSERT_EQ(OpenRead(f, ten), 0);
    char buffer[4];
    uint32_t transferred = 0;
    EXPECT_EQ(f.SeekFromStart(100, 0), 0);
    EXPECT_EQ(f.Tell(), 100);
    EXPECT_EQ(f.AtEnd(), 1);
    EXPECT_NE(f.Read(buffer, 4, transferred), 0);
    EXPECT_EQ(transferred, 0u);
    EXPECT_EQ(f.SeekFromEnd(uint32_t(-3), 0xFFFFFFFFu), 0);  // -3 from the end
    EXPECT_EQ(f.Tell(), 7);
    EXPECT_EQ(f.SeekFromCurrent(uint32_t(-2), 0xFFFFFFFFu), 0);
    EXPECT_EQ(f.Tell(), 5);
    EXPECT_EQ(f.SeekFromStart(10, 0), 0);
    EXPECT_EQ(f.AtEnd(), 1);
    // A negative absolute position is refused and the position stays.
    EXPECT_NE(f.SeekFromStart(0, 0x80000000u), 0);
    EXPECT_EQ(f.Tell(), 10);
    EXPECT_EQ(f.Close(), 0);
}

TEST_F(RawFileTest, EmptyFileIsAtEndAtOnce) {
    PlatformRawFile f;
    ASSERT_EQ(OpenRead(f, empty), 0);
    EXPECT_EQ(f.GetSize(), 0);
    EXPECT_EQ(f.AtEnd(), 1);
    EXPECT_EQ(f.Close(), 0);
}

TEST_F(RawFileTest, SizeByName) {
    PlatformRawFile f;
    EXPECT_EQ(f.GetFileSizeByName(dir.Path("missing.bin").c_str()), -1);
    EXPECT_EQ(f.GetFileSizeByName(empty.c_str()), 0);
    EXPECT_EQ(f.GetFileSizeByName(ten.c_str()), 10);
    EXPECT_EQ(f.GetFileSizeByName(std::string(300, 'a').c_str()), -1);
}

TEST_F(RawFileTest, BlocksRoundTripWithTheirPrefix) {
    PlatformRawFile f;
    const std::string name = dir.Path("blocks.bin");
    ASSERT_EQ(f.OpenForWriting(name.c_str(), 0), 0);
    uint32_t transferred = 0;
    EXPECT_EQ(f.WriteBlock("", 0, transferred), 0);
    EXPECT_EQ(transferred, 2u);
    EXPECT_EQ(f.WriteBlock("hello", 5, transferred), 0);
    EXPECT_EQ(transferred, 7u);
    EXPECT_EQ(f.WriteString("tail"), 0);
    ASSERT_EQ(f.Close(), 0);
    EXPECT_EQ(ReadFileBytes(name), (std::vector<uint8_t>{0, 0, 5, 0, 'h', 'e', 'l', 'l', 'o', 't', 'a', 'i', 'l'}));

    ASSERT_EQ(OpenRead(f, name), 0);
    std::vector<char> buffer(65535);
    uint16_t length = 99;
    EXPECT_EQ(f.ReadBlock(buffer.data(), length, transferred), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(transferred, 2u);
    EXPECT_EQ(f.ReadBlock(buffer.data(), length, transferred), 0);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(transferred, 7u);
    EXPECT_EQ(std::string(buffer.data(), 5), "hello");
    // "ta" reads as a length of 0x6174 of which only "il" is there.
    EXPECT_EQ(f.ReadBlock(buffer.data(), length, transferred), 0);
    EXPECT_EQ(transferred, 4u);
    EXPECT_NE(f.ReadBlock(buffer.data(), length, transferred), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(f.Close(), 0);
}

TEST_F(RawFileTest, OpenForWritingTruncatesOrAppends) {
    PlatformRawFile f;
    ASSERT_EQ(f.OpenForWriting(ten.c_str(), 1), 0);
    EXPECT_EQ(f.Tell(), 10);
    EXPECT_EQ(f.WriteString("ab"), 0);
    EXPECT_EQ(f.Flush() != 0, true);
    ASSERT_EQ(f.Close(), 0);
    EXPECT_EQ(ReadFileBytes(ten).size(), 12u);
    ASSERT_EQ(f.OpenForWriting(ten.c_str(), 0), 0);
    EXPECT_EQ(f.GetSize(), 0);
    ASSERT_EQ(f.Close(), 0);
    EXPECT_TRUE(ReadFileBytes(ten).empty());
}

TEST_F(RawFileTest, DispositionsCreateOnlyWhenAsked) {
    const std::string name = dir.Path("made.bin");
    PlatformRawFile f;
    const uint32_t rw = RawFile::kGenericRead | RawFile::kGenericWrite;
    EXPECT_NE(f.OpenWith(name.c_str(), rw, 0, RawFile::kOpenExisting), 0);
    ASSERT_EQ(f.OpenWith(name.c_str(), rw, 0, RawFile::kOpenOrCreate), 0);
    EXPECT_EQ(f.WriteString("abc"), 0);
    ASSERT_EQ(f.Close(), 0);
    ASSERT_EQ(f.OpenWith(name.c_str(), rw, 0, RawFile::kOpenOrCreate), 0);
    EXPECT_EQ(f.GetSize(), 3);
    ASSERT_EQ(f.Close(), 0);
    ASSERT_EQ(f.OpenWith(name.c_str(), rw, 0, RawFile::kCreateOrTruncate), 0);
    EXPECT_EQ(f.GetSize(), 0);
    ASSERT_EQ(f.Close(), 0);
}

// Names of 260 characters or more are refused without touching the stored name; 259 fit.
TEST_F(RawFileTest, LongNamesAreRefused) {
    struct Case {
        size_t length;
        bool refused;
    };
    for (const Case c : {Case{259, false}, Case{260, true}, Case{261, true}, Case{5000, true}}) {
        SCOPED_TRACE(c.length);
        PlatformRawFile f;
        std::string name(c.length, 'n');
        const int32_t read = OpenRead(f, name);
        const int32_t write = f.OpenForWriting(name.c_str(), 0);
        if (c.refused) {
            EXPECT_EQ(read, PlatformRawFile::kNameTooLong);
            EXPECT_EQ(write, PlatformRawFile::kNameTooLong);
            EXPECT_STREQ(f.GetFileName(), "");
        } else {
            // Too long for most file systems' components, but stored whole.
            EXPECT_EQ(std::strlen(f.GetFileName()), c.length);
        }
        EXPECT_EQ(f.GetOpenCount(), 0);
    }
}

TEST_F(RawFileTest, OpenObjectRefusesASecondOpenAndKeepsItsName) {
    PlatformRawFile f;
    ASSERT_EQ(OpenRead(f, ten), 0);
    EXPECT_NE(OpenRead(f, empty), 0);
    EXPECT_NE(f.OpenForWriting(empty.c_str(), 0), 0);
    EXPECT_EQ(f.GetFileName(), ten);
    EXPECT_EQ(f.GetSize(), 10);
    EXPECT_EQ(f.GetOpenCount(), 1);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_NE(f.Close(), 0);
    EXPECT_EQ(f.GetOpenCount(), 0);
}

TEST_F(RawFileTest, FolderIsNotAFileToOpen) {
    PlatformRawFile f;
    EXPECT_NE(OpenRead(f, dir.Path("")), 0);
    EXPECT_EQ(f.GetOpenCount(), 0);
}

// Runs `open` on a thread of its own and gives its result, or fails the test when it has not
// returned within a few seconds; `release` must then let it return (it is waiting on a pipe).
template <class Open, class Release>
int32_t OpenWithoutWaiting(Open open, Release release) {
    auto result = std::async(std::launch::async, open);
    if (result.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return result.get();
    release();
    result.wait();
    ADD_FAILURE() << "the open waited";
    return -1;
}

#ifndef _WIN32
// Only a regular file can hold a mesh: a named pipe would hold a reader's open until some writer
// came, a device reads forever. Both are refused at once, for reading and for writing.
TEST_F(RawFileTest, PipesAndDevicesAreRefusedWithoutWaiting) {
    const std::string pipe = dir.Path("pipe.vrmesh");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening the other end lets a waiting open return.
    auto release = [&] {
        const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
        if (reader >= 0) close(reader);
    };
    for (const std::string& name : {pipe, std::string("/dev/null"), std::string("/dev/zero")}) {
        for (const bool writing : {false, true}) {
            SCOPED_TRACE(name + (writing ? " for writing" : " for reading"));
            PlatformRawFile f;
            const int32_t code = OpenWithoutWaiting(
                [&] { return writing ? f.OpenForWriting(name.c_str(), 0) : OpenRead(f, name); }, release);
            EXPECT_EQ(code, PlatformRawFile::kNotRegularFile);
            EXPECT_EQ(f.GetOpenCount(), 0);
        }
    }
    EXPECT_EQ(SystemErrorText(PlatformRawFile::kNotRegularFile), "not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(pipe)) << "the pipe is left as it is";

    VoxelMeshFile mesh;
    EXPECT_EQ(OpenWithoutWaiting([&] { return mesh.Open(pipe.c_str()); }, release), 0);
    EXPECT_EQ(mesh.GetOpenError(), MeshOpenError::CannotOpen);
    EXPECT_EQ(mesh.GetOpenErrorText(), "cannot open: not a regular file");
    // A regular file opened this way still reads as usual (the open cleared its O_NONBLOCK).
    PlatformRawFile f;
    ASSERT_EQ(OpenRead(f, ten), 0);
    char buffer[10];
    uint32_t transferred = 0;
    EXPECT_EQ(f.Read(buffer, 10, transferred), 0);
    EXPECT_EQ(transferred, 10u);
    f.Close();
}
#else
// A handle that is not a disk file (the NUL device, a console, a pipe) holds no mesh.
TEST_F(RawFileTest, DevicesAreRefused) {
    for (const bool writing : {false, true}) {
        SCOPED_TRACE(writing ? "for writing" : "for reading");
        PlatformRawFile f;
        const int32_t code =
            OpenWithoutWaiting([&] { return writing ? f.OpenForWriting("NUL", 0) : OpenRead(f, "NUL"); }, [] {});
        EXPECT_EQ(code, PlatformRawFile::kNotRegularFile);
        EXPECT_EQ(f.GetOpenCount(), 0);
    }
    EXPECT_EQ(SystemErrorText(PlatformRawFile::kNotRegularFile), "not a regular file");
    VoxelMeshFile mesh;
    EXPECT_EQ(mesh.Open("NUL"), 0);
    EXPECT_EQ(mesh.GetOpenErrorText(), "cannot open: not a regular file");
}
#endif

}  // namespace
