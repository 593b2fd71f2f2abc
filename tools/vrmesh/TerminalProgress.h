// A one-line progress display on standard error, shown only when it is a terminal.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "convert/TriangleMesh.h"

namespace vrmesh {

class TerminalProgress : public convert::Progress {
public:
    // Shows nothing unless `err` is the process's standard error, that is a terminal, and not quiet.
    TerminalProgress(std::ostream& err, bool quiet);
    // Clears the line.
    ~TerminalProgress() override;
    // Clears the line and shows nothing more: called before the command's report or error, which
    // would otherwise follow the progress on its line.
    void Finish();
    void Report(const char* stage, uint64_t done, uint64_t total) override;

private:
    std::ostream& err;
    bool enabled;
    bool shown = false;
    std::chrono::steady_clock::time_point start, last;
};

}  // namespace vrmesh
