// `vrmesh convert` over folders and several files: every job in a process of its own, as many at
// once as cores and memory allow, interruptible, with a progress line, JSON lines and a summary.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "batch/Batch.h"

namespace vrmesh {

struct BatchRequest {
    std::vector<std::string> sources;
    std::string destination;
    batch::BatchOptions options;
    unsigned jobs = 0;     // conversions at once; 0: the machine's cores
    unsigned threads = 0;  // each conversion's own threads; 0: the cores shared among the running ones
    bool json = false, quiet = false, sheet = false;
    uint64_t memoryBudget = 0;  // 0: what the machine has available when the run starts
};

int RunBatch(const BatchRequest& request, std::ostream& out, std::ostream& err);

// How many of the waiting jobs start now: in order, while fewer than `slots` run and their
// estimates fit into `budget` beside the running ones; a job bigger than the whole budget
// starts only when nothing else runs.
std::size_t JobsToStart(const std::vector<uint64_t>& waiting, std::size_t running, uint64_t runningMemory,
                        unsigned slots, uint64_t budget);

}  // namespace vrmesh
