// The one option parser of the vrmesh commands, on CLI11, with vrmesh's own messages.
#include "vrmesh/CommandOptions.h"

#include <algorithm>
#include <charconv>

#include "vrmesh/Cli.h"

namespace vrmesh {
namespace {

// Decimal digits only (a sign only for a negative minimum), at most 12 of them, within range.
CLI::Validator CountCheck(long long min, long long max) {
    // CLI11 takes an empty result as valid and other text as the error message, which Parse
    // catches and prints. The limits are captured by value because the validator outlives this
    // call.
    return CLI::Validator(
        [min, max](std::string& value) -> std::string {
            long long number = 0;
            const char* end = value.data() + value.size();
            // from_chars takes no leading space or plus sign and stops at the first character that
            // is no digit. "12k" leaves the pointer short of the end and is refused. The length
            // test refuses "0000000000005", 13 characters, although its value is 5.
            auto result = std::from_chars(value.data(), end, number);
            if (value.empty() || value.size() > 12 || result.ec != std::errc() || result.ptr != end || number < min ||
                number > max)
                return "'" + value + "' is not a count from " + std::to_string(min) + " to " + std::to_string(max);
            return {};
        },
        "COUNT");
}

// The check sees the text before CLI11 converts it to T, so the limits passed in must themselves
// fit T to keep the conversion from overflowing.
template <typename T>
CLI::Option* AddCount(CLI::App& app, const std::string& names, T* target, long long min, long long max,
                      const std::string& help) {
    return app.add_option(names, *target, help)->check(CountCheck(min, max));
}

}  // namespace

// The parameter has already been moved from when app is built, so app takes its name from the
// member; this needs command declared before app in the class.
CommandParser::CommandParser(std::string command, std::string usage)
    : command(std::move(command)), usage(std::move(usage)), app(this->command) {
    // Drops CLI11's built-in help option; RunVrmesh has answered --help before any parser is
    // built.
    app.set_help_flag();
    // Unknown options are collected instead of thrown, so Parse can word the error itself.
    app.allow_extras();
    // The defaults apply to options added afterwards, so this has to precede them. With "--jobs 2
    // --jobs 4" the 4 counts.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("files", positional)->expected(0, -1);
}

CLI::Option* CommandParser::Flag(const std::string& names, bool* target, const std::string& help) {
    return app.add_flag(names, *target, help)->disable_flag_override();
}

CLI::Option* CommandParser::Count(const std::string& names, long long* target, long long min, long long max,
                                  const std::string& help) {
    return AddCount(app, names, target, min, max, help);
}
CLI::Option* CommandParser::Count(const std::string& names, int* target, long long min, long long max,
                                  const std::string& help) {
    return AddCount(app, names, target, min, max, help);
}
CLI::Option* CommandParser::Count(const std::string& names, uint32_t* target, long long min, long long max,
                                  const std::string& help) {
    return AddCount(app, names, target, min, max, help);
}

CLI::Option* CommandParser::Choice(const std::string& names, std::string* target,
                                   const std::vector<std::string>& choices, const std::string& help) {
    // The list and the choices are copied into the check, since callers pass temporary lists. The
    // comparison is exact: "OBJ" does not match "obj".
    std::string list;
    for (const std::string& c : choices) list += (list.empty() ? "" : ", ") + c;
    return app.add_option(names, *target, help)
        ->check(CLI::Validator(
            [choices, list](std::string& value) -> std::string {
                if (std::find(choices.begin(), choices.end(), value) != choices.end()) return {};
                return "'" + value + "' is not one of " + list;
            },
            "CHOICE"));
}

CLI::Option* CommandParser::Text(const std::string& names, std::string* target, const std::string& help) {
    return app.add_option(names, *target, help);
}

int CommandParser::Usage(std::ostream& err, const std::string& what) const {
    err << "vrmesh: " << what << "\n" << usage << "\n";
    return kExitUsage;
}

// Tells an option that was typed from one left at its default, even when both have the same value.
// A name that was never declared gives false.
bool CommandParser::Given(const std::string& name) const {
    const CLI::Option* option = app.get_option_no_throw(name);
    return option && option->count() > 0;
}

bool CommandParser::Parse(const std::vector<std::string>& args, std::ostream& err) {
    // A switch takes no value: "--json=1" is no spelling of it.
    for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
        const std::string& arg = args[i];
        const auto eq = arg.find('=');
        if (arg.rfind("--", 0) != 0 || eq == std::string::npos) continue;
        const CLI::Option* option = app.get_option_no_throw(arg.substr(0, eq));
        // Zero expected values marks a switch. "--json=1" is refused here, while "--scale=2" goes
        // on to CLI11.
        if (option && option->get_items_expected_max() == 0) {
            Usage(err, "unknown option '" + arg + "' for " + command);
            return false;
        }
    }
    // CLI11 reads a vector of words from its back, so they go in reversed and without the
    // command's name: "info a b" becomes "b", "a".
    std::vector<std::string> reversed(args.rbegin(), args.rend() - (args.empty() ? 0 : 1));
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        // The only mismatch our options allow: a value missing at the end of the line.
        std::string what = e.what();
        const auto colon = what.find(':');
        // Keeps the part before the colon, the option's name, giving a message such as "--ext
        // needs a value".
        Usage(err, colon == std::string::npos ? what : what.substr(0, colon) + " needs a value");
        return false;
    } catch (const CLI::ParseError& e) {
        // Takes the remaining parse errors, such as a count out of range. ArgumentMismatch derives
        // from ParseError, so its handler has to stand first.
        Usage(err, e.what());
        return false;
    }
    // What no option took; CLI11 keeps the "--" that ends the options among them too.
    for (const std::string& extra : app.remaining()) {
        if (extra == "--") continue;
        Usage(err, "unknown option '" + extra + "' for " + command);
        return false;
    }
    return true;
}

}  // namespace vrmesh
