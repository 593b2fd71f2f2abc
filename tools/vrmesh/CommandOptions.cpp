// The one option parser of the vrmesh commands.
#include "CommandOptions.h"

#include <charconv>

#include "Cli.h"

namespace vrmesh {

// Sorts the words after args[0] into positionals, flags and counts in one pass; args[0] serves
// only to name the command in errors. Results are stored as they are found, so after a false
// return `out` may be partly filled.
bool ParseCommandLine(const std::vector<std::string>& args, const std::set<std::string>& flagNames,
                      const std::set<std::string>& countNames, long long minCount, long long maxCount,
                      const char* usage, CommandLine* out, std::ostream& err) {
    auto fail = [&](const std::string& what) {
        err << "vrmesh: " << what << "\n" << usage << "\n";
        return false;
    };
    bool onlyPositional = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty word count as positional.
        if (onlyPositional || arg.size() < 2 || arg[0] != '-') {
            out->positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        if (auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq), value = arg.substr(eq + 1), hasValue = true;
        }
        // A flag given with "=value" falls through and is reported as unknown.
        if (flagNames.count(name) && !hasValue) {
            out->flags.insert(name);
            continue;
        }
        if (!countNames.count(name)) return fail("unknown option '" + arg + "' for " + args[0]);
        if (!hasValue) {
            if (i + 1 >= args.size()) return fail(name + " needs a value");
            // The next word is taken even if it starts with a dash, so "--voxels -3" fails on the
            // range.
            value = args[++i];
        }
        long long number = 0;
        const char* end = value.data() + value.size();
        auto result = std::from_chars(value.data(), end, number);
        // Comparing with the end rejects trailing text: for "12x" parsing stops at the x.
        if (value.empty() || value.size() > 12 || result.ec != std::errc() || result.ptr != end || number < minCount ||
            number > maxCount)
            return fail(name + ": '" + value + "' is not a count from " + std::to_string(minCount) + " to " +
                        std::to_string(maxCount));
        // When an option is repeated, the last value wins.
        out->counts[name] = number;
    }
    return true;
}

}  // namespace vrmesh
