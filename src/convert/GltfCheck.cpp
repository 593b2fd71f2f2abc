// glTF and GLB: the JSON's nesting, the nodes' nesting and the instances the scenes expand to;
// only the JSON's node and scene lists are held.
#include "convert/SourceChecks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace convert::source_check {
namespace {

// Deeper JSON than this would overflow a recursive reader's stack long before any node graph does.
constexpr int kMaxJsonDepth = 512;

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

}  // namespace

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
    // The scenes' roots, or every node when no scene lists them.
    std::vector<std::size_t> roots;
    for (std::size_t r : graph.roots)
        if (r < count) roots.push_back(r);
    return CheckNodeGraph(
        children, roots, [](std::size_t n) { return std::to_string(n); }, "node", error);
}

}  // namespace convert::source_check
