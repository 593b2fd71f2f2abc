// Mesh file library speed and memory on a sample of about 2 million vertices and 4 million
// faces, side by side with the anchors: one plain read of the file, a memcpy of its bytes and
// one plain write; opening a 100,000-voxel file beside a plain read of its table bytes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelMeshFile.h"
#include "meshfile/VoxelMeshWriter.h"
#include "sample/Sample.h"

using meshfile::MeshBox;
using meshfile::MeshVoxel;
using meshfile::PlatformRawFile;
using meshfile::VoxelMesh;
using meshfile::VoxelMeshFile;
using meshfile::VoxelMeshWriter;

namespace {

struct Files {
    std::string dir;
    std::string sample;  // ~2M vertices, ~4M faces
    std::string large;   // 100,000 small voxels
    std::string saved;   // output of the save benchmarks
    uint64_t sampleSize = 0;
    int sampleVoxels = 0;
    uint64_t largeTableOffset = 0;
    uint64_t largeTableBytes = 0;
    std::vector<char> sampleBytes;
};

Files files;

sample::SampleOptions SampleOptionsFor(int voxels, int faces, int materials) {
    sample::SampleOptions o;
    o.voxels = voxels;
    o.facesPerVoxel = faces;
    o.materials = materials;
    return o;
}

bool ReadWhole(const std::string& path, char* buffer, uint64_t size) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    uint64_t done = 0;
    while (done < size) {
        ssize_t got = ::read(fd, buffer + done, size - done);
        if (got <= 0) break;
        done += static_cast<uint64_t>(got);
    }
    ::close(fd);
    return done == size;
}

// A voxel source over voxels held in memory, so that the save benchmarks time the writer only.
class MemoryMesh final : public VoxelMesh {
public:
    explicit MemoryMesh(const sample::SampleOptions& options) : layout(sample::ComputeSampleLayout(options)) {
        sample::SampleMesh source(options);
        voxels.resize(static_cast<std::size_t>(layout.totalVoxels()));
        boxes.resize(voxels.size());
        for (int i = 0; i < layout.totalVoxels(); ++i) {
            sample::MakeSampleMeshVoxel(layout, i, &voxels[static_cast<std::size_t>(i)]);
            source.GetVoxelBBox(boxes[static_cast<std::size_t>(i)], i);
        }
    }
    ~MemoryMesh() = default;
    int32_t GetNumVoxels() const override { return static_cast<int32_t>(voxels.size()); }
    MeshBox& GetVoxelBBox(MeshBox& out, int32_t index) const override {
        return out = boxes[static_cast<std::size_t>(index)];
    }
    uint32_t GetVoxelFlags(int32_t index) const override {
        return index < layout.geometryVoxels ? sample::kGeometryFlag : sample::kPreviewFlag;
    }
    MeshVoxel* GetVoxel(int32_t index, uint64_t* loaded = nullptr) override {
        if (loaded) *loaded = 0;
        return &voxels[static_cast<std::size_t>(index)];
    }
    void ReleaseVoxel(MeshVoxel*, uint64_t* freed = nullptr) override {
        if (freed) *freed = 0;
    }

private:
    sample::SampleLayout layout;
    std::vector<MeshVoxel> voxels;
    std::vector<MeshBox> boxes;
};

std::unique_ptr<MemoryMesh> memoryMesh;

void PlainRead(benchmark::State& state) {
    std::vector<char> buffer(files.sampleSize);
    for (auto _ : state) {
        if (!ReadWhole(files.sample, buffer.data(), files.sampleSize)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.sampleSize));
}

void Memcpy(benchmark::State& state) {
    std::vector<char> target(files.sampleSize);
    for (auto _ : state) {
        std::memcpy(target.data(), files.sampleBytes.data(), files.sampleSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.sampleSize));
}

void PlainWrite(benchmark::State& state) {
    for (auto _ : state) {
        int fd = ::open(files.saved.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        uint64_t done = 0;
        while (fd >= 0 && done < files.sampleSize) {
            ssize_t put = ::write(fd, files.sampleBytes.data() + done, files.sampleSize - done);
            if (put <= 0) break;
            done += static_cast<uint64_t>(put);
        }
        if (fd >= 0) ::close(fd);
        if (done != files.sampleSize) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.sampleSize));
}

void OpenSample(benchmark::State& state) {
    for (auto _ : state) {
        VoxelMeshFile reader;
        if (!reader.Open(files.sample.c_str())) state.SkipWithError("open failed");
        reader.Close();
    }
}

void LoadEveryVoxel(benchmark::State& state) {
    for (auto _ : state) {
        VoxelMeshFile reader;
        if (!reader.Open(files.sample.c_str())) state.SkipWithError("open failed");
        for (int i = 0; i < reader.GetNumVoxels(); ++i) {
            MeshVoxel* voxel = reader.GetVoxel(i);
            benchmark::DoNotOptimize(voxel->channels);
            reader.ReleaseVoxel(voxel);
        }
        reader.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.sampleSize));
}

void SaveToFile(benchmark::State& state) {
    for (auto _ : state) {
        if (!memoryMesh->SaveToFile(files.saved.c_str())) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.sampleSize));
}

void SaveIncrementally(benchmark::State& state) {
    for (auto _ : state) {
        PlatformRawFile out;
        if (out.OpenForWriting(files.saved.c_str(), 0) != 0) state.SkipWithError("create failed");
        VoxelMeshWriter writer(out);
        for (int i = 0; i < memoryMesh->GetNumVoxels(); ++i) {
            MeshBox box;
            writer.Save(*memoryMesh->GetVoxel(i), memoryMesh->GetVoxelBBox(box, i), memoryMesh->GetVoxelFlags(i));
        }
        if (!writer.Finish() || out.Close() != 0) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.sampleSize));
}

void OpenLarge(benchmark::State& state) {
    for (auto _ : state) {
        VoxelMeshFile reader;
        if (!reader.Open(files.large.c_str())) state.SkipWithError("open failed");
        reader.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.largeTableBytes));
}

// The anchors for opening: open the file, read its header and its whole table in one call,
// into a buffer allocated for the read (as the reader allocates its table) and into one
// reused across runs (pages already mapped: the lower bound).
bool ReadTableOnce(char* table) {
    int fd = ::open(files.large.c_str(), O_RDONLY);
    char header[12];
    bool ok = fd >= 0 && ::read(fd, header, 12) == 12 &&
              ::pread(fd, table, files.largeTableBytes, static_cast<off_t>(files.largeTableOffset)) ==
                  static_cast<ssize_t>(files.largeTableBytes);
    if (fd >= 0) ::close(fd);
    return ok;
}

void ReadLargeTable(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<char[]> table(new char[files.largeTableBytes]);
        if (!ReadTableOnce(table.get())) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(table.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.largeTableBytes));
}

void ReadLargeTableWarm(benchmark::State& state) {
    std::vector<char> table(files.largeTableBytes);
    for (auto _ : state) {
        if (!ReadTableOnce(table.data())) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(table.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.largeTableBytes));
}

// Keeps every run's seconds per iteration for the comparison table printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

struct MemoryFigure {
    std::size_t peakOverBaseline = 0;
    uint64_t largestVoxel = 0;
};

// Loads every voxel once, holding one at a time, and measures the heap's peak against the
// largest voxel's own size. Runs before the benchmarks so that their buffers do not hide it.
MemoryFigure MeasureLoadMemory() {
    MemoryFigure figure;
    VoxelMeshFile reader;
    if (!reader.Open(files.sample.c_str())) return figure;
    benchmem::ResetPeak();
    const std::size_t baseline = benchmem::LiveBytes();
    for (int i = 0; i < reader.GetNumVoxels(); ++i) {
        uint64_t loaded = 0;
        MeshVoxel* voxel = reader.GetVoxel(i, &loaded);
        figure.largestVoxel = std::max(figure.largestVoxel, loaded);
        reader.ReleaseVoxel(voxel);
    }
    figure.peakOverBaseline = benchmem::PeakBytes() - baseline;
    reader.Close();
    return figure;
}

bool MakeFiles() {
    files.dir = (std::filesystem::temp_directory_path() / ("meshfile-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(files.dir);
    files.sample = files.dir + "/sample.vrmesh";
    files.large = files.dir + "/large.vrmesh";
    files.saved = files.dir + "/saved.vrmesh";
    std::string error;
    // 100 voxels of 40,000 faces on a 25 x 800 grid: 2,080,000 vertices and 4,000,000 faces.
    const sample::SampleOptions sample = SampleOptionsFor(100, 40000, 4);
    if (!sample::WriteSampleMesh(files.sample.c_str(), sample, &error) ||
        !sample::WriteSampleMesh(files.large.c_str(), SampleOptionsFor(100000, 2, 1), &error)) {
        std::fprintf(stderr, "meshfile_bench: cannot write the samples: %s\n", error.c_str());
        return false;
    }
    files.sampleSize = std::filesystem::file_size(files.sample);
    VoxelMeshFile large;
    if (!large.Open(files.large.c_str())) return false;
    files.largeTableOffset = large.GetTableOffset();
    files.largeTableBytes = 4 + 36 * static_cast<uint64_t>(large.GetNumVoxels());
    large.Close();
    sample::SampleLayout layout = sample::ComputeSampleLayout(sample);
    files.sampleVoxels = layout.totalVoxels();
    std::printf("sample: %s, %llu bytes, %d voxels, %llu vertices, %llu faces\n", files.sample.c_str(),
                static_cast<unsigned long long>(files.sampleSize), files.sampleVoxels,
                static_cast<unsigned long long>(layout.verticesPerVoxel) * layout.geometryVoxels,
                static_cast<unsigned long long>(layout.facesPerVoxel) * layout.geometryVoxels);
    std::printf("large: %s, 100000 voxels, table %llu bytes at %llu\n", files.large.c_str(),
                static_cast<unsigned long long>(files.largeTableBytes),
                static_cast<unsigned long long>(files.largeTableOffset));
    return true;
}

void PrintComparison(const std::map<std::string, double>& s, const MemoryFigure& memory) {
    auto get = [&](const char* name) {
        auto found = s.find(name);
        return found == s.end() ? 0.0 : found->second;
    };
    const double read = get("PlainRead"), copy = get("Memcpy"), write = get("PlainWrite");
    const double mb = static_cast<double>(files.sampleSize) / 1e6;
    std::printf("\ncomparison (sample of %.1f MB; times per run)\n", mb);
    std::printf("  %-20s %10s %10s %12s %12s %12s\n", "", "ms", "MB/s", "x read", "x memcpy", "x write");
    for (const char* name :
         {"PlainRead", "Memcpy", "PlainWrite", "LoadEveryVoxel", "SaveToFile", "SaveIncrementally"}) {
        double t = get(name);
        if (t <= 0) continue;
        std::printf("  %-20s %10.2f %10.0f %12.2f %12.2f %12.2f\n", name, t * 1e3, mb / t, read > 0 ? t / read : 0,
                    copy > 0 ? t / copy : 0, write > 0 ? t / write : 0);
    }
    std::printf("  %-20s %10.3f ms (header and table of %d voxels only)\n", "OpenSample", get("OpenSample") * 1e3,
                files.sampleVoxels);
    const double open = get("OpenLarge"), table = get("ReadLargeTable"), warm = get("ReadLargeTableWarm");
    std::printf(
        "  %-20s %10.3f ms; plain read of its %llu table bytes %.3f ms (x %.2f), into a reused buffer %.3f ms (x %.2f)\n",
        "OpenLarge", open * 1e3, static_cast<unsigned long long>(files.largeTableBytes), table * 1e3,
        table > 0 ? open / table : 0, warm * 1e3, warm > 0 ? open / warm : 0);
    const double loadRatio = read > 0 ? get("LoadEveryVoxel") / read : 0;
    const double openRatio = table > 0 ? open / table : 0;
    const double memoryRatio =
        memory.largestVoxel ? static_cast<double>(memory.peakOverBaseline) / static_cast<double>(memory.largestVoxel)
                            : 0;
    std::printf("\ntargets\n");
    std::printf("  load every voxel <= 1.5 x plain read:      %.2f  %s\n", loadRatio,
                loadRatio <= 1.5 ? "met" : "MISSED");
    std::printf("  open 100,000 voxels <= 3 x table read:     %.2f  %s\n", openRatio,
                openRatio <= 3.0 ? "met" : "MISSED");
    std::printf("  heap peak while loading: %zu bytes over the open reader; largest voxel %llu bytes: x %.2f  %s\n",
                memory.peakOverBaseline, static_cast<unsigned long long>(memory.largestVoxel), memoryRatio,
                memoryRatio <= 1.05 ? "met (one voxel)" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!MakeFiles()) return 1;
    const MemoryFigure memory = MeasureLoadMemory();
    files.sampleBytes.resize(files.sampleSize);
    if (!ReadWhole(files.sample, files.sampleBytes.data(), files.sampleSize)) return 1;
    memoryMesh = std::make_unique<MemoryMesh>(SampleOptionsFor(100, 40000, 4));

    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("PlainRead", PlainRead)->Unit(ms);
    benchmark::RegisterBenchmark("Memcpy", Memcpy)->Unit(ms);
    benchmark::RegisterBenchmark("PlainWrite", PlainWrite)->Unit(ms);
    benchmark::RegisterBenchmark("OpenSample", OpenSample)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("LoadEveryVoxel", LoadEveryVoxel)->Unit(ms);
    benchmark::RegisterBenchmark("SaveToFile", SaveToFile)->Unit(ms);
    benchmark::RegisterBenchmark("SaveIncrementally", SaveIncrementally)->Unit(ms);
    benchmark::RegisterBenchmark("OpenLarge", OpenLarge)->Unit(ms);
    benchmark::RegisterBenchmark("ReadLargeTable", ReadLargeTable)->Unit(ms);
    benchmark::RegisterBenchmark("ReadLargeTableWarm", ReadLargeTableWarm)->Unit(ms);

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintComparison(reporter.seconds, memory);
    memoryMesh.reset();
    std::error_code ec;
    std::filesystem::remove_all(files.dir, ec);
    benchmark::Shutdown();
    return 0;
}
