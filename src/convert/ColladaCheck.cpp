// COLLADA and XML: a tag scanner over the document as it streams past, the COLLADA node graph,
// a .zae's documents as they stream out of the archive, and the depth of other XML scenes.
#include "convert/SourceChecks.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace convert::source_check {
namespace {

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

}  // namespace

// COLLADA: the XML's nesting, and the node graph Assimp builds: <node> inside <node>, and each
// <instance_node url="#X"> a child X (the <library_nodes> node of that id, else the first node
// of that id or name), the roots the nodes of each <visual_scene>.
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

}  // namespace convert::source_check

namespace convert {

using namespace source_check;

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

}  // namespace convert
