// Source checks before the read: the dispatch by extension or signature to each format's check,
// and what the checks share.
#include "convert/SourceChecks.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace convert::source_check {
namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string Extension(const std::string& path) {
    const auto dot = path.find_last_of('.'), slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Lower(path.substr(dot + 1));
}

std::string WithThousands(unsigned long long n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Other readers of Assimp's that recurse per level of their files' nesting: XML scenes (X3D,
// XGL, Irrlicht, AMF), braces (DirectX .x as text, BVH, OpenGEX), STEP's parentheses (IFC) and
// AC3D's "kids" counts. Only
// the depth is checked, with the markup's limit.
std::string TooDeep(const std::string& what) {
    return "its " + what + " nest deeper than " + std::to_string(kMaxMarkupDepth) + " levels";
}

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

}  // namespace convert::source_check

namespace convert {

using namespace source_check;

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
