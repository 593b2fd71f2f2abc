// Formats a recorded message box as one line of standard error.
#include "MessageBoxLine.h"

#include <string_view>

namespace maxhost {
namespace {

void AppendOneLine(std::string& out, std::string_view t) {
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\r') {
            if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
            out += "\\n";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
}

}  // namespace

std::string FormatMessageBoxLine(const char* title, const char* text) {
    std::string line = "[";
    AppendOneLine(line, title ? title : "Error");
    line += "] ";
    AppendOneLine(line, text ? text : "");
    return line;
}

}  // namespace maxhost
