// Runs vrmesh's commands in-process and keeps what they wrote.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "vrmesh/Cli.h"

struct VrmeshRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline VrmeshRun RunTool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    VrmeshRun run;
    run.status = vrmesh::RunVrmesh(args, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}
