// Source checks before the read: PLY header counts against the file's size, glTF nesting and
// node instances. Only the header (PLY) or the JSON's node and scene lists (glTF) are held.
#include "convert/SourceCheck.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace convert {
namespace {

// Deeper JSON than this would overflow a recursive reader's stack long before any node graph does.
constexpr int kMaxJsonDepth = 512;
constexpr std::size_t kMaxPlyHeader = 1 << 20;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Extension(const std::string& path) {
    const auto dot = path.find_last_of('.'), slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Lower(path.substr(dot + 1));
}

// Bytes of one PLY scalar type, 0 when it is not one.
unsigned PlyTypeSize(const std::string& type) {
    static const std::pair<const char*, unsigned> kTypes[] = {
        {"char", 1},  {"uchar", 1},   {"int8", 1},   {"uint8", 1},  {"short", 2}, {"ushort", 2},
        {"int16", 2}, {"uint16", 2},  {"int", 4},    {"uint", 4},   {"int32", 4}, {"uint32", 4},
        {"float", 4}, {"float32", 4}, {"double", 8}, {"float64", 8}};
    for (const auto& [name, size] : kTypes)
        if (type == name) return size;
    return 0;
}

std::string WithThousands(unsigned long long n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

struct PlyElement {
    std::string name;
    std::string count;  // as written
    unsigned long long number = 0;
    unsigned long long bytes = 0;   // least bytes of one element, binary
    unsigned long long values = 0;  // least values of one element, ASCII
};

bool CheckPly(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;  // the reader says why
    in.seekg(0, std::ios::end);
    const unsigned long long fileSize = static_cast<unsigned long long>(in.tellg());
    in.seekg(0);
    // Only the first bytes are read, where the header must end: a file without line breaks is
    // not read whole.
    std::string head(static_cast<std::size_t>(std::min<unsigned long long>(fileSize, kMaxPlyHeader)), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    std::istringstream lines(head);
    std::string header;
    std::string line;
    std::vector<PlyElement> elements;
    std::string format;
    bool ended = false;
    // A last line without its line break is whole only when the file ends there.
    const bool whole = head.size() == fileSize;
    while (std::getline(lines, line) && (whole || !lines.eof())) {
        header += line + '\n';
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "end_header") {
            ended = true;
            break;
        }
        if (keyword == "format") {
            words >> format;
        } else if (keyword == "element") {
            PlyElement e;
            words >> e.name >> e.count;
            if (e.count.empty() || e.count.find_first_not_of("0123456789") != std::string::npos) return true;
            const std::string digits = e.count.substr(std::min(e.count.find_first_not_of('0'), e.count.size()));
            if (digits.size() > 10 || (digits.size() == 10 && digits > "4294967295")) {
                *error = "the header's " + e.name + " count (" + e.count + ") is more than a PLY file can hold (" +
                         WithThousands(UINT32_MAX) + ")";
                return false;
            }
            e.number = digits.empty() ? 0 : std::stoull(digits);
            elements.push_back(e);
        } else if (keyword == "property" && !elements.empty()) {
            std::string type;
            words >> type;
            PlyElement& e = elements.back();
            // A list holds at least its count (it may be empty).
            if (type == "list") words >> type;
            const unsigned size = PlyTypeSize(type);
            if (size == 0) return true;
            e.bytes += size;
            e.values += 1;
        }
    }
    if (!ended) {
        // Not a PLY file at all: the reader says what it is.
        if (head.size() < 3 || std::tolower(static_cast<unsigned char>(head[0])) != 'p' ||
            std::tolower(static_cast<unsigned char>(head[1])) != 'l' ||
            std::tolower(static_cast<unsigned char>(head[2])) != 'y')
            return true;
        *error = "its header has no end_header line";
        if (head.size() == kMaxPlyHeader) *error += " in its first " + WithThousands(kMaxPlyHeader) + " bytes";
        return false;
    }
    const unsigned long long body = fileSize - std::min<unsigned long long>(fileSize, header.size());
    const bool ascii = format == "ascii";
    if (!ascii && format != "binary_little_endian" && format != "binary_big_endian") return true;
    for (const PlyElement& e : elements) {
        // ASCII: every value at least one character and a separator (the file's last may lack it).
        const unsigned long long each = ascii ? 2 * e.values : e.bytes;
        if (each == 0 || e.number == 0) continue;
        const long double least = static_cast<long double>(each) * e.number - (ascii ? 1 : 0);
        if (least > static_cast<long double>(body)) {
            *error = "the header's " + e.name + " count (" + WithThousands(e.number) + ") needs at least " +
                     WithThousands(static_cast<unsigned long long>(std::min<long double>(least, 1e19L))) +
                     " bytes, more than the " + WithThousands(body) + " after the header";
            return false;
        }
    }
    return true;
}

// The JSON of a .gltf file or of a .glb's first chunk; empty when it has none to check.
bool GltfJson(const std::string& path, bool binary, std::string* json) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    if (!binary) {
        std::ostringstream all;
        all << in.rdbuf();
        *json = all.str();
        return true;
    }
    unsigned char head[20];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    auto word = [&](int at) {
        return uint32_t(head[at]) | uint32_t(head[at + 1]) << 8 | uint32_t(head[at + 2]) << 16 |
               uint32_t(head[at + 3]) << 24;
    };
    if (std::memcmp(head, "glTF", 4) != 0 || word(16) != 0x4E4F534Au) return false;  // "JSON"
    in.seekg(0, std::ios::end);
    const unsigned long long size = static_cast<unsigned long long>(in.tellg());
    const uint32_t length = word(12);
    if (length > size - std::min<unsigned long long>(size, 20)) return false;  // the reader says why
    json->resize(length);
    in.seekg(20);
    return static_cast<bool>(in.read(json->data(), length));
}

// Reads the JSON as events, keeping only the nodes' children and the scenes' root nodes, and
// stops where it nests too deep.
class NodeGraphReader : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<std::vector<std::size_t>> children;
    std::vector<std::size_t> roots;
    bool scenes = false;  // a scene lists its nodes
    bool tooDeep = false;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t n) override {
        // "nodes": [..., {"children": [n, ...]}, ...] and "scenes": [..., {"nodes": [n, ...]}, ...]
        if (stack.size() == 4 && stack[1].array && !stack[2].array && stack[3].array) {
            const std::size_t owner = stack[1].count - 1;
            if (stack[0].key == "nodes" && stack[2].key == "children") {
                if (children.size() <= owner) children.resize(owner + 1);
                children[owner].push_back(static_cast<std::size_t>(std::min<number_unsigned_t>(n, SIZE_MAX)));
            } else if (stack[0].key == "scenes" && stack[2].key == "nodes") {
                roots.push_back(static_cast<std::size_t>(std::min<number_unsigned_t>(n, SIZE_MAX)));
                scenes = true;
            }
        }
        return Value();
    }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(false); }
    bool key(string_t& name) override {
        stack.back().key = name;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
    std::size_t NodeCount() const { return nodeCount; }

private:
    struct Frame {
        bool array;
        std::string key;    // an object's latest key
        std::size_t count;  // an array's elements so far
    };
    std::vector<Frame> stack;
    std::size_t nodeCount = 0;

    bool Value() {
        if (!stack.empty() && stack.back().array) ++stack.back().count;
        return true;
    }
    bool Open(bool array) {
        Value();
        if (stack.size() >= kMaxJsonDepth) {
            tooDeep = true;
            return false;
        }
        stack.push_back({array, {}, 0});
        return true;
    }
    bool Close() {
        if (stack.size() == 2 && stack[1].array && stack[0].key == "nodes") nodeCount = stack[1].count;
        stack.pop_back();
        return true;
    }
};

bool CheckGltf(const std::string& path, bool binary, std::string* error) {
    std::string text;
    if (!GltfJson(path, binary, &text)) return true;
    NodeGraphReader graph;
    const bool parsed = nlohmann::json::sax_parse(text, &graph);
    if (graph.tooDeep) {
        *error = "its JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    if (!parsed) return true;  // the reader says why
    const std::size_t count = graph.NodeCount();
    std::vector<std::vector<std::size_t>> children(count);
    for (std::size_t n = 0; n < std::min(count, graph.children.size()); ++n)
        for (std::size_t c : graph.children[n])
            if (c < count) children[n].push_back(c);
    // Depth and expanded instances of every node, children first, without recursion; a node met
    // again while its own descendants are walked is a cycle.
    std::vector<uint64_t> instances(count, 0);
    std::vector<unsigned> depth(count, 0);
    std::vector<uint8_t> state(count, 0);  // 0 new, 1 on the path, 2 done
    for (std::size_t start = 0; start < count; ++start) {
        if (state[start]) continue;
        std::vector<std::pair<std::size_t, std::size_t>> path{{start, 0}};
        state[start] = 1;
        while (!path.empty()) {
            auto& [node, next] = path.back();
            if (next < children[node].size()) {
                const std::size_t child = children[node][next++];
                if (state[child] == 1) {
                    *error = "node " + std::to_string(child) + " is among its own descendants";
                    return false;
                }
                if (state[child] == 0) {
                    if (path.size() >= kMaxNodeDepth) {
                        *error = "its nodes nest deeper than " + std::to_string(kMaxNodeDepth) + " levels";
                        return false;
                    }
                    state[child] = 1;
                    path.push_back({child, 0});
                }
                continue;
            }
            uint64_t total = 1;
            unsigned deepest = 0;
            for (std::size_t child : children[node]) {
                total = std::min<uint64_t>(total + instances[child], kMaxNodeInstances + 1);
                deepest = std::max(deepest, depth[child]);
            }
            instances[node] = total;
            depth[node] = deepest + 1;
            state[node] = 2;
            if (depth[node] > kMaxNodeDepth) {
                *error = "its nodes nest deeper than " + std::to_string(kMaxNodeDepth) + " levels";
                return false;
            }
            path.pop_back();
        }
    }
    // The scenes' roots, or every node when no scene lists them.
    uint64_t total = 0;
    bool listed = false;
    for (std::size_t r : graph.roots) {
        if (r >= count) continue;
        listed = true;
        total = std::min<uint64_t>(total + instances[r], kMaxNodeInstances + 1);
    }
    if (!listed)
        for (uint64_t n : instances) total = std::min<uint64_t>(total + n, kMaxNodeInstances + 1);
    if (total > kMaxNodeInstances) {
        *error = "its node graph expands to more than " + WithThousands(kMaxNodeInstances) + " node instances";
        return false;
    }
    return true;
}

}  // namespace

bool CheckSource(const std::string& path, std::string* error) {
    const std::string ext = Extension(path);
    if (ext == "ply") return CheckPly(path, error);
    if (ext == "gltf" || ext == "glb") return CheckGltf(path, ext == "glb", error);
    return true;
}

}  // namespace convert
