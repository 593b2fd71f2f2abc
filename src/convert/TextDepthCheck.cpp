// The depth of text formats whose readers recurse per level: braces (DirectX as text, BVH,
// OpenGEX), STEP's parentheses (IFC) and AC3D's "kids" counts.
#include "convert/SourceChecks.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace convert::source_check {

// Braces outside strings and comments ("//" and "#" to the line's end, as .x and OpenGEX have).
bool CheckBraceDepth(const std::string& path, std::string* error) {
    std::size_t depth = 0;
    bool quoted = false, escaped = false, comment = false, stopped = false;
    char previous = 0;
    ReadInPieces(path, [&](const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (comment) {
                comment = c != '\n';
            } else if (quoted) {
                if (escaped) escaped = false;
                else if (c == '\\') escaped = true;
                else if (c == '"') quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else if (c == '#' || (c == '/' && previous == '/')) {
                comment = true;
            } else if (c == '{' && ++depth > kMaxMarkupDepth) {
                *error = TooDeep("blocks");
                stopped = true;
                return false;
            } else if (c == '}' && depth > 0) {
                --depth;
            }
            previous = c;
        }
        return true;
    });
    return !stopped;
}

// STEP (IFC): parentheses outside strings ('...', a quote doubled inside) and /* */ comments.
bool CheckStepDepth(const std::string& path, std::string* error) {
    std::size_t depth = 0;
    bool quoted = false, comment = false, stopped = false;
    char previous = 0;
    ReadInPieces(path, [&](const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (comment) {
                if (c == '/' && previous == '*') comment = false, previous = 0;
                else previous = c;
                continue;
            }
            if (c == '\'') quoted = !quoted;
            else if (quoted) {
            } else if (c == '*' && previous == '/') {
                comment = true;
            } else if (c == '(' && ++depth > kMaxMarkupDepth) {
                *error = TooDeep("lists");
                stopped = true;
                return false;
            } else if (c == ')' && depth > 0) {
                --depth;
            }
            previous = c;
        }
        return true;
    });
    return !stopped;
}

// AC3D: each OBJECT's "kids N" says how many objects follow as its children.
bool CheckAc3dDepth(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned long long> open;  // children still to come, per open object
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "OBJECT") {
            if (!open.empty() && open.back() > 0) --open.back();
        } else if (keyword == "kids") {
            unsigned long long kids = 0;
            words >> kids;
            if (kids > 0) {
                open.push_back(kids);
                if (open.size() > kMaxMarkupDepth) {
                    *error = TooDeep("objects");
                    return false;
                }
            }
            while (!open.empty() && open.back() == 0 && kids == 0) open.pop_back();
        }
    }
    return true;
}

}  // namespace convert::source_check
