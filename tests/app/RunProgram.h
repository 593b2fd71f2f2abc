// Runs a program with arguments and standard input, and captures its exit status and output.
#pragma once

#include <string>
#include <vector>

namespace maxhost_test {

struct ProgramResult {
    int exitCode = -1;
    std::string out;    // standard output, CR LF turned into LF
    std::string err;    // standard error, likewise
    std::string error;  // set when the program could not be run at all
};

// `workDir` is the working directory of the program and holds the capture files.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& stdinText,
                         const std::string& workDir);

}  // namespace maxhost_test
