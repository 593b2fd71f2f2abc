// Option parsing for every vrmesh command on CLI11: flags, counts, texts and positional arguments.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vrmesh {

// One command's command line. Options are declared on it bound to the caller's variables, then
// Parse reads the words after the command's name. Options may come anywhere, as "--name value"
// or "--name=value"; "--" ends them. Usage errors are written as "vrmesh: what" followed by the
// command's usage line.
class CommandParser {
public:
    CommandParser(std::string command, std::string usage);

    CLI::App& App() { return app; }
    // A switch: given or not, "--name=value" is refused.
    CLI::Option* Flag(const std::string& names, bool* target, const std::string& help = {});
    // A decimal count from `min` to `max`.
    CLI::Option* Count(const std::string& names, long long* target, long long min, long long max,
                       const std::string& help = {});
    CLI::Option* Count(const std::string& names, int* target, long long min, long long max,
                       const std::string& help = {});
    CLI::Option* Count(const std::string& names, uint32_t* target, long long min, long long max,
                       const std::string& help = {});
    // A word from `choices`.
    CLI::Option* Choice(const std::string& names, std::string* target, const std::vector<std::string>& choices,
                        const std::string& help = {});
    CLI::Option* Text(const std::string& names, std::string* target, const std::string& help = {});

    // Parses args[1..] (args[0] is the command's name). Returns true, or writes the usage error
    // and returns false.
    bool Parse(const std::vector<std::string>& args, std::ostream& err);

    const std::vector<std::string>& Positional() const { return positional; }
    // Whether the option (by any of its names, e.g. "--force") was on the command line.
    bool Given(const std::string& name) const;
    // Writes "vrmesh: what" and the usage line; returns the usage exit status.
    int Usage(std::ostream& err, const std::string& what) const;

private:
    std::string command;
    std::string usage;
    CLI::App app;
    std::vector<std::string> positional;
};

}  // namespace vrmesh
