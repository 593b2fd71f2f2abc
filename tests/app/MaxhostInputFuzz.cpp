// Fuzz target: arbitrary listener input and arbitrary argument lists. The listener gathering
// must keep every byte it was given and end in a clean state; the parser must answer anything
// with a run, a help or a usage error that says what is wrong.
#include "CommandLine.h"
#include "ListenerInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    maxhost::ListenerInput input;
    std::string fed, taken;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!fed.empty()) fed += '\n';
        fed.append(line);
        if (input.AddLine(line)) {
            if (!taken.empty()) taken += '\n';
            taken += input.Take();
            if (input.Pending()) std::abort();
        }
        start = end + 1;
    }
    if (input.Pending()) {
        if (!taken.empty()) taken += '\n';
        taken += input.Take();
    }
    // Empty pieces join without a separator of their own, so compare without the line ends.
    auto strip = [](std::string s) {
        std::erase(s, '\n');
        return s;
    };
    if (strip(fed) != strip(taken)) std::abort();

    std::vector<std::string> args;
    start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string_view::npos) end = text.size();
        args.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    maxhost::ParseResult r = maxhost::ParseCommandLine(args);
    if (r.status == maxhost::ParseResult::Status::UsageError && r.error.empty()) std::abort();
    if (r.status == maxhost::ParseResult::Status::Run) {
        // Every script is one of the arguments, taken once, in order.
        if (r.options.scripts.size() > args.size()) std::abort();
        size_t next = 0;
        for (const maxhost::ScriptItem& item : r.options.scripts) {
            while (next < args.size() && args[next] != item.value) ++next;
            if (next == args.size()) std::abort();
            ++next;
        }
    }
    return 0;
}
