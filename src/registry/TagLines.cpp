// TagLines: a user-property buffer rebuilt line by line, dropping the lines of one tag.
#include "registry/TagLines.h"

#include "registry/KeyText.h"

namespace KRV {

std::string RemoveTagLines(std::string_view text, std::string_view tagName) {
    std::string out;
    out.reserve(text.size() + 1);
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsCSpace(text[pos])) ++pos;
        if (pos == text.size()) break;  // only white space was left
        const std::size_t wordStart = pos;
        while (pos < text.size() && !IsCSpace(text[pos])) ++pos;
        const std::string_view word = text.substr(wordStart, pos - wordStart);
        std::size_t lineEnd = text.find('\n', pos);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        const std::string_view rest = text.substr(pos, lineEnd - pos);
        pos = lineEnd < text.size() ? lineEnd + 1 : lineEnd;
        if (word == tagName) continue;
        out += word;
        out += rest;
        out += '\n';
    }
    return out;
}

}  // namespace KRV
