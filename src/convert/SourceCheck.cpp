// Source checks before the read: PLY header counts against the file's size, glTF nesting and
// node instances. Only the header (PLY) or the JSON's node and scene lists (glTF) are held.
#include "convert/SourceCheck.h"

#include <minizip/unzip.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace convert {
namespace {

// Deeper JSON than this would overflow a recursive reader's stack long before any node graph does.
constexpr int kMaxJsonDepth = 512;
// COLLADA's elements and FBX's records nest a few levels in real files (nodes aside, which have
// their own limit); recursive readers overflow their stack some thousands deep.
constexpr std::size_t kMaxMarkupDepth = 512;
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

// A node graph within the limits: every node's nesting, the instances the roots expand to (every
// node when there are no roots), and no node among its own descendants. `name` names a node in
// a message, `noun` the format's word for its nodes ("node", "model").
bool CheckNodeGraph(const std::vector<std::vector<std::size_t>>& children, const std::vector<std::size_t>& roots,
                    const std::function<std::string(std::size_t)>& name, const std::string& noun, std::string* error) {
    const std::size_t count = children.size();
    const std::string tooDeep = "its " + noun + "s nest deeper than " + std::to_string(kMaxNodeDepth) + " levels";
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
                    *error = noun + " " + name(child) + " is among its own descendants";
                    return false;
                }
                if (state[child] == 0) {
                    if (path.size() >= kMaxNodeDepth) {
                        *error = tooDeep;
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
                *error = tooDeep;
                return false;
            }
            path.pop_back();
        }
    }
    uint64_t total = 0;
    for (std::size_t r : roots) total = std::min<uint64_t>(total + instances[r], kMaxNodeInstances + 1);
    if (roots.empty())
        for (uint64_t n : instances) total = std::min<uint64_t>(total + n, kMaxNodeInstances + 1);
    if (total > kMaxNodeInstances) {
        *error = "its " + noun + " graph expands to more than " + WithThousands(kMaxNodeInstances) + " " + noun +
                 " instances";
        return false;
    }
    return true;
}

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

// Reads a file in pieces, passing each to `take` until it returns false or the file ends; false
// when the file cannot be read.
bool ReadInPieces(const std::string& path, const std::function<bool(const char*, std::size_t)>& take) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> piece(1 << 16);
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const std::size_t got = static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount()));
        if (got == 0) break;
        if (!take(piece.data(), got)) break;
    }
    return true;
}

// The elements of an XML document as it streams past, without a parser or a tree: start tags
// (name, the attributes a COLLADA node graph needs, whether the tag closes itself) and end tags;
// comments, CDATA, processing instructions and declarations are skipped. Only the tag being read
// is held, its name and values cut at a bound.
class XmlTags {
public:
    struct Tag {
        std::string name, id, nodeName, sid, url;
        bool closed = false;  // <name ... />
    };
    // Each returns false to stop the scan.
    std::function<bool(const Tag&)> open;
    std::function<bool()> close;

    // False once a handler stopped the scan.
    bool Feed(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size && !stopped; ++i) {
            if (state == kText) {
                const void* lt = std::memchr(data + i, '<', size - i);
                if (!lt) break;
                i = static_cast<std::size_t>(static_cast<const char*>(lt) - data);
                state = kLt;
                continue;
            }
            Step(data[i]);
        }
        return !stopped;
    }

private:
    enum State {
        kText,
        kLt,
        kBang,
        kComment,
        kCdata,
        kInstruction,
        kDeclaration,
        kEndTag,
        kName,
        kAttributes,
        kAttributeName,
        kAfterName,
        kEquals,
        kValue
    };
    static constexpr std::size_t kMaxText = 4096;  // of a name or a value kept
    State state = kText;
    bool stopped = false;
    std::string bang;    // what follows "<!" so far
    unsigned run = 0;    // '-' or ']' in a row; '?' just seen
    int brackets = 0;    // a declaration's internal subset
    bool slash = false;  // '/' seen in the tag
    char quote = 0;
    Tag tag;
    std::string attribute, value;

    static bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static void Append(std::string* text, char c) {
        if (text->size() < kMaxText) *text += c;
    }
    void Emit() {
        tag.closed = slash;
        if (open && !open(tag)) stopped = true;
        state = kText;
    }
    // A value as an XML reader (pugixml's defaults, as in Assimp) hands it over: line ends, tabs
    // and line feeds made spaces, the five named and the numeric character references replaced,
    // so that an id and a reference to it compare as the reader compares them.
    static std::string Decoded(const std::string& raw) {
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c == '\r' || c == '\n' || c == '\t') {
                if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
                out += ' ';
                continue;
            }
            const std::size_t end = c == '&' ? raw.find(';', i) : std::string::npos;
            if (end == std::string::npos || end - i > 12) {
                out += c;
                continue;
            }
            const std::string name = raw.substr(i + 1, end - i - 1);
            static const std::pair<const char*, char> kNamed[] = {
                {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
            bool replaced = false;
            for (const auto& [entity, character] : kNamed)
                if (name == entity) out += character, replaced = true;
            if (!replaced && name.size() > 1 && name[0] == '#') {
                const bool hex = name[1] == 'x';
                const std::string digits = name.substr(hex ? 2 : 1);
                if (!digits.empty() && digits.size() <= 8 &&
                    digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos) {
                    const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
                    // As UTF-8.
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        out += static_cast<char>(0xC0 | code >> 6), out += static_cast<char>(0x80 | (code & 0x3F));
                    } else if (code < 0x10000) {
                        out += static_cast<char>(0xE0 | code >> 12),
                            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        out += static_cast<char>(0xF0 | (code >> 18 & 0x07)),
                            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
                        out += static_cast<char>(0x80 | (code >> 6 & 0x3F)),
                            out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    replaced = true;
                }
            }
            if (replaced) i = end;
            else out += c;
        }
        return out;
    }
    void KeepAttribute() {
        if (attribute == "id") tag.id = Decoded(value);
        else if (attribute == "name") tag.nodeName = Decoded(value);
        else if (attribute == "sid") tag.sid = Decoded(value);
        else if (attribute == "url") tag.url = Decoded(value);
    }
    void Step(char c) {
        switch (state) {
        case kText: break;
        case kLt:
            if (c == '!') state = kBang, bang.clear();
            else if (c == '?') state = kInstruction, run = 0;
            else if (c == '/') state = kEndTag;
            else if (Space(c) || c == '>' || c == '<') state = c == '<' ? kLt : kText;
            else state = kName, tag = Tag(), tag.name = c, slash = false;
            break;
        case kBang:
            if (c == '>' && bang.rfind("[CDATA[", 0) != 0) {
                state = kText;
                break;
            }
            bang += c;
            if (bang == "--") state = kComment, run = 0;
            else if (bang == "[CDATA[") state = kCdata, run = 0;
            else if (std::string("--").rfind(bang, 0) != 0 && std::string("[CDATA[").rfind(bang, 0) != 0)
                state = kDeclaration, brackets = c == '[' ? 1 : 0;
            break;
        case kComment:
            if (c == '>' && run >= 2) state = kText;
            run = c == '-' ? run + 1 : 0;
            break;
        case kCdata:
            if (c == '>' && run >= 2) state = kText;
            run = c == ']' ? run + 1 : 0;
            break;
        case kInstruction:
            if (c == '>' && run) state = kText;
            run = c == '?';
            break;
        case kDeclaration:
            if (c == '[') ++brackets;
            else if (c == ']') --brackets;
            else if (c == '>' && brackets <= 0) state = kText;
            break;
        case kEndTag:
            if (c == '>') {
                state = kText;
                if (close && !close()) stopped = true;
            }
            break;
        case kName:
            if (c == '>') Emit();
            else if (c == '/') state = kAttributes, slash = true;
            else if (Space(c)) state = kAttributes;
            else if (tag.name.size() < kMaxText) tag.name += c;
            else tag.name = "\x01";  // too long to be a name we look for
            break;
        case kAttributes:
            if (c == '>') Emit();
            else if (c == '/') slash = true;
            else if (!Space(c)) {
                slash = false;
                if (c == '"' || c == '\'') state = kValue, quote = c, attribute.clear(), value.clear();
                else state = kAttributeName, attribute = c;
            }
            break;
        case kAttributeName:
            if (c == '=') state = kEquals;
            else if (Space(c)) state = kAfterName;
            else if (c == '>' || c == '/') state = kAttributes, Step(c);
            else Append(&attribute, c);
            break;
        case kAfterName:
            if (c == '=') state = kEquals;
            else if (!Space(c)) state = kAttributes, Step(c);
            break;
        case kEquals:
            if (c == '"' || c == '\'') state = kValue, quote = c, value.clear();
            else if (!Space(c)) state = kAttributes, Step(c);
            break;
        case kValue:
            if (c == quote) {
                KeepAttribute();
                state = kAttributes;
            } else {
                Append(&value, c);
            }
            break;
        }
    }
};

// COLLADA: the XML's nesting, and the node graph Assimp builds: <node> inside <node>, and each
// <instance_node url="#X"> a child X (the <library_nodes> node of that id, else the first node
// of that id or name), the roots the nodes of each <visual_scene>.
// A document's bytes in pieces: calls `take` with each until it returns false or the document
// ends; false when the document cannot be read.
using PieceReader = std::function<bool(const std::function<bool(const char*, std::size_t)>& take)>;

bool CheckCollada(const PieceReader& read, std::string* error) {
    struct Frame {
        enum Kind { kOther, kNode, kLibrary, kScene } kind;
        std::size_t node;    // the nearest node around it (or itself), or none
        unsigned nodeDepth;  // nodes around it, itself included
    };
    constexpr std::size_t kNone = SIZE_MAX;
    std::vector<Frame> stack;
    std::vector<std::vector<std::size_t>> children;
    std::vector<std::string> names;
    std::vector<std::size_t> roots;
    std::vector<std::pair<std::size_t, std::string>> instances;
    std::unordered_map<std::string, std::size_t> library, first;
    XmlTags tags;
    tags.open = [&](const XmlTags::Tag& tag) {
        if (stack.size() >= kMaxMarkupDepth) {
            *error = "its XML nests deeper than " + std::to_string(kMaxMarkupDepth) + " levels";
            return false;
        }
        const Frame around = stack.empty() ? Frame{Frame::kOther, kNone, 0} : stack.back();
        Frame frame{Frame::kOther, around.node, around.nodeDepth};
        if (tag.name == "node") {
            const std::size_t node = children.size();
            children.emplace_back();
            names.push_back(!tag.id.empty()         ? tag.id
                            : !tag.nodeName.empty() ? tag.nodeName
                                                    : "#" + std::to_string(node));
            if (!tag.id.empty()) first.emplace(tag.id, node);
            if (!tag.nodeName.empty()) first.emplace(tag.nodeName, node);
            if (around.node != kNone) children[around.node].push_back(node);
            else if (around.kind == Frame::kLibrary) library[tag.id] = node;
            else if (around.kind == Frame::kScene) roots.push_back(node);
            frame = {Frame::kNode, node, around.nodeDepth + 1};
            if (frame.nodeDepth > kMaxNodeDepth) {
                *error = "its nodes nest deeper than " + std::to_string(kMaxNodeDepth) + " levels";
                return false;
            }
        } else if (tag.name == "instance_node") {
            if (around.node != kNone && tag.url.size() > 1 && tag.url[0] == '#')
                instances.push_back({around.node, tag.url.substr(1)});
        } else if (tag.name == "library_nodes") {
            frame.kind = Frame::kLibrary;
        } else if (tag.name == "visual_scene") {
            frame.kind = Frame::kScene;
        }
        if (!tag.closed) stack.push_back(frame);
        return true;
    };
    tags.close = [&] {
        if (!stack.empty()) stack.pop_back();
        return true;
    };
    bool stopped = false;
    if (!read([&](const char* data, std::size_t size) { return !(stopped = !tags.Feed(data, size)); }))
        return true;  // the reader says why
    if (stopped) return false;
    for (const auto& [node, target] : instances) {
        if (auto it = library.find(target); it != library.end()) children[node].push_back(it->second);
        else if (auto by = first.find(target); by != first.end()) children[node].push_back(by->second);
    }
    return CheckNodeGraph(
        children, roots, [&](std::size_t n) { return "\"" + names[n] + "\""; }, "node", error);
}

// A zipped COLLADA file (.zae), read through minizip as Assimp's reader reads it.
class ZaeArchive {
public:
    explicit ZaeArchive(const std::string& path) : zip(unzOpen64(path.c_str())) {}
    ~ZaeArchive() {
        if (zip) unzClose(zip);
    }
    ZaeArchive(const ZaeArchive&) = delete;
    ZaeArchive& operator=(const ZaeArchive&) = delete;
    bool ok() const { return zip != nullptr; }

    // The entries' names, in the archive's order.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
            char name[1024];
            unz_file_info64 info;
            if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
                names.push_back(name);
        }
        return names;
    }
    // Reads an entry in pieces, at most about `limit` bytes; false when it cannot be read.
    bool Read(const std::string& name, const std::function<bool(const char*, std::size_t)>& take,
              uint64_t limit = UINT64_MAX) {
        if (unzLocateFile(zip, name.c_str(), 1) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) return false;
        std::vector<char> piece(1 << 16);
        bool ok = true;
        for (uint64_t done = 0; done < limit;) {
            const int got = unzReadCurrentFile(zip, piece.data(), static_cast<unsigned>(piece.size()));
            if (got < 0) ok = false;
            if (got <= 0 || !take(piece.data(), static_cast<std::size_t>(got))) break;
            done += static_cast<uint64_t>(got);
        }
        unzCloseCurrentFile(zip);
        return ok;
    }
    // The document the manifest names (<dae_root>, %XX escapes decoded), or empty.
    std::string Root() {
        std::string manifest;
        Read(
            "manifest.xml",
            [&](const char* data, std::size_t size) {
                manifest.append(data, size);
                return true;
            },
            1 << 16);
        const auto open = manifest.find("<dae_root>"), close = manifest.find("</dae_root>");
        if (open == std::string::npos || close == std::string::npos || close < open) return {};
        const std::string text = manifest.substr(open + 10, close - open - 10);
        std::string root;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                root += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                root += text[i];
            }
        }
        root.erase(0, root.find_first_not_of(" \t\r\n"));
        root.erase(root.find_last_not_of(" \t\r\n") + 1);
        return root;
    }

private:
    unzFile zip;
};

// A .zae: the document the manifest names and every other ".dae" in the archive, streamed out.
bool CheckZae(const std::string& path, std::string* error) {
    ZaeArchive zip(path);
    if (!zip.ok()) return true;  // the reader says why
    const std::string root = zip.Root();
    for (const std::string& name : zip.Names()) {
        if (name != root && Extension(name) != "dae") continue;
        std::string why;
        const PieceReader read = [&](const std::function<bool(const char*, std::size_t)>& take) {
            return zip.Read(name, take);
        };
        if (!CheckCollada(read, &why)) {
            *error = name + " in it: " + why;
            return false;
        }
    }
    return true;
}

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

}  // namespace

// Other readers of Assimp's that recurse per level of their files' nesting: XML scenes (X3D,
// XGL, Irrlicht, AMF), braces (DirectX .x as text, BVH, OpenGEX), STEP's parentheses (IFC) and
// AC3D's "kids" counts. Only
// the depth is checked, with the markup's limit.
std::string TooDeep(const std::string& what) {
    return "its " + what + " nest deeper than " + std::to_string(kMaxMarkupDepth) + " levels";
}

bool CheckXmlDepth(const std::string& path, std::string* error) {
    std::size_t depth = 0;
    XmlTags tags;
    tags.open = [&](const XmlTags::Tag& tag) {
        if (depth >= kMaxMarkupDepth) {
            *error = "its XML nests deeper than " + std::to_string(kMaxMarkupDepth) + " levels";
            return false;
        }
        if (!tag.closed) ++depth;
        return true;
    };
    tags.close = [&] {
        if (depth > 0) --depth;
        return true;
    };
    bool stopped = false;
    ReadInPieces(path, [&](const char* data, std::size_t size) { return !(stopped = !tags.Feed(data, size)); });
    return !stopped;
}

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

std::string ColladaHead(const std::string& path, std::size_t bytes) {
    std::string head;
    auto take = [&](const char* data, std::size_t size) {
        head.append(data, std::min(size, bytes - head.size()));
        return head.size() < bytes;
    };
    if (Extension(path) != "zae") {
        ReadInPieces(path, take);
        return head;
    }
    ZaeArchive zip(path);
    if (!zip.ok()) return head;
    std::string document = zip.Root();
    if (document.empty()) {
        // Without a manifest the reader takes the first .dae by name.
        std::vector<std::string> names = zip.Names();
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            if (Extension(name) == "dae") {
                document = name;
                break;
            }
    }
    if (!document.empty()) zip.Read(document, take, bytes);
    return head;
}

bool CheckSource(const std::string& path, std::string* error) {
    const std::string ext = Extension(path);
    if (ext == "ply") return CheckPly(path, error);
    if (ext == "gltf" || ext == "glb") return CheckGltf(path, ext == "glb", error);
    if (ext == "dae")
        return CheckCollada(
            [&](const std::function<bool(const char*, std::size_t)>& take) { return ReadInPieces(path, take); }, error);
    if (ext == "zae") return CheckZae(path, error);
    if (ext == "fbx") return CheckFbx(path, error);
    if (ext == "x3d" || ext == "xgl" || ext == "irr" || ext == "irrmesh" || ext == "amf")
        return CheckXmlDepth(path, error);
    if (ext == "bvh" || ext == "ogex") return CheckBraceDepth(path, error);
    if (ext == "ac" || ext == "ac3d" || ext == "acc") return CheckAc3dDepth(path, error);
    if (ext == "ifc" || ext == "stp" || ext == "step") return CheckStepDepth(path, error);
    std::string head;
    ReadInPieces(path, [&](const char* data, std::size_t size) {
        head.append(data, std::min<std::size_t>(size, 200 - head.size()));
        return head.size() < 200;
    });
    // DirectX as text ("xof 0303txt "); its binary and compressed forms are not looked into.
    if (ext == "x" && head.size() >= 12 && head.rfind("xof ", 0) == 0 && head.compare(8, 4, "txt ") == 0)
        return CheckBraceDepth(path, error);
    if (ext != "xml") return true;
    // No reader takes an .xml by its extension alone: it goes to the first reader whose signature
    // its first bytes carry (as Assimp looks: 200 bytes, in lower case, zero bytes left out), and
    // is checked as that format is.
    std::string sign;
    for (char c : head)
        if (c) sign += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((head.rfind("Kaydara FBX Binary", 0) == 0 || sign.find("fbx") != std::string::npos) && !CheckFbx(path, error))
        return false;
    if (sign.find("<collada") != std::string::npos &&
        !CheckCollada(
            [&](const std::function<bool(const char*, std::size_t)>& take) { return ReadInPieces(path, take); }, error))
        return false;
    const auto first = head.find_first_not_of(" \t\r\n");
    if (head.rfind("glTF", 0) == 0 || (first != std::string::npos && head[first] == '{'))
        return CheckGltf(path, head.rfind("glTF", 0) == 0, error);
    if (first != std::string::npos && head[first] == '<') return CheckXmlDepth(path, error);
    return true;
}

}  // namespace convert
