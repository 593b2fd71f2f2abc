// Peak memory of opening one scene file, against the file's size:
//   scene_memory_driver MODE [MB]    MODE: empty-lines | mesh | lying-counts | nodes (default 256 MB)
// writes a file of that kind and size, opens it with LoadSceneFile, and prints the peak
// resident set (getrusage) before and after, and the growth as a multiple of the file size.
// Exits 1 when the growth is past the mode's bound, so it is a check as well as a figure.
// Run each mode in its own process (the peak only grows).
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "maxsdk.h"
#include "SceneFile.h"

namespace {

// The resident set now, from /proc (what the opened scene holds, once the reader is gone).
double CurrentMiB() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Writes about `bytes` of the mode's text, a line at a time, holding nothing.
void WriteFile(const std::string& path, const std::string& mode, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string head = "korvane-scene 1\n";
    out << head;
    std::size_t written = head.size();
    auto fill = [&](const char* line) {
        const std::size_t n = std::strlen(line);
        while (written + n <= bytes) {
            out.write(line, static_cast<std::streamsize>(n));
            written += n;
        }
    };
    if (mode == "empty-lines") {
        fill("\n");
    } else if (mode == "nodes") {
        for (long id = 1; written + 24 <= bytes; ++id) {
            const std::string block = "node " + std::to_string(id) + "\nend\n";
            out << block;
            written += block.size();
        }
    } else {
        // One mesh: as many shortest vertex lines as fit in half, faces in the rest. lying-counts
        // claims that many vertices but follows with lines that are none.
        const std::size_t verts = (bytes / 2 - 64) / 8, faces = (bytes / 2 - 64) / 12;
        const std::string meshHead = "node 1\nobject Editable_mesh\nverts " + std::to_string(verts) + "\n";
        out << meshHead;
        written += meshHead.size();
        if (mode == "lying-counts") {
            fill("x x x x\n");
            return;
        }
        for (std::size_t i = 0; i < verts; ++i) out << "v 0 0 0\n";
        out << "faces " << faces << "\n";
        for (std::size_t i = 0; i < faces; ++i) out << "f 0 0 0 0 0\n";
        out << "end\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "empty-lines";
    const double mb = argc > 2 ? std::atof(argv[2]) : 256.0;
    // Growth allowed, as a multiple of the file: the text itself, plus what the scene holds.
    struct Bound {
        const char* mode;
        double multiple;
        bool opens;
    };
    const Bound bounds[] = {
        {"empty-lines", 1.3, true}, {"mesh", 4.5, true}, {"lying-counts", 4.5, false}, {"nodes", 20, true}};
    double bound = -1;
    bool opens = true;
    for (const Bound& b : bounds)
        if (mode == b.mode) bound = b.multiple, opens = b.opens;
    if (bound < 0 || mb <= 0) {
        std::fprintf(stderr, "usage: scene_memory_driver empty-lines|mesh|lying-counts|nodes [MB]\n");
        return 2;
    }
    const std::string path = "/tmp/scene_memory_driver." + mode + ".scene";
    WriteFile(path, mode, static_cast<std::size_t>(mb * 1024 * 1024) - 1);
    std::ifstream probe(path, std::ios::binary | std::ios::ate);
    const double fileMiB = double(probe.tellg()) / (1024.0 * 1024.0);

    const double before = PeakMiB();
    std::string error;
    const bool opened = maxsdk::LoadSceneFile(path, nullptr, &error);
    const double after = PeakMiB();
    const double held = CurrentMiB();
    std::remove(path.c_str());
    const double growth = (after - before) / fileMiB;
    std::printf(
        "%-13s file %.1f MiB  %s  peak RSS %.1f -> %.1f MiB  growth %.2f x the file (bound %.1f), "
        "%.1f MiB held after\n",
        mode.c_str(), fileMiB, opened ? "opened" : "refused", before, after, growth, bound, held);
    if (!opened) std::printf("  %s\n", error.c_str());
    if (opened != opens) return 1;
    return growth <= bound + 16.0 / fileMiB ? 0 : 1;  // 16 MiB of slack for the allocator
}
