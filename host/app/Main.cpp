// maxhost: the stand-in 3ds Max host program.
#include "CommandLine.h"
#include "HostSession.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    maxhost::ParseResult parsed = maxhost::ParseCommandLine(args);
    switch (parsed.status) {
    case maxhost::ParseResult::Status::Help: std::cout << maxhost::HelpText(); return 0;
    case maxhost::ParseResult::Status::Version: std::cout << maxhost::VersionText(); return 0;
    case maxhost::ParseResult::Status::UsageError:
        std::cerr << "maxhost: " << parsed.error << "\n" << maxhost::UsageLine() << "\n";
        return 2;
    case maxhost::ParseResult::Status::Run: break;
    }
    return maxhost::RunHost(parsed.options, std::cin, std::cout, std::cerr);
}
