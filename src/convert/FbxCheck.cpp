// FBX, ASCII and binary: the nesting of the records and the models' graph by their connections.
#include "convert/SourceChecks.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace convert::source_check {
namespace {

// FBX: what the records say of the models' graph, as Assimp builds its nodes from it: a model
// under each object it is connected to ("OO") that is a model or the root (0).
struct FbxGraph {
    std::unordered_set<uint64_t> models;
    std::vector<std::pair<uint64_t, uint64_t>> links;  // child, parent

    bool Check(std::string* error) const {
        std::unordered_map<uint64_t, std::size_t> index{{0, 0}};
        std::vector<uint64_t> ids{0};
        for (uint64_t id : models)
            if (index.emplace(id, ids.size()).second) ids.push_back(id);
        std::vector<std::vector<std::size_t>> children(ids.size());
        for (const auto& [child, parent] : links) {
            if (child == 0 || !models.count(child) || (parent != 0 && !models.count(parent))) continue;
            children[index.at(parent)].push_back(index.at(child));
        }
        return CheckNodeGraph(
            children, {0}, [&](std::size_t n) { return std::to_string(ids[n]); }, "model", error);
    }
};

// An id as the reader parses one: a decimal of 64 bits, unsigned.
bool ParseId(const std::string& text, uint64_t* id) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
    if (errno) return false;
    *id = n;
    return true;
}

// ASCII FBX: records `Key: value, ... { ... }`, ';' comments, quoted strings; the braces' depth
// and the Objects' Model ids and the Connections' C records.
bool CheckFbxText(const std::string& path, FbxGraph* graph, std::string* error) {
    enum State { kSpace, kComment, kString, kWord } state = kSpace;
    std::vector<std::string> keys;  // the records whose braces are open
    std::string key, token;         // the latest record's key; the token being read
    std::vector<std::string> values;
    bool stopped = false;
    auto finishRecord = [&] {
        if (keys.size() == 1 && keys[0] == "Objects" && key == "Model" && !values.empty()) {
            uint64_t id;
            if (ParseId(values[0], &id)) graph->models.insert(id);
        } else if (keys.size() == 1 && keys[0] == "Connections" && key == "C" && values.size() >= 3 &&
                   values[0] == "OO") {
            uint64_t child, parent;
            if (ParseId(values[1], &child) && ParseId(values[2], &parent)) graph->links.push_back({child, parent});
        }
        key.clear();
        values.clear();
    };
    auto value = [&](const std::string& v) {
        if (values.size() < 3) values.push_back(v);
    };
    auto endWord = [&] {
        if (!token.empty()) value(token);
        token.clear();
    };
    auto step = [&](char c) {
        for (;;) {
            switch (state) {
            case kSpace:
                if (c == ';') state = kComment;
                else if (c == '"') state = kString, token.clear();
                else if (c == '{') {
                    if (keys.size() >= kMaxMarkupDepth) {
                        *error = "its records nest deeper than " + std::to_string(kMaxMarkupDepth) + " levels";
                        stopped = true;
                        return;
                    }
                    const std::string opened = key;
                    finishRecord();
                    keys.push_back(opened);
                } else if (c == '}') {
                    finishRecord();
                    if (!keys.empty()) keys.pop_back();
                } else if (c != ',' && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                    state = kWord, token = c;
                }
                return;
            case kComment:
                if (c == '\n') state = kSpace;
                return;
            case kString:
                if (c == '"') state = kSpace, value(token), token.clear();
                else if (token.size() < 64) token += c;
                return;
            case kWord:
                if (c == ':') {
                    finishRecord();
                    key = token;
                    token.clear();
                    state = kSpace;
                    return;
                }
                if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}' || c == ';' ||
                    c == '"') {
                    endWord();
                    state = kSpace;
                    continue;  // the same character, outside the word
                }
                if (token.size() < 64) token += c;
                return;
            }
        }
    };
    if (!ReadInPieces(path, [&](const char* data, std::size_t size) {
            for (std::size_t i = 0; i < size && !stopped; ++i) step(data[i]);
            return !stopped;
        }))
        return true;  // the reader says why
    return !stopped;
}

// Reads a file at any offset through a window of 64 KB, for walks that mostly go forward.
class WindowReader {
public:
    explicit WindowReader(const std::string& path) : in(path, std::ios::binary) {
        if (in) {
            in.seekg(0, std::ios::end);
            size = static_cast<uint64_t>(in.tellg());
        }
    }
    bool ok() const { return static_cast<bool>(in); }
    uint64_t Size() const { return size; }
    // `count` bytes at `offset` (at most the window), false past the end.
    bool Read(uint64_t offset, std::size_t count, unsigned char* out) {
        if (offset > size || count > size - offset || count > kWindow) return false;
        if (offset < start || offset + count > start + window.size()) {
            window.resize(static_cast<std::size_t>(std::min<uint64_t>(kWindow, size - offset)));
            in.clear();
            in.seekg(static_cast<std::streamoff>(offset));
            if (!in.read(reinterpret_cast<char*>(window.data()), static_cast<std::streamsize>(window.size())))
                return false;
            start = offset;
        }
        std::memcpy(out, window.data() + (offset - start), count);
        return true;
    }

private:
    static constexpr std::size_t kWindow = 1 << 16;
    std::ifstream in;
    uint64_t size = 0, start = 0;
    std::vector<unsigned char> window;
};

uint64_t LittleEndian(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes; i-- > 0;) v = v << 8 | p[i];
    return v;
}

// Binary FBX: each record's header (its end, property count and length, name) within its
// parent's bounds, the nesting of records, and the Objects' Model ids and Connections' C
// records. A record that does not fit ends the walk: the reader says what is wrong there.
bool CheckFbxBinary(const std::string& path, FbxGraph* graph, std::string* error) {
    WindowReader file(path);
    unsigned char head[27];
    if (!file.ok() || !file.Read(0, sizeof head, head)) return true;
    const bool wide = LittleEndian(head + 23, 4) >= 7500;
    const std::size_t headerSize = wide ? 25 : 13, word = wide ? 8 : 4;
    struct Level {
        uint64_t end;
        std::string name;  // of a top-level record
    };
    std::vector<Level> open;
    uint64_t at = sizeof head;
    for (;;) {
        const uint64_t limit = open.empty() ? file.Size() : open.back().end;
        if (!open.empty() && at >= limit) {  // a nested list may end without its null record
            at = open.back().end;
            open.pop_back();
            continue;
        }
        unsigned char header[25 + 255];
        if (!file.Read(at, headerSize, header)) return true;
        const uint64_t end = LittleEndian(header, static_cast<int>(word)),
                       properties = LittleEndian(header + 2 * word, static_cast<int>(word));
        const unsigned nameLength = header[3 * word];
        if (end == 0) {  // the null record that ends a list
            if (open.empty()) return true;
            at = open.back().end;
            open.pop_back();
            continue;
        }
        const uint64_t body = at + headerSize + nameLength;
        if (end > limit || body > end || properties > end - body) return true;
        if (!file.Read(at + headerSize, nameLength, header + headerSize)) return true;
        const std::string name(reinterpret_cast<const char*>(header) + headerSize, nameLength);
        if (open.size() == 1 && (open[0].name == "Objects" || open[0].name == "Connections")) {
            unsigned char p[40] = {};
            const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(properties, sizeof p));
            if (file.Read(body, count, p)) {
                if (open[0].name == "Objects" && name == "Model" && count >= 9 && p[0] == 'L') {
                    graph->models.insert(LittleEndian(p + 1, 8));
                } else if (open[0].name == "Connections" && name == "C" && count >= 25 && p[0] == 'S' &&
                           LittleEndian(p + 1, 4) == 2 && p[5] == 'O' && p[6] == 'O' && p[7] == 'L' && p[16] == 'L') {
                    graph->links.push_back({LittleEndian(p + 8, 8), LittleEndian(p + 17, 8)});
                }
            }
        }
        const uint64_t nested = body + properties;
        if (nested < end) {
            if (open.size() >= kMaxMarkupDepth) {
                *error = "its records nest deeper than " + std::to_string(kMaxMarkupDepth) + " levels";
                return false;
            }
            open.push_back({end, open.empty() ? name : std::string()});
            at = nested;
        } else {
            at = end;
        }
    }
}

}  // namespace

bool CheckFbx(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    char magic[18] = {};
    in.read(magic, sizeof magic);
    const bool binary = in.gcount() == sizeof magic && std::memcmp(magic, "Kaydara FBX Binary", sizeof magic) == 0;
    in.close();
    FbxGraph graph;
    if (!(binary ? CheckFbxBinary(path, &graph, error) : CheckFbxText(path, &graph, error))) return false;
    return graph.Check(error);
}

}  // namespace convert::source_check
