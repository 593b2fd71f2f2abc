// TerminalProgress: after half a second, at most ten updates a second, then cleared.
#include "vrmesh/TerminalProgress.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace vrmesh {

TerminalProgress::TerminalProgress(std::ostream& stream, bool quiet)
    : err(stream), enabled(!quiet && &stream == &std::cerr && isatty(STDERR_FILENO)),
      start(std::chrono::steady_clock::now()), last(start) {}

TerminalProgress::~TerminalProgress() { Finish(); }

void TerminalProgress::Finish() {
    if (shown) err << "\r\033[K" << std::flush;
    shown = false;
    enabled = false;
}

void TerminalProgress::Report(const char* stage, uint64_t done, uint64_t total) {
    if (!enabled) return;
    auto now = std::chrono::steady_clock::now();
    // Quick runs show nothing; long ones refresh the line now and then.
    if (now - start < std::chrono::milliseconds(500) || (shown && now - last < std::chrono::milliseconds(100))) return;
    last = now;
    shown = true;
    char line[160];
    int percent = total ? static_cast<int>(done * 100 / total) : 0;
    std::snprintf(line, sizeof line, "\rvrmesh: %s %3d%%", stage, percent);
    err << line << "\033[K" << std::flush;
}

}  // namespace vrmesh
